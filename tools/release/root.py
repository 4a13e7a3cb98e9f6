# One build root, made one way: a root of exactly the packages of a lock
# (the commit's, or the one that a zip's BUILDINFO.txt records), made by
# Debian's own tool, mmdebstrap, for the release's build, tools/dist
# --restore and every verify alike. A lock only names packages: each .deb
# is vouched for by an index that a key of Debian's keyring signs and that
# lists it with the locked SHA-256, the mirror's where it still lists that
# version, the snapshot archive's at the lock's time for the rest (only
# then is the snapshot archive asked anything). Each version is pinned, so
# that the root holds the locked ones even where the mirror serves newer
# Essential and required packages, and before any hook of ours runs in it,
# the root is held against the lock by name, version and the SHA-256 of
# each .deb that was installed. Everything of a run is private to the
# user that runs it, mmdebstrap ends with the run, and what a killed run
# left is removed by the next one.

import concurrent.futures
import ctypes
import glob
import hashlib
import os
import re
import shlex
import shutil
import signal
import tempfile
import time
import urllib.parse

from .outcome import CannotCompare, Failed, say
from .processes import clean_env, logged, run, signals_held
from .snapshot import FETCH, INSTALLED, ROOT_OPTIONS, Index, apt_name, check_time, sources

ROOM = 4 << 30  # a root and its rebuild take about 1.5 GB
PREFIX = "kinshu-root-"
# The root as dpkg and apt's cache have it, copied out to WORK: the
# installed packages must be the locked versions, and each locked .deb in
# apt's cache, under apt's own name, must have the locked SHA-256
# (mmdebstrap keeps every .deb it installs); otherwise mmdebstrap stops.
CHECK = [INSTALLED + """ | LC_ALL=C sort >"$1"/root/installed && cd "$1"/var/cache/apt/archives &&
{ sha256sum --strict --check WORK/debs.sha256 >"$1"/root/checked 2>&1 || true; }""",
         "download /root/installed WORK/installed", "download /root/checked WORK/checked",
         """cmp -s WORK/versions WORK/installed && ! grep -qv ': OK$' WORK/checked &&
rm "$1"/root/installed "$1"/root/checked"""]


def mode():
    """mmdebstrap's mode here: unshare (no root needed, and none of the
    root runs as the host's root) where the kernel lets it; root, for root,
    where it does not."""
    if not shutil.which("mmdebstrap", path="/usr/bin"):
        raise CannotCompare("making a build root needs mmdebstrap (apt-get install mmdebstrap "
                            "uidmap; tools/setup installs them)")
    r = run(["mmdebstrap", "--unshare-helper", "/bin/true"], capture=True, check=False)
    if r.returncode == 0:
        return "unshare"
    if os.geteuid() == 0:
        return "root"
    raise CannotCompare("this system does not let mmdebstrap make a root in namespaces of its "
                        "own: you need an entry in /etc/subuid and /etc/subgid (adduser makes "
                        "one; an administrator can add it with usermod --add-subuids) and user "
                        "namespaces allowed by the kernel (mmdebstrap --unshare-helper /bin/true "
                        "says " + r.stdout.decode("utf-8", "replace").strip()[-200:] + ")")


def remove(work, how):
    """Removes a run's folder. What mmdebstrap left there (a run killed while
    it worked) belongs to the namespace's users: its helper empties it,
    and this user, who owns the folder, removes the rest. Says how to
    remove what it could not."""
    helper = ["mmdebstrap", "--unshare-helper"] if how == "unshare" else []
    if os.path.isdir(work):
        for e in os.scandir(work):
            if e.is_dir(follow_symlinks=False) and e.stat(follow_symlinks=False).st_uid != os.geteuid():
                run(helper + ["rm", "-rf", e.path], check=False, capture=True)
    shutil.rmtree(work, ignore_errors=True)
    if os.path.exists(work):
        say(f"could not remove {work}: remove it with {shlex.join(helper + ['rm', '-rf', work])}")


def workspace(how):
    """The folder of this run, in shared memory where it has room, which
    others may pass through but not list: mmdebstrap makes the root there
    (a name of its own choosing), and the namespace's root reads what the
    run names there. First removes what runs of this user that were killed
    left."""
    places = [p for p in ("/dev/shm", os.environ.get("TMPDIR", "/tmp")) if os.path.isdir(p)]
    for path in {p for place in places for p in glob.glob(os.path.join(place, PREFIX + "*"))}:
        pid = re.match(r"(\d+)-", os.path.basename(path)[len(PREFIX):])
        if pid and os.stat(path).st_uid == os.geteuid() and not os.path.exists(f"/proc/{pid[1]}"):
            say(f"removing {path}, which a killed run left")
            remove(path, how)
    shm = os.statvfs(places[0])
    roomy = places[0] == "/dev/shm" and shm.f_bavail * shm.f_frsize > ROOM and os.access(
        places[0], os.W_OK)
    work = tempfile.mkdtemp(prefix=f"{PREFIX}{os.getpid()}-", dir=places[0] if roomy else places[-1])
    os.chmod(work, 0o711)
    return work


def vouched(lock, where, work):
    """The sources of the root: the mirror, whose signed indexes list the
    locked versions that it still serves, and the snapshot at the lock's
    time only for the rest. Failed where a signed index lists a locked
    version with another SHA-256, or the snapshot does not list it."""
    keys = {e[:3]: e.sha for e in lock.entries}
    sums, used = {}, []
    if where["mirror"]:
        try:
            index = Index(os.path.join(work, "mirror"), where["mirror"], None, lock.suite,
                          lock.arch, where["keyring"], patient=False).read()
            sums, used = index.sums(keys), [(index, where["mirror"], None)]
        except CannotCompare as e:
            say(f"the mirror is passed over: {e}"[:400])
    rest = [k for k in keys if k not in sums]
    if rest:
        if not where["address"]:
            raise CannotCompare("apt's sources here name no snapshot archive, and the mirror does "
                                "not serve every locked version: give --snapshot URL")
        index = Index(os.path.join(work, "snapshot"), where["address"], check_time(lock.snapshot),
                      lock.suite, lock.arch, where["keyring"]).read()
        sums.update(index.sums(rest))
        used.append((index, where["address"], lock.snapshot))
    for key, sha in keys.items():
        if sums.get(key) is None:
            raise Failed(f"Debian's signed index of {used[-1][0].where} does not list "
                         f"{apt_name(*key)}, which the record names: its record is not Debian's")
        if sums[key] != sha:
            raise Failed(f"Debian's signed index gives {apt_name(*key)} the SHA-256 {sums[key]}; "
                         f"the record gives {sha}: its record is not Debian's")
    say(f"every locked .deb is vouched for by a signed index: {len(keys) - len(rest)} by the "
        f"mirror's" + (f", {len(rest)} by the snapshot's of {lock.snapshot}" if rest else
                       "; the snapshot archive is not asked"))
    return used


def cache(folder, shas, archives):
    """Copies the .debs of FOLDER into ARCHIVES, which only this run can
    write, and keeps, under apt's own names, the copies whose SHA-256 is a
    locked .deb's (apt takes a cached file by its name and size alone)."""
    taken, aside = set(), 0
    for name in sorted(os.listdir(folder)):
        path, copy = os.path.join(folder, name), os.path.join(archives, "taking.deb")
        if not name.endswith(".deb") or os.path.islink(path) or not os.path.isfile(path):
            continue
        digest = hashlib.sha256()
        with open(path, "rb") as f, open(copy, "wb") as out:
            while chunk := f.read(1 << 20):  # the bytes hashed are the bytes copied
                digest.update(chunk)
                out.write(chunk)
        entry = shas.get(digest.hexdigest())
        if entry is None:
            os.remove(copy)
            aside += 1
            continue
        os.rename(copy, os.path.join(archives, entry.deb))
        taken.add(entry.deb)
    say(f"{folder}: {len(taken)} .debs whose SHA-256 is a locked one taken"
        + (f", {aside} left aside (no locked .deb has their SHA-256)" if aside else ""))
    return taken


def make(lock, where, target, log_path, hooks=(), before=None, after=None, keep=None):
    """Makes a root of exactly LOCK with mmdebstrap into TARGET, in a folder
    of this run's (WORK), removed however it ends: BEFORE(WORK) first, the
    customize HOOKS once the root is held against the lock (and the .debs
    that apt fetched copied to KEEP, a cache for the next run, however the
    hooks end), AFTER(WORK) last. In the hooks, WORK stands for the run's
    folder. WHERE: {debs, address, mirror, keyring}. The time it took."""
    lock.check()
    start, how = time.monotonic(), mode()
    work = workspace(how)
    try:
        if before:
            before(work)
        # sync-out and download write as this user, into WORK.
        os.mkdir(os.path.join(work, "keep"))
        hooks = [h.replace("WORK", shlex.quote(work)) for h in [*CHECK, *hooks]]
        taken = set()
        try:
            build(lock, where, hooks, target, log_path, work, how, keep, taken)
        finally:  # what apt fetched, for the next run
            for deb in glob.glob(os.path.join(work, "keep", "*.deb")):
                if os.path.basename(deb) not in taken:
                    shutil.copyfile(deb, os.path.join(keep, os.path.basename(deb)))
        if after:
            after(work)
        return time.monotonic() - start
    finally:
        with signals_held():
            remove(work, how)


def build(lock, where, hooks, target, log_path, work, how, keep, taken):
    start = time.monotonic()
    keyring = os.path.join(work, "keyring.gpg")
    shutil.copyfile(where["keyring"], keyring)
    where = dict(where, keyring=keyring)
    archives = os.path.join(work, "archives")
    os.makedirs(archives)
    with concurrent.futures.ThreadPoolExecutor(1) as aside:  # the cache, while the indexes are read
        cached = where["debs"] and aside.submit(cache, where["debs"], {e.sha: e for e in lock.entries},
                                                archives)
        used = vouched(lock, where, work)
        if cached:
            taken.update(cached.result())
    if keep and len(taken) < len(lock.entries):  # after the check, before the build
        hooks.insert(len(CHECK), f"sync-out /var/cache/apt/archives {shlex.quote(work)}/keep")
    with open(os.path.join(work, "sources"), "w") as f:
        f.write("\n".join(sources(address, stamp, lock.suite, keyring)
                          for _, address, stamp in used))
    with open(os.path.join(work, "pins"), "w") as f:
        f.write("".join(f"Package: {e.name}\nPin: version {e.version}\nPin-Priority: 1001\n\n"
                        for e in lock.entries))
    versions = lock.versions()
    for name, text in (("versions", "".join(line + "\n" for line in versions)),
                       ("debs.sha256", "".join(f"{e.sha}  {e.deb}\n" for e in lock.entries)),
                       ("root.lock", lock.text())):
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
    q = shlex.quote
    lists = " ".join(f"{q(index.lists)}/*_*" for index, _, _ in used)
    command = ["mmdebstrap", f"--mode={how}", *ROOT_OPTIONS, f"--architectures={lock.arch}",
               "--verbose",  # apt's own lines, which say what came from where
               "--dpkgopt=force-unsafe-io", f"--aptopt={FETCH}", "--aptopt=APT::Sandbox::User \"root\"",
               # The pins, the .debs vouched for, and the indexes as just read
               # with their signatures checked: apt reads them again from no one.
               "--skip=update",
               "--setup-hook=mkdir -p \"$1\"/var/cache/apt/archives \"$1\"/etc/apt/preferences.d"
               f" && cp -R {q(archives)}/. \"$1\"/var/cache/apt/archives/ && cp {q(work)}/pins"
               f" \"$1\"/etc/apt/preferences.d/kinshu-lock && cp {lists} \"$1\"/var/lib/apt/lists/",
               "--include=" + ",".join(apt_name(*e[:3]) for e in lock.entries),
               *(f"--customize-hook={h}" for h in hooks),
               lock.suite, target, os.path.join(work, "sources")]
    say(f"making the root of {len(lock.entries)} locked packages with mmdebstrap ({how}; the log: "
        f"{log_path})")
    # mmdebstrap makes its root in TMPDIR as this user, for the namespace:
    # in WORK, which others cannot list.
    # In mmdebstrap, before it runs: SIGTERM when this process dies
    # (PR_SET_PDEATHSIG), so that it cleans up instead of running on alone.
    code = logged(command, log_path, clean_env(TMPDIR=work),
                  preexec=lambda: ctypes.CDLL(None).prctl(1, signal.SIGTERM))
    installed, checked = (os.path.join(work, f) for f in ("installed", "checked"))
    if os.path.exists(checked):
        with open(installed) as f, open(checked, errors="replace") as g:
            wrong = differences(versions, f.read().splitlines())
            wrong += [line.strip() for line in g if not line.endswith(": OK\n")]
        unnamed = [w for w in wrong if ": the lock (none)," in w]
        if unnamed:
            raise Failed("the record is not a whole root: the root needs what it does not name: "
                         + "; ".join(unnamed[:10]))
        if wrong:
            raise CannotCompare("the root made does not hold exactly the lock: " + "; ".join(wrong[:10]))
    if code != 0:
        with open(log_path, encoding="utf-8", errors="replace") as f:
            why = failure(f.read(), work)
        what = ("the root held the lock, but a command in it failed" if os.path.exists(checked)
                else "mmdebstrap could not make the root")  # the check had passed, or not run
        raise CannotCompare(f"{what} (exit {code}{why}); its output is kept in {log_path}")
    say(f"the root held exactly the {len(lock.entries)} locked packages and their .debs "
        f"({time.monotonic() - start:.0f} s; {len(lock.entries) - len(taken)} fetched)")


def failure(output, work):
    """What mmdebstrap's OUTPUT says of why it failed, where it says it: a
    full disk, or .debs that no source gave."""
    why = ([f"the disk is full: a root needs about 1.5 GB in {os.path.dirname(work)}"]
           if "No space left on device" in output else [])
    unfetched = sorted({urllib.parse.unquote(name) for name in re.findall(
        r"^E: Failed to fetch \S*/([^/\s]+\.deb) ", output, re.M)})
    if unfetched:
        why.append("neither the mirror nor the snapshot archive gave " + ", ".join(unfetched[:5])
                   + (f" and {len(unfetched) - 5} more" if len(unfetched) > 5 else "")
                   + ": run it again later, or give --debs a folder that holds them")
    return "".join(f"; {w}" for w in why)


def differences(lock, installed):
    """How a root differs from the lock, a line for each package
    ("name:arch version SHA-256" lines both)."""
    want, have = (dict(line.split(" ", 1) for line in lines) for lines in (lock, installed))
    return [f"{p}: the lock {want.get(p, '(none)')}, the root {have.get(p, '(none)')}"
            for p in sorted(set(want) | set(have)) if want.get(p) != have.get(p)]


def in_root(lock, where, args, env, checkout, outputs, log_path, keep=None, ca=None):
    """Runs ARGS (a tools/dist command) in a checkout, which CHECKOUT(TREE)
    makes, copied into a root of exactly LOCK, without network, in a clean
    environment with ENV and KINSHU_ROOT_LOCK naming the lock of its root;
    then OUTPUTS ({folder of the checkout: folder here}) are copied out.
    The root has no CAs of its own: CA, where given, goes in as --ca."""
    args = [*args, "--ca", "build/ca.pem"] if ca else args
    inside = ["/usr/bin/env", "-i", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=/root",
              "LC_ALL=C.UTF-8", "KINSHU_ROOT_LOCK=/root/root.lock",
              *(f"{k}={v}" for k, v in env.items() if v), "sh", "-c",
              'cd /root/kinshu && exec "$@"', "sh", *args]
    hooks = ["copy-in WORK/kinshu /root", "upload WORK/root.lock /root/root.lock",
             f"unshare --net chroot \"$1\" {shlex.join(inside)}"]
    hooks += [f"sync-out /root/kinshu/{o} WORK/out/{i}" for i, o in enumerate(outputs)]

    def prepare(work):
        checkout(os.path.join(work, "kinshu"))
        if ca:  # in build/, which git ignores
            os.makedirs(os.path.join(work, "kinshu", "build"), exist_ok=True)
            shutil.copyfile(ca, os.path.join(work, "kinshu", "build", "ca.pem"))
        for i in range(len(outputs)):
            os.makedirs(os.path.join(work, "out", str(i)))

    def copy_out(work):
        for i, here in enumerate(outputs.values()):
            shutil.copytree(os.path.join(work, "out", str(i)), here, dirs_exist_ok=True)
    return make(lock, where, "/dev/null", log_path, hooks, before=prepare, after=copy_out, keep=keep)
