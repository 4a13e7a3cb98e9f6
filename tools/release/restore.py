# A root of exactly the packages that a zip's BUILDINFO.txt records of its
# build root, made by Debian's own tool, mmdebstrap, from the snapshot that
# the zip names: tools/dist --restore's tarball, and the root in which
# --verify rebuilds. The record only names packages. Before any .deb is
# taken, the snapshot's indexes are read with their signatures checked
# against Debian's keyring (or --keyring, which the zip never names), and
# each recorded package must be listed there at that time with that
# SHA-256; of a folder of .debs given, only the files whose SHA-256 a
# signed index gives go into apt's cache, and apt fetches and checks the
# rest. mmdebstrap runs in namespaces of its own (as an ordinary user where
# the kernel lets it), and the root, held against the record before any
# hook of ours runs in it, is gone when it ends, however it ends.

import collections
import hashlib
import os
import re
import shlex
import shutil
import tempfile
import time
import urllib.parse

from .outcome import CannotCompare, Failed, say
from .processes import clean_env, logged, run, signals_held
from .snapshot import FETCH, Index, apt_name, check_time, sources

Entry = collections.namedtuple("Entry", "name arch version sha")
INSTALLED = "${db:Status-Abbrev}${Package}:${Architecture} ${Version}\\n"
ROOT_ROOM = 4 << 30  # a build root and its rebuild take about 1.5 GB


def record_lines(entries):
    """The record as the root's check lists it: "name:arch version", sorted."""
    return sorted(f"{e.name}:{e.arch} {e.version}" for e in entries)


def vouched(info, address, keyring, work, suite, arch):
    """The record's packages ({sha: Entry}), each of which the snapshot's
    signed indexes list with the SHA-256 recorded; Failed, naming it, where
    an index read says otherwise."""
    record = [Entry(*e) for e in info["root"]]
    index = Index(os.path.join(work, "apt"), address, check_time(info["Snapshot"]), suite,
                  arch, keyring).read()
    sums = index.sums([e[:3] for e in record])
    for e in record:
        sha = sums.get(e[:3])
        if sha is None:
            raise Failed(f"Debian's signed index of {index.where} does not list "
                         f"{e.name}:{e.arch} {e.version}, which the zip records: its record is "
                         "not Debian's")
        if sha != e.sha:
            raise Failed(f"Debian's signed index gives {e.name}:{e.arch} {e.version} the SHA-256 "
                         f"{sha}; the zip records {e.sha}: its record is not Debian's")
    return {e.sha: e for e in record}


def parts(info):
    """The Debian suite and the native architecture of INFO's build root."""
    suite = re.fullmatch(r"Debian [0-9]+ \(([a-z]+)\)", info["Built on"])[1]
    arch = next((e[1] for e in info["root"] if e[1] != "all"), None)
    if arch is None:
        raise Failed("BUILDINFO.txt's build root names no package of an architecture")
    return suite, arch


def cache(folder, vouched_shas, archives):
    """Copies into ARCHIVES, under apt's own names, the .debs of FOLDER whose
    SHA-256 a signed index gives to a recorded package; says how many, and
    how many it left aside."""
    taken = aside = 0
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not name.endswith(".deb") or not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            entry = vouched_shas.get(hashlib.file_digest(f, "sha256").hexdigest())
        if entry is None:
            aside += 1
            continue
        version = entry.version.replace(":", "%3a")
        taken_as = os.path.join(archives, f"{entry.name}_{version}_{entry.arch}.deb")
        try:
            os.link(path, taken_as)  # mmdebstrap copies it into the root
        except OSError:
            shutil.copyfile(path, taken_as)
        taken += 1
    say(f"{folder}: {taken} .debs that Debian's signed index vouches for taken"
        + (f", {aside} left aside (no signed index gives their SHA-256)" if aside else ""))


def mode():
    """mmdebstrap's mode here: unshare (no root needed, and none of the
    root runs as the host's root) where the kernel lets it; as root, root
    where it does not."""
    if not shutil.which("mmdebstrap", path="/usr/bin"):
        raise CannotCompare("restoring a build root needs mmdebstrap (apt-get install "
                            "mmdebstrap uidmap; tools/setup installs them)")
    r = run(["mmdebstrap", "--unshare-helper", "/bin/true"], capture=True, check=False)
    if r.returncode == 0:
        return "unshare"
    if os.geteuid() == 0:
        return "root"
    raise CannotCompare("this system does not let mmdebstrap make the root in namespaces of "
                        "its own: it needs an entry for you in /etc/subuid and /etc/subgid "
                        "and user namespaces allowed by the kernel (mmdebstrap --unshare-helper "
                        "/bin/true says " + r.stdout.decode("utf-8", "replace").strip()[-200:]
                        + "), or run it as root")


def make_root(info, restoring, work, hooks, target, log_path):
    """Runs mmdebstrap for INFO's record of its build root, with the
    customize HOOKS after the root is checked against the record, into
    TARGET; removes nothing of WORK. RESTORING: {debs, address, keyring}."""
    address = restoring["address"]
    if not address:
        raise CannotCompare("apt's sources here name no snapshot archive: give its address "
                            "with --snapshot URL (http://HOST/archive)")
    start = time.monotonic()
    os.chmod(work, 0o755)  # the namespace's root reads the keyring and the sources
    keyring = os.path.join(work, "keyring.gpg")
    shutil.copyfile(restoring["keyring"], keyring)
    os.chmod(keyring, 0o644)
    suite, arch = parts(info)
    shas = vouched(info, address, keyring, work, suite, arch)
    record = record_lines(shas.values())
    archives = os.path.join(work, "archives")
    os.makedirs(archives)
    if restoring["debs"]:
        cache(restoring["debs"], shas, archives)
    # A mirror's sources first: apt fetches a .deb from the first source that
    # lists its version with that SHA-256, and from the snapshot the rest.
    mirror = restoring.get("mirror")
    with open(os.path.join(work, "snapshot.sources"), "w") as f:
        f.write((sources(mirror, None, suite, keyring) + "\n" if mirror else "")
                + sources(address, info["Snapshot"], suite, keyring))
    with open(os.path.join(work, "record"), "w") as f:
        f.write("".join(line + "\n" for line in record))
    q = shlex.quote
    check = [f"upload {q(work)}/record /tmp/kinshu-record",
             f"chroot \"$1\" dpkg-query -W -f={q(INSTALLED)} | sed -n 's/^ii //p' "
             "| LC_ALL=C sort >\"$1\"/tmp/kinshu-installed",
             f"download /tmp/kinshu-installed {q(work)}/installed",
             "cmp -s \"$1\"/tmp/kinshu-record \"$1\"/tmp/kinshu-installed",
             "rm \"$1\"/tmp/kinshu-record \"$1\"/tmp/kinshu-installed"]
    # The root is thrown away: dpkg need not sync each file (mmdebstrap's
    # own advice), and where shared memory has room, the root lives there.
    command = ["mmdebstrap", f"--mode={mode()}", "--variant=minbase", f"--architectures={arch}",
               "--verbose",  # apt's own lines, which say what came from where
               "--dpkgopt=force-unsafe-io", f"--aptopt={FETCH}",
               # The .debs vouched for, and the snapshot's indexes as just read
               # (apt fetches them again only where they changed): plain copies,
               # where sync-in's tar through the namespace takes seconds.
               f"--setup-hook=mkdir -p \"$1\"/var/cache/apt/archives && cp -R {q(archives)}/. "
               f"\"$1\"/var/cache/apt/archives/ && cp {q(work)}/apt/lists/*_* "
               "\"$1\"/var/lib/apt/lists/",
               "--include=" + ",".join(apt_name(*e[:3]) for e in shas.values()),
               *(f"--customize-hook={h}" for h in check + hooks),
               suite, target, os.path.join(work, "snapshot.sources")]
    say(f"making the root of {len(shas)} packages from {address}/debian/{info['Snapshot']}"
        + (f" (each .deb from {mirror} where it still serves it)" if mirror else "")
        + f" with mmdebstrap ({command[1]}; the log: {log_path})")
    shm = os.statvfs("/dev/shm") if os.path.isdir("/dev/shm") else None
    roomy = shm and shm.f_bavail * shm.f_frsize > ROOT_ROOM and os.access("/dev/shm", os.W_OK)
    tmp = "/dev/shm" if roomy else os.environ.get("TMPDIR", "/tmp")
    code = logged(command, log_path, env=clean_env(TMPDIR=tmp))
    installed = os.path.join(work, "installed")
    if os.path.exists(installed):
        with open(installed) as f:
            wrong = differences(record, f.read().splitlines())
        if wrong:
            raise CannotCompare("the root made does not hold exactly the record: "
                                + "; ".join(wrong))
    elif code != 0:
        with open(log_path, encoding="utf-8", errors="replace") as f:
            why = failure(f.read(), tmp)
        raise CannotCompare(f"mmdebstrap could not make the root (exit {code}{why}); its output "
                            f"is kept in {log_path}")
    with open(log_path, encoding="utf-8", errors="replace") as f:
        said = fetched(f.read())
    say(f"the root held exactly the {len(shas)} recorded packages "
        f"({time.monotonic() - start:.0f} s; fetched: {said or 'nothing'})")
    return code


def failure(output, tmp):
    """What mmdebstrap's OUTPUT says of why it failed, where it says it: a
    full disk (TMP), or .debs that no source gave."""
    why = ([f"the disk is full: a root needs about 1.5 GB in {tmp}"]
           if "No space left on device" in output else [])
    unfetched = sorted({urllib.parse.unquote(name) for name in re.findall(
        r"^E: Failed to fetch \S*/([^/\s]+\.deb) ", output, re.M)})
    if unfetched:
        more = f" and {len(unfetched) - 5} more" if len(unfetched) > 5 else ""
        why.append("neither the mirror nor the snapshot archive gave "
                   + ", ".join(unfetched[:5]) + more
                   + ": run it again later, or give --debs a folder that holds them")
    return "".join(f"; {w}" for w in why)


def fetched(output):
    """What apt's OUTPUT says it fetched: files and megabytes from each site."""
    files, mb = collections.Counter(), collections.Counter()
    for m in re.finditer(r"^Get:\d+ ([a-z]+://[^/\s]+)\S* .* \[([0-9.,]+) (B|kB|MB)\]$",
                         output, re.M):
        files[m[1]] += 1
        mb[m[1]] += float(m[2].replace(",", "")) * {"B": 1e-6, "kB": 1e-3, "MB": 1}[m[3]]
    return "; ".join(f"{site}: {files[site]} files, {mb[site]:.0f} MB" for site in sorted(files))


def differences(record, installed):
    """How the packages installed in a root differ from the record, a line
    for each package ("name:arch version" lines both)."""
    want, have = (dict(line.split(" ", 1) for line in lines) for lines in (record, installed))
    return [f"{p}: the record {want.get(p, '(none)')}, the root {have.get(p, '(none)')}"
            for p in sorted(set(want) | set(have)) if want.get(p) != have.get(p)]


def restore(info, out_dir, **restoring):
    """OUT_DIR/COMMIT-root.tar: the root of exactly INFO's record of the build
    root (a tarball, whose owners are right whoever made it); its path. The
    log is kept where it fails."""
    if not info["root"]:
        raise CannotCompare("its BUILDINFO.txt names no snapshot, so no build root can be "
                            "restored")
    os.makedirs(out_dir, exist_ok=True)
    name = os.path.join(out_dir, info["Commit"][:12])
    work, done = tempfile.mkdtemp(prefix="kinshu-restore-"), False
    try:
        code = make_root(info, restoring, work, [], f"{name}-root.tar", f"{name}-restore.log")
        if code != 0:
            raise CannotCompare(f"mmdebstrap failed (exit {code}); its output is kept in "
                                f"{name}-restore.log")
        done = True
        return f"{name}-root.tar"
    finally:
        with signals_held():
            shutil.rmtree(work, ignore_errors=True)
            if done:
                os.remove(f"{name}-restore.log")
