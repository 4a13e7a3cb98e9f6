# tools/dist --verify: a zip from anyone, its commit built again in a
# worktree of its own by that commit's tools/dist --rebuild, and the verdict:
# whether the zip is what its commit builds, and this clone's release.

import hashlib
import os
import re
import shutil
import signal
import subprocess
import tempfile

from .authenticode import SYSTEM_CA, osslsigncode_verify, signature_covers
from .buildinfo import HEX40
from .contents import Release, read_zip
from .outcome import CannotCompare, Failed, say
from .processes import ROOT, clean_env, git, locked, signals_held
from .verdicts import compare


def isolated_env(home, **extra):
    """The environment of what --verify runs: clean, with a HOME of its own
    and none of the caller's git configuration (core.autocrlf, for one,
    would change the files checked out)."""
    return clean_env(HOME=home, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL="/dev/null", **extra)


LEFT_BEHIND = []  # what a clean-up could not remove


def rebuild(theirs, ca):
    """The zip that the commit's own tools/dist --rebuild makes (the build,
    the signature where one is committed, the zip; none of the release's
    checks) in a fresh worktree, with the zip's source date and project
    page; the worktree is gone when this returns, however it returns."""
    info = theirs.info
    commit = info["Commit"]
    verify_dir = os.path.join(ROOT, "build", "verify")
    os.makedirs(verify_dir, exist_ok=True)
    work = tempfile.mkdtemp(prefix=f"{commit[:12]}-", dir=verify_dir)
    here, home = os.path.join(work, "tree"), os.path.join(work, "home")
    lock = f"{verify_dir}.lock"
    env = isolated_env(home)
    child = None
    try:
        os.makedirs(home)
        with locked(lock, "another run's worktree"):
            r = git("worktree", "add", "--quiet", "--detach", here, commit, env=env)
        if r.returncode != 0:
            raise CannotCompare("git could not check the commit out: "
                                + r.stdout.decode("utf-8", "replace").strip())
        url = info.get("Project page")
        say(f"building {commit} again in {here}, with SOURCE_DATE_EPOCH={info['epoch']}"
            + (f" and KINSHU_PROJECT_URL={url}" if url else ""))
        args = [os.path.join(here, "tools", "dist"), "--rebuild"]
        if ca and info.get("Signed") == "yes":
            args += ["--ca", ca]
        child = subprocess.Popen(args, cwd=here, stdin=subprocess.DEVNULL,
                                 env=isolated_env(home, SOURCE_DATE_EPOCH=info["epoch"],
                                                  KINSHU_PROJECT_URL=url),
                                 start_new_session=True)
        code = child.wait()
        child = None
        made = os.path.join(here, "build", "dist", f"{theirs.folder}.zip")
        if code != 0 or not os.path.exists(made):
            hint = ("; a signed zip's rebuild checks its signature with the system's "
                    "CA bundle, or with the --ca FILE given"
                    if info.get("Signed") == "yes" and not ca else "")
            raise CannotCompare(f"the commit's tools/dist failed here (exit {code}, "
                                f"above){hint}")
        with open(made, "rb") as f:
            return f.read()
    finally:
        with signals_held():
            if child is not None and child.poll() is None:
                os.killpg(child.pid, signal.SIGTERM)
                try:
                    child.wait(30)
                except subprocess.TimeoutExpired:
                    os.killpg(child.pid, signal.SIGKILL)
                    child.wait()
            with locked(lock, "another run's worktree"):
                git("worktree", "remove", "--force", here, env=env)
                shutil.rmtree(work, ignore_errors=True)
                git("worktree", "prune", env=env)
                listed = git("worktree", "list", "--porcelain", env=env).stdout.decode(
                    "utf-8", "replace")
            for what, left in ((f"the folder {work}", os.path.exists(work)),
                               (f"the worktree {here} (git worktree prune)",
                                f"worktree {here}\n" in listed)):
                if left:
                    LEFT_BEHIND.append(what)
                    say(f"could not remove {what}: remove it by hand")


def github_address(url):
    """A GitHub repository's address in its one https form, from the forms
    that git remotes and project pages use; other addresses as they are."""
    m = re.fullmatch(r"(?:https://|ssh://git@|git@)github\.com[:/]([^/]+)/([^/]+?)(?:\.git)?/?",
                     url, re.A | re.I)
    return f"https://github.com/{m[1]}/{m[2]}".lower() if m else url.rstrip("/")


def release_lines(info):
    """What makes a zip this clone's release, beyond its bytes: the tag of
    its version on its commit, and its read-me's project page this clone's
    origin. The lines that say so, and what is not so."""
    env = isolated_env(os.devnull)
    tag = f"v{info['version']}"
    r = git("rev-parse", "--verify", "--quiet", f"refs/tags/{tag}^{{commit}}", env=env)
    tagged = r.stdout.decode().strip() if r.returncode == 0 else None
    lines, not_so = [], []
    heading = f"tag {tag}:".ljust(15)
    if tagged == info["Commit"]:
        lines.append(f"{heading}this commit, the release {info['version']}")
    else:
        lines.append(heading + (f"commit {tagged}, not this one" if tagged else
                                "not in this clone"))
        not_so.append(f"its commit is not the tag {tag}'s")
    page = info.get("Project page")
    r = git("remote", "get-url", "origin", env=env)
    origin = r.stdout.decode("utf-8", "replace").strip() if r.returncode == 0 else ""
    lines.append(f"project page:  {page or '(none: the read-me names no address)'}")
    if page and github_address(page) != github_address(origin):
        lines.append(f"               NOT this clone's origin ({origin or 'none'}): the "
                     "read-me sends its users to that other address")
        not_so.append("its read-me names another project page than this clone's origin")
    return lines, not_so


def verify(zip_path, ca):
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
        try:
            covered, signature = signature_covers(theirs.files["kinshu.exe"])
        except ValueError as e:
            raise Failed(f"its BUILDINFO.txt says kinshu.exe is signed, but {e}")
        if not covered:
            raise Failed("the signature in its kinshu.exe does not sign the exe's bytes")
        for field in ("Signer", "Certificate", "Signing time", "Timestamp"):
            if signature[field] != info.get(field):
                raise Failed(f"its BUILDINFO.txt's {field!r} is not what the signature says")
    commit = info["Commit"]
    env = isolated_env(os.devnull)
    if git("cat-file", "-e", f"{commit}^{{commit}}", env=env).returncode != 0:
        raise CannotCompare(f"commit {commit} is not in this clone: fetch the project's "
                            "tags (git fetch --tags origin) or clone the whole repository")
    # Only a commit that a branch or tag of this clone holds is built: the
    # zip does not choose which code runs here.
    refs = git("for-each-ref", "--contains", commit, "--format=%(refname)",
               "refs/heads", "refs/tags", "refs/remotes", env=env).stdout.split()
    if not refs:
        raise Failed(f"commit {commit} is on no branch or tag of this clone: it is no "
                     "release of this project, and its code is not run")
    try:
        ours = Release(rebuild(theirs, ca), "the rebuild's zip")
    except Failed as e:
        raise CannotCompare(str(e))
    code, lines, verdict = compare(theirs, ours)
    if ours.data == theirs.data:
        lines.append("the zip:       byte for byte the rebuild's zip, SHA-256 "
                     + hashlib.sha256(theirs.data).hexdigest())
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
            code, verdict = 1, ["FAILED: the signature of its kinshu.exe is not valid"]
    more, not_so = release_lines(info)
    lines += more
    if code == 0 and not_so:
        code, verdict = 5, [f"NOT THE RELEASE: kinshu.exe, README.txt and LICENSE.txt are "
                            f"what commit {commit} builds, but " + "; and ".join(not_so)]
    say(*lines, *verdict)
    return code
