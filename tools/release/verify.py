# tools/dist --verify: a zip from anyone, and the verdict on it. Its commit
# must first be this clone's release (provenance.py, from git alone); only
# then is it built again, by that commit's own tools/dist --rebuild, in a
# worktree and with a HOME of its own, none of the caller's git
# configuration, and the commit's own source date; and the verdict compares
# the two (verdicts.py). Everything it makes is removed however it ends: a
# signal at any moment, to the group or to this process alone.

import functools
import glob
import hashlib
import os
import re
import shutil
import signal
import subprocess
import tempfile

from .authenticode import SYSTEM_CA, covering_signature, osslsigncode_verify
from .buildinfo import HEX40
from .contents import Release, read_zip
from .outcome import CannotCompare, Exit, Failed, say
from .processes import ROOT, clean_env, git, locked, run, signals_held
from .provenance import check_release
from .restore import remove_root, restore
from .verdicts import compare

LEFT_BEHIND = []  # what a clean-up could not remove
# The namespaces that a restored root's rebuild runs in (no network, its
# own mounts and /proc); asked for once before the restore, as it is made.
NAMESPACES = ("unshare", "--net", "--mount", "--pid", "--fork", "--propagation", "private")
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


def rebuild(theirs, ca, root=None):
    """The zip that the commit's own tools/dist --rebuild makes (the build,
    the signature where one is committed, the zip; none of the release's
    checks) in a fresh worktree, with the zip's project page; the worktree
    is gone when this returns, however it returns. With ROOT (a restored
    build root), in a clone of the commit inside it, through chroot and
    without network. Its output goes to a log, kept where the rebuild
    fails."""
    info = theirs.info
    commit = info["Commit"]
    verify_dir = os.path.join(ROOT, "build", "verify")
    lock, log_path = f"{verify_dir}.lock", os.path.join(verify_dir, f"{commit[:12]}-rebuild.log")
    work = child = kept = None
    try:
        with signals_held():
            try:
                os.makedirs(verify_dir, exist_ok=True)
                work = tempfile.mkdtemp(prefix=f"{commit[:12]}-", dir=verify_dir)
            except OSError as e:
                raise CannotCompare(f"this clone cannot be written ({e.strerror}): a verify "
                                    f"makes its worktree in {verify_dir}")
            here, home = os.path.join(work, "tree"), os.path.join(work, "home")
            os.makedirs(home)
            env = isolated_env(home)
            if root:
                # A clone of its own (no hard links into this clone's
                # objects): the root's git cannot follow a worktree's link.
                here = os.path.join(root, "root", "kinshu")
                r = git("clone", "--quiet", "--no-hardlinks", "--no-checkout", ROOT, here,
                        env=env)
                if r.returncode == 0:
                    r = git("checkout", "--quiet", "--detach", commit, cwd=here, env=env)
            else:
                with locked(lock, "another run's worktree"):
                    r = git("worktree", "add", "--quiet", "--detach", here, commit, env=env)
        if r.returncode != 0:
            raise CannotCompare("git could not check the commit out: "
                                + r.stdout.decode("utf-8", "replace").strip())
        url = info.get("Project page")
        say(f"building {commit} again in {here}" + (f", with KINSHU_PROJECT_URL={url}" if url
                                                    else "") + f" (the log: {log_path})")
        args = [os.path.join(here, "tools", "dist"), "--rebuild"]
        child_env = isolated_env(home, KINSHU_PROJECT_URL=url)
        if ca and info.get("Signed") == "yes":
            args += ["--ca", ca]
        if root:
            if ca and info.get("Signed") == "yes":
                shutil.copyfile(ca, os.path.join(root, "root", "ca.pem"))
                args[-1] = "/root/ca.pem"
            args[0] = "/root/kinshu/tools/dist"
            inside = dict(PATH=child_env["PATH"], HOME="/root", LC_ALL="C.UTF-8",
                          GIT_CONFIG_NOSYSTEM="1", **({"KINSHU_PROJECT_URL": url} if url else {}))
            # No network, and a /proc of its own (bash needs /dev/fd), which
            # goes with the mount namespace when the rebuild ends.
            args = [*NAMESPACES, "chroot", root, "/bin/sh", "-c",
                    'mount -t proc proc /proc && exec "$@"', "sh", "/usr/bin/env", "-i",
                    *(f"{k}={v}" for k, v in inside.items()), *args]
        with open(log_path, "w") as log:
            child = subprocess.Popen(args, cwd=here, stdin=subprocess.DEVNULL, stdout=log,
                                     stderr=subprocess.STDOUT, start_new_session=True,
                                     env=child_env)
            code = child.wait()
            child = None
        made = os.path.join(here, "build", "dist", f"{theirs.folder}.zip")
        if code != 0 or not os.path.exists(made):
            kept = keep_logs(log_path, here)
            hint = ("; a signed zip's rebuild checks its signature with the system's "
                    "CA bundle, or with the --ca FILE given"
                    if info.get("Signed") == "yes" and not ca else "")
            raise CannotCompare(f"the commit's tools/dist failed here (exit {code}; its "
                                f"output is kept in {log_path}){hint}")
        with open(made, "rb") as f:
            return f.read()
    finally:
        with signals_held():
            stop(child)
            if work:
                remove(work, lock)
            if not kept and os.path.exists(log_path):
                os.remove(log_path)


def keep_logs(log_path, here):
    """Prints the end of a failed rebuild's output, and adds the logs of its
    build folder to it, as the worktree goes."""
    with open(log_path, encoding="utf-8", errors="replace") as f:
        say(*[line.rstrip("\n") for line in f.readlines()[-20:]])
    with open(log_path, "a", encoding="utf-8") as out:
        for path in sorted(glob.glob(os.path.join(here, "build", "*.log"))):
            with open(path, encoding="utf-8", errors="replace") as f:
                out.write(f"\n== {os.path.basename(path)}\n{f.read()}")
    return True


def stop(child):
    if child is not None and child.poll() is None:
        os.killpg(child.pid, signal.SIGTERM)
        try:
            child.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()


def remove(work, lock):
    """Removes the folder WORK and its worktree, locked ("initializing") or
    not, and says what could not be."""
    here, env = os.path.join(work, "tree"), isolated_env(os.devnull)
    with locked(lock, "another run's worktree"):
        git("worktree", "remove", "--force", "--force", here, env=env)
        shutil.rmtree(work, ignore_errors=True)
        git("worktree", "prune", env=env)
        listed = git("worktree", "list", "--porcelain", env=env).stdout.decode(
            "utf-8", "replace")
    for what, left in ((f"the folder {work}", os.path.exists(work)),
                       (f"the worktree {here} (git worktree remove --force --force)",
                        f"worktree {here}\n" in listed)):
        if left:
            LEFT_BEHIND.append(what)
            say(f"could not remove {what}: remove it by hand")


def check_signature(theirs):
    """A signed kinshu.exe's signature signs its bytes and says what its
    BUILDINFO.txt records."""
    signature = covering_signature(
        theirs.files["kinshu.exe"], ("its BUILDINFO.txt says kinshu.exe is signed, but ", ""),
        "the signature in its kinshu.exe does not sign the exe's bytes")
    for field in ("Signer", "Certificate", "Signing time", "Timestamp"):
        if signature[field] != theirs.info.get(field):
            raise Failed(f"its BUILDINFO.txt's {field!r} is not what the signature says")


def verify(zip_path, ca, restoring=None):
    """The verdict on ZIP; RESTORING ({debs, address, keyring}, or None):
    rebuilt in a root restored from the record of its build root."""
    theirs = read_zip(zip_path)
    info = theirs.info
    say(f"{zip_path}: kinshu {info['version']}, says it was built from commit "
        f"{info['Commit']} on {info['Built on']}")
    if theirs.folder != f"kinshu-{info['version']}-win32":
        raise Failed(f"its folder {theirs.folder} is not the version its BUILDINFO.txt names")
    if not re.fullmatch(HEX40, info["Commit"]):
        raise Failed("its BUILDINFO.txt says that it was built from changes that were "
                     "never committed: it cannot be built again, so it is no release")
    signed = info.get("Signed") == "yes"
    if signed:
        check_signature(theirs)
    release = check_release(info)
    unrestorable = restoring is not None and not info["root"]
    if unrestorable:
        say("its BUILDINFO.txt names no snapshot, so no build root can be restored: "
            "it is built again with this machine's packages")
        restoring = None
    if restoring is not None:
        # The rebuild runs in namespaces of its own: asked before the restore.
        r = run([*NAMESPACES, "true"], capture=True, check=False)
        if r.returncode != 0:
            raise CannotCompare("this system does not let the rebuild run without network "
                                "in namespaces of its own (unshare: "
                                + r.stdout.decode("utf-8", "replace").strip()
                                + "): it needs root with CAP_SYS_ADMIN; a container needs "
                                "--privileged")
    work = restore(info, **restoring) if restoring is not None else None
    try:
        ours = Release(rebuild(theirs, ca, work and os.path.join(work, "root")),
                       "the rebuild's zip")
    except Failed as e:
        raise CannotCompare(str(e))
    finally:
        if work:
            with signals_held():
                remove_root(work)
    code, lines, verdict = compare(theirs, ours, restored=work is not None)
    if work:
        lines.insert(0, f"the rebuild ran, without network, in a root of exactly the "
                        f"{len(info['root'])} packages that the zip records, from the snapshot "
                        f"{info['Snapshot']}")
    if signed:
        with tempfile.TemporaryDirectory() as work:
            exe = os.path.join(work, "kinshu.exe")
            with open(exe, "wb") as f:
                f.write(theirs.files["kinshu.exe"])
            valid, why = osslsigncode_verify(exe, ca or SYSTEM_CA)
        if valid:
            lines.append(f"the signature is valid and chains to a CA of {ca or SYSTEM_CA}")
        else:
            # The rebuild's own check found the committed signature valid with
            # this CA: the zip's is another, or broken.
            lines.append(f"the signature does NOT verify with {ca or SYSTEM_CA}: {why}")
            code, verdict = Exit.FAILED, ["FAILED: the signature of its kinshu.exe is not valid"]
    if unrestorable and code == Exit.VERIFIED:
        # What was asked, a rebuild with the zip's own packages, was not done.
        code, verdict = Exit.NOT_VERIFIED, [
            "NOT VERIFIED with --restore: the zip names no snapshot, so no root of its "
            "packages could be restored; with this machine's, its files and bytes are what "
            f"its commit builds (SHA-256 {hashlib.sha256(theirs.data).hexdigest()})"]
    say(*lines, *release, *verdict)
    return code
