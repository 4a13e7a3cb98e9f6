# Which commit a zip may have built, decided from git alone before anything of
# that commit runs: the one that the tag vVERSION names (an annotated or
# signed tag followed to its commit), on origin's main, with VERSION in its
# project() (read with git show). Its read-me must send users to origin's
# address. A fork's tag, a pull request, a local branch, an older commit of
# main: each is named for what it is, and none of their code runs. git runs
# as the caller's plain git would (their insteadOf and safe.directory apply).

import os
import re

from .outcome import CannotCompare, Failed, NotTheRelease
from .processes import ROOT, against_main, git
from .source import version_in

ORIGIN_MAIN = "refs/remotes/origin/main"


def address(url):
    """A repository's address in one form, for comparing: host and path in
    lower case, without scheme, user, token, port, "www.", ".git" or a
    trailing "/"; scp-like "user@host:path" too."""
    m = re.fullmatch(r"(?:[a-z][a-z0-9+.-]*://)?(?:[^@/]*@)?(?:www\.)?([^/:@]+)(?::[0-9]*)?"
                     r"[:/]/*(.*?)(?:\.git)?/*", url.strip(), re.I | re.S)
    return f"{m[1]}/{m[2]}".lower() if m else url.strip().lower()


def without_credentials(url):
    """URL as it may be printed: without its user, password or token."""
    return re.sub(r"^((?:[a-z][a-z0-9+.-]*://)?)[^@/]*@", r"\1", url, flags=re.I)


def out(repo, *args):
    r = git(*args, cwd=repo)
    return r.stdout.decode("utf-8", "replace").strip() if r.returncode == 0 else None


def holders(repo, commit):
    """What in this clone holds COMMIT, in words: origin's main, where it is
    an older commit of it; else its tags, branches and other remotes' refs
    (a pull request's among them), a few at most."""
    if against_main(commit, ORIGIN_MAIN, repo) in ("behind", "identical"):
        return "origin's main, of which it is an older commit"
    names = [n for n in (out(repo, "for-each-ref", "--contains", commit, "--format=%(refname)",
                             "refs/tags", "refs/heads", "refs/remotes") or "").split()
             if not n.endswith("/HEAD")]
    words = []
    for name in names[:4]:
        kind, _, rest = name[len("refs/"):].partition("/")
        remote, _, branch = rest.partition("/")
        words.append({"tags": f"the tag {rest}", "heads": f"your branch {rest}"}.get(
            kind, f"{remote}'s {branch}" + (" (a pull request)" if "pull" in branch or
                                             branch.startswith("pr/") else "")))
    more = f" and {len(names) - 4} more" if len(names) > 4 else ""
    return ", ".join(words) + more if words else "no branch or tag of this clone"


def check_release(info, repo=ROOT):
    """The lines that say why INFO's commit is this clone's release; raises
    NotTheRelease, saying what holds the commit and what it is not, or
    CannotCompare where this clone cannot tell."""
    commit, version, page = info["Commit"], info["version"], info.get("Project page")
    tag = f"v{version}"
    r = git("rev-parse", "--git-dir", cwd=repo)
    if r.returncode != 0:
        said = r.stdout.decode("utf-8", "replace").strip().splitlines()
        raise CannotCompare(f"git refuses this clone ({said[0] if said else 'no reason given'}"
                            "): where it is yours, as plain git would, mark it safe "
                            "(git config --global --add safe.directory PATH)")
    grafts = out(repo, "rev-parse", "--path-format=absolute", "--git-path", "info/grafts")
    if grafts and os.path.exists(grafts):
        raise CannotCompare(f"this clone has grafts ({grafts}), which change what git reads "
                            "of its history (replace refs are not read): remove them")
    origin = out(repo, "remote", "get-url", "origin")
    if origin is None:
        raise CannotCompare("this clone has no remote origin, whose release a zip is checked "
                            "against: verify in a clone of the project's repository")
    shown_origin = without_credentials(origin)
    if page and address(page) != address(origin):
        raise NotTheRelease(f"its read-me sends its users to {page}, not to this clone's "
                            f"origin ({shown_origin})")
    tagged = out(repo, "rev-parse", "--verify", "--quiet", f"refs/tags/{tag}^{{commit}}")
    present = git("cat-file", "-e", f"{commit}^{{commit}}", cwd=repo).returncode == 0
    if tagged is None and not present:
        raise CannotCompare(f"neither the tag {tag} nor commit {commit} is in this clone: "
                            "fetch them (git fetch --tags origin) and verify again; where "
                            "origin has neither, the zip is no release of it")
    if tagged != commit:
        raise NotTheRelease(
            (f"the tag {tag} names commit {tagged}, not {commit}" if tagged else
             f"this clone has no tag {tag} (git fetch --tags origin fetches it, where origin "
             "has one)") + (f"; commit {commit} is held by {holders(repo, commit)}" if present
                            else f"; commit {commit} is not in this clone"))
    main = out(repo, "rev-parse", "--verify", "--quiet", ORIGIN_MAIN)
    if out(repo, "symbolic-ref", "--quiet", ORIGIN_MAIN) is not None:
        raise NotTheRelease("this clone's origin/main is a symbolic ref, to "
                            + out(repo, "symbolic-ref", ORIGIN_MAIN) + ": it is no branch of origin")
    if main is None:
        raise CannotCompare("this clone has no origin/main, which a release's commit must be "
                            "on (a clone of one tag or branch?): clone the whole repository "
                            f"(git clone {shown_origin}) and verify there")
    if against_main(commit, main, repo) not in ("behind", "identical"):
        if out(repo, "rev-parse", "--is-shallow-repository") == "true":
            raise CannotCompare("this clone is shallow, and cannot tell whether commit "
                                f"{commit} is on origin's main: git fetch --unshallow origin")
        raise NotTheRelease(f"commit {commit}, which the tag {tag} names here, is not on "
                            f"origin's main ({shown_origin}): it is held by {holders(repo, commit)}"
                            " (where your origin/main is older than the release, git fetch "
                            "origin and verify again)")
    try:
        built = version_in(out(repo, "show", f"{commit}:CMakeLists.txt") or "")
    except Failed:
        built = "none"
    if built != version:
        raise NotTheRelease(f"commit {commit} is version {built} in its project(), "
                            f"not {version}")
    return [f"{'tag ' + tag + ':':<15}this commit, on origin's main, the release {version}",
            f"project page:  {page or '(none: the read-me names no address)'}"
            + (f" (this clone's origin, {shown_origin})" if page else "")]
