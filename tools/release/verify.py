# tools/dist --verify: a zip from anyone, and the verdict on it. Its commit
# must first be this clone's release (provenance.py, from git alone); only
# then is it built again, by that commit's own tools/dist --rebuild, with
# the commit's own source date and none of the caller's git configuration,
# in a clone of its own: here, where this machine's packages are exactly the
# zip's record of its build root (or it records none); otherwise in a root
# of exactly the recorded packages (restore.py), without network. The
# verdict compares the two (verdicts.py). Everything it makes is removed
# however it ends: a signal at any moment, to the group or to this process
# alone.

import functools
import glob
import hashlib
import os
import re
import shutil
import shlex
import tempfile

from .authenticode import SYSTEM_CA, covering_signature, osslsigncode_verify
from .buildinfo import HEX40
from .buildroot import installed
from .zipform import FILES
from .contents import Release, read_zip
from .outcome import CannotCompare, Failed, say
from .processes import ROOT, SYSTEM_PATH, clean_env, git, logged, run, signals_held
from .provenance import check_release
from .restore import Entry, make_root, record_lines
from .snapshot import check_time
from .verdicts import compare

LEFT_BEHIND = []  # what a clean-up could not remove
# What the checkout must not take from any configuration: line ends changed,
# a file system monitor or hooks run.
CHECKOUT_SETTINGS = (("core.autocrlf", "false"), ("core.eol", "lf"),
                     ("core.fsmonitor", "false"), ("core.hooksPath", os.devnull))


def isolated_env(home, **extra):
    """The environment of the checkout and the rebuild: clean, with a HOME of
    its own and none of the caller's git configuration, but the directories
    that the caller marked safe (so that sudo and safe.directory work as
    with plain git)."""
    settings = CHECKOUT_SETTINGS + tuple(("safe.directory", d) for d in safe_directories())
    env = clean_env(HOME=home, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull,
                    GIT_CONFIG_COUNT=str(len(settings)), **extra)
    for i, (key, value) in enumerate(settings):
        env.update({f"GIT_CONFIG_KEY_{i}": key, f"GIT_CONFIG_VALUE_{i}": value})
    return env


@functools.lru_cache(maxsize=None)
def safe_directories():
    """The directories that the caller's system and global git configuration
    mark safe; asked once a run."""
    return run(["git", "config", "--get-all", "safe.directory"], cwd="/", capture=True,
               check=False).stdout.decode("utf-8", "replace").splitlines()


def rebuild(theirs, ca, restoring=None):
    """The zip that the commit's own tools/dist --rebuild makes (the build,
    the signature where one is committed, the zip; none of the release's
    checks), with the zip's project page: in a fresh clone of the commit,
    here or, with RESTORING ({debs, address, mirror, keyring}), copied into
    a root restored from the zip's record. What it made is gone when this
    returns, however it returns. Its output goes to a log, kept where the
    rebuild fails."""
    info = theirs.info
    commit = info["Commit"]
    verify_dir = os.path.join(ROOT, "build", "verify")
    log_path = os.path.join(verify_dir, f"{commit[:12]}-rebuild.log")
    work = None
    kept = False
    try:
        with signals_held():
            try:
                os.makedirs(verify_dir, exist_ok=True)
                work = tempfile.mkdtemp(prefix=f"{commit[:12]}-", dir=None if restoring else
                                        verify_dir)
            except OSError as e:
                raise CannotCompare(f"this clone cannot be written ({e.strerror}): a verify "
                                    f"makes its clone of the commit in {verify_dir}")
            here, home = os.path.join(work, "kinshu"), os.path.join(work, "home")
            os.makedirs(home)
            env = isolated_env(home)
            # A clone of its own: nothing of this clone's worktrees or
            # configuration, and no hard link into it where it goes into a root.
            r = git("clone", "--quiet", "--no-checkout",
                    *(["--no-hardlinks"] if restoring else []), ROOT, here, env=env)
            if r.returncode == 0:
                r = git("checkout", "--quiet", "--detach", commit, cwd=here, env=env)
        if r.returncode != 0:
            raise CannotCompare("git could not check the commit out: "
                                + r.stdout.decode("utf-8", "replace").strip())
        url = info.get("Project page")
        say(f"building {commit} again" + (" in a restored root" if restoring else f" in {here}")
            + (f", with KINSHU_PROJECT_URL={url}" if url else "") + f" (the log: {log_path})")
        args = ["tools/dist", "--rebuild"] + (
            ["--ca", ca] if ca and info.get("Signed") == "yes" else [])
        if restoring:
            code = in_root(theirs, args, url, work, restoring, log_path)
            made = os.path.join(work, "rebuilt.zip")
        else:
            code = logged([os.path.join(here, args[0]), *args[1:]], log_path,
                          isolated_env(home, KINSHU_PROJECT_URL=url), cwd=here)
            made = os.path.join(here, "build", "dist", f"{theirs.folder}.zip")
        if code != 0 or not os.path.exists(made):
            keep_logs(log_path, here)
            hint = ("; a signed zip's rebuild checks its signature with the system's "
                    "CA bundle, or with the --ca FILE given"
                    if info.get("Signed") == "yes" and not ca else "")
            raise CannotCompare(f"the commit's tools/dist failed here (exit {code}; its "
                                f"output is kept in {log_path}){hint}")
        with open(made, "rb") as f:
            return f.read()
    except Exception:
        kept = True  # whatever failed, its log says why (an interrupted run's goes)
        raise
    finally:
        with signals_held():
            if work:
                shutil.rmtree(work, ignore_errors=True)
                if os.path.exists(work):
                    LEFT_BEHIND.append(work)
                    say(f"could not remove the folder {work}: remove it by hand")
            if not kept and os.path.exists(log_path):
                os.remove(log_path)


def in_root(theirs, args, url, work, restoring, log_path):
    """Runs ARGS, the commit's rebuild, in a root of exactly the zip's
    record: the clone in WORK copied in, no network, a clean environment;
    the zip it makes copied out to WORK/rebuilt.zip. The exit code of the
    run that made the root."""
    q = shlex.quote
    if "--ca" in args:
        shutil.copyfile(args[-1], os.path.join(work, "ca.pem"))
        args[-1] = "/root/ca.pem"
    inside = ["/usr/bin/env", "-i", f"PATH={SYSTEM_PATH}", "HOME=/root", "LC_ALL=C.UTF-8",
              "GIT_CONFIG_NOSYSTEM=1", "GIT_NO_REPLACE_OBJECTS=1",
              *([f"KINSHU_PROJECT_URL={url}"] if url else []), "sh", "-c",
              'cd /root/kinshu && exec "$@"', "sh", *args]
    hooks = [f"copy-in {q(work)}/kinshu /root", "chroot \"$1\" chown -R 0:0 /root/kinshu",
             *([f"upload {q(work)}/ca.pem /root/ca.pem"] if "--ca" in args else []),
             f"unshare --net chroot \"$1\" {shlex.join(inside)}",
             f"download /root/kinshu/build/dist/{theirs.folder}.zip {q(work)}/rebuilt.zip"]
    return make_root(theirs.info, restoring, work, hooks, "/dev/null", log_path)


def keep_logs(log_path, here):
    """Prints the end of a failed rebuild's output, and adds the logs of its
    build folder to it, as the clone goes."""
    with open(log_path, encoding="utf-8", errors="replace") as f:
        say(*[line.rstrip("\n") for line in f.readlines()[-20:]])
    with open(log_path, "a", encoding="utf-8") as out:
        for path in sorted(glob.glob(os.path.join(here, "build", "*.log"))):
            with open(path, encoding="utf-8", errors="replace") as f:
                out.write(f"\n== {os.path.basename(path)}\n{f.read()}")


def check_signature(theirs):
    """A signed kinshu.exe's signature signs its bytes and says what its
    BUILDINFO.txt records."""
    signature = covering_signature(
        theirs.files["kinshu.exe"], ("its BUILDINFO.txt says kinshu.exe is signed, but ", ""),
        "the signature in its kinshu.exe does not sign the exe's bytes")
    for field in ("Signer", "Certificate", "Signing time", "Timestamp"):
        if signature[field] != theirs.info.get(field):
            raise Failed(f"its BUILDINFO.txt's {field!r} is not what the signature says")


def same_packages(info):
    """Whether this machine's installed packages are exactly INFO's record
    of its build root: then a rebuild here is a rebuild in that root."""
    try:
        here = sorted(f"{n}:{a} {p['version']}" for (n, a), p in installed().items())
    except Failed:  # no package database that dpkg can read here: the root is restored
        return False
    return here == record_lines(Entry(*e) for e in info["root"])


def verify(zip_path, ca, restoring, forced=False):
    """The verdict on ZIP. RESTORING ({debs, address, keyring}): how a root
    of the zip's record is restored where this machine's packages are not
    exactly the record (FORCED: always)."""
    theirs = read_zip(zip_path)
    info = theirs.info
    say(f"{zip_path}: kinshu {info['version']}, says it was built from commit "
        f"{info['Commit']} on {info['Built on']}")
    if theirs.folder != f"kinshu-{info['version']}-win32":
        raise Failed(f"its folder {theirs.folder} is not the version its BUILDINFO.txt names")
    if not re.fullmatch(HEX40, info["Commit"]):
        raise Failed("its BUILDINFO.txt says that it was built from changes that were "
                     "never committed: it cannot be built again, so it is no release")
    if "Snapshot" in info:
        check_time(info["Snapshot"])
    signed = info.get("Signed") == "yes"
    if signed:
        check_signature(theirs)
    release = check_release(info)
    restored = bool(info["root"]) and (forced or not same_packages(info))
    if info["root"] and not restored:
        say("this machine's packages are exactly the zip's record of its build root: it is "
            "built again here")
    elif not info["root"]:
        say("its BUILDINFO.txt names no snapshot, so no build root can be restored: it is "
            "built again with this machine's packages")
    made = rebuild(theirs, ca, restoring if restored else None)
    try:
        ours = Release(made, "the rebuild's zip")
    except Failed as e:  # the rebuild's zip, not the one judged
        raise CannotCompare(str(e))
    signature = None
    if signed:
        with tempfile.TemporaryDirectory() as work:
            exe = os.path.join(work, "kinshu.exe")
            with open(exe, "wb") as f:
                f.write(theirs.files["kinshu.exe"])
            signature = (ca or SYSTEM_CA, *osslsigncode_verify(exe, ca or SYSTEM_CA))
    code, lines, verdict = compare(theirs, ours, restored, signature, forced and not info["root"])
    differ = [f for f in FILES if theirs.files[f] != ours.files[f]]
    if differ and shutil.which("diffoscope", path=SYSTEM_PATH):
        kept = os.path.join(ROOT, "build", "verify", f"{info['Commit'][:12]}-rebuilt.zip")
        with open(kept, "wb") as f:
            f.write(ours.data)
        lines.append(f"what differs, file by file: diffoscope {zip_path} {kept}")
    return code, lines + release, verdict, {
        "commit": info["Commit"], "tag": f"v{info['version']}",
        "sha256": hashlib.sha256(theirs.data).hexdigest(), "differ": differ}
