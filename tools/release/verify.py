# tools/dist --verify: a zip from anyone, and the verdict on it. Its commit
# must first be this clone's release (provenance.py, from git alone); only
# then is it built again, by that commit's own tools/dist --rebuild, with
# the commit's own source date and none of the caller's git configuration,
# in a clone of its own copied into a root of exactly the packages that
# the zip records (root.py), without network: the release's own build, made
# again. The verdict is one comparison (verdicts.py). Everything it makes
# is removed however it ends; a zip that records no build root (a
# development build) is answered at once.

import hashlib
import os
import re
import shutil
import tempfile

from .buildinfo import HEX40
from .contents import FILES, Release, read_zip
from .lock import from_record
from .outcome import CannotCompare, Exit, Failed, say
from .processes import ROOT, SYSTEM_PATH, clean_env, git, run, signals_held
from .provenance import check_release
from .root import in_root
from .verdicts import compare

KEPT = os.path.join(ROOT, "build", "verify")  # a failed rebuild's log, a differing rebuild's zip

# What the checkout must not take from any configuration: line ends changed,
# a file system monitor or hooks run.
CHECKOUT_SETTINGS = (("core.autocrlf", "false"), ("core.eol", "lf"),
                     ("core.fsmonitor", "false"), ("core.hooksPath", os.devnull))


def isolated_env(home):
    """The environment of the checkout: clean, with a HOME of its own and
    none of the caller's git configuration, but the directories that the
    caller's system and global configuration mark safe (so that sudo and
    safe.directory work as with plain git)."""
    safe = run(["git", "config", "--get-all", "safe.directory"], cwd="/", capture=True,
               check=False).stdout.decode("utf-8", "replace").splitlines()
    settings = CHECKOUT_SETTINGS + tuple(("safe.directory", d) for d in safe)
    env = clean_env(HOME=home, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull,
                    GIT_CONFIG_COUNT=str(len(settings)))
    for i, (key, value) in enumerate(settings):
        env.update({f"GIT_CONFIG_KEY_{i}": key, f"GIT_CONFIG_VALUE_{i}": value})
    return env


def rebuild(theirs, ca, where):
    """The zip that the commit's own tools/dist --rebuild makes (the build,
    the signature where one is committed, the zip; none of the release's
    checks), with the zip's project page, in a fresh clone of the commit in
    a root of exactly the zip's record. Its output goes to a log of this
    run's own, kept where the rebuild fails."""
    info = theirs.info
    commit = info["Commit"]
    os.makedirs(KEPT, exist_ok=True)
    fd, log_path = tempfile.mkstemp(prefix=f"{commit[:12]}-", suffix=".log", dir=KEPT)
    os.close(fd)
    signed_ca = ca if info.get("Signed") == "yes" else None

    def checkout(tree):
        home = os.path.join(os.path.dirname(tree), "home")
        os.makedirs(home)
        env = isolated_env(home)
        # A clone of its own: nothing of this clone's worktrees or
        # configuration, and no hard link into it.
        r = git("clone", "--quiet", "--no-checkout", "--no-hardlinks", ROOT, tree, env=env)
        if r.returncode == 0:
            r = git("checkout", "--quiet", "--detach", commit, cwd=tree, env=env)
        if r.returncode != 0:
            raise CannotCompare("git could not check the commit out: "
                                + r.stdout.decode("utf-8", "replace").strip())

    url = info.get("Project page")
    # The commit's own date, from this clone (the root has no git).
    when = git("log", "-1", "--no-show-signature", "--format=%ct", commit).stdout.decode().strip()
    say(f"building {commit} again in a root of the zip's record"
        + (f", with KINSHU_PROJECT_URL={url}" if url else "") + f" (the log: {log_path})")
    out = tempfile.mkdtemp(prefix="kinshu-verify-")
    try:
        try:
            in_root(from_record(info), where, ["tools/dist", "--rebuild"],
                    {"KINSHU_PROJECT_URL": url, "KINSHU_COMMIT": commit, "SOURCE_DATE_EPOCH": when},
                    checkout, {"build/dist": out}, log_path, ca=signed_ca)
        except CannotCompare as e:
            hint = (f"; the rebuild checks the committed signature with the CAs of {signed_ca} "
                    "(--ca FILE)" if signed_ca else "")
            raise CannotCompare(f"{e}{hint}") from None
        made = os.path.join(out, f"kinshu-{info['version']}-win32.zip")
        if not os.path.exists(made):
            raise CannotCompare(f"the commit's tools/dist made no {os.path.basename(made)} (its "
                                f"output is kept in {log_path})")
        with open(made, "rb") as f:
            data = f.read()
        os.remove(log_path)
        return data
    except BaseException:
        if os.path.exists(log_path) and not os.path.getsize(log_path):
            os.remove(log_path)  # stopped before anything ran: no log to keep
        raise
    finally:
        with signals_held():
            shutil.rmtree(out, ignore_errors=True)


def verify(zip_path, ca, where, facts):
    """The verdict on ZIP: exit code, lines and verdict; FACTS, the zip's
    commit, tag, SHA-256 and the files that differ, filled in as they are
    known. WHERE ({debs, address, mirror, keyring}): where the root's .debs
    come from."""
    theirs = read_zip(zip_path)
    info = theirs.info
    facts.update(commit=info["Commit"], tag=f"v{info['version']}",
                 sha256=hashlib.sha256(theirs.data).hexdigest())
    say(f"{zip_path}: kinshu {info['version']}, says it was built from commit "
        f"{info['Commit']} on {info['Built on']}")
    if not re.fullmatch(HEX40, info["Commit"]):
        raise Failed("its BUILDINFO.txt says that it was built from changes that were "
                     "never committed: it cannot be built again, so it is no release")
    if not info["root"]:
        return Exit.NOT_VERIFIED, [], [
            "NOT VERIFIED: a development build, made with the packages of some machine: its "
            "BUILDINFO.txt records no build root, so nothing can build it again to compare"]
    release = check_release(info)
    made = rebuild(theirs, ca, where)
    try:
        ours = Release(made, "the rebuild's zip")
    except Failed as e:  # the rebuild's zip, not the one judged
        raise CannotCompare(str(e))
    code, lines, verdict = compare(theirs, ours, ca)
    facts["differ"] = [f for f in FILES if theirs.files[f] != ours.files[f]]
    if code != Exit.VERIFIED and shutil.which("diffoscope", path=SYSTEM_PATH):
        fd, kept = tempfile.mkstemp(prefix=f"{info['Commit'][:12]}-", suffix="-rebuilt.zip",
                                    dir=KEPT)
        with open(fd, "wb") as f:
            f.write(ours.data)
        lines.append(f"what differs, file by file: diffoscope {zip_path} {kept}")
    return code, lines + release, verdict
