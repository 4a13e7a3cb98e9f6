# The publish job's decisions, each made from what GitHub answered (files
# that the workflow's steps write with gh) or from what a Windows leg
# recorded, so that each is tested here with recorded answers. Each prints
# its answers as NAME=VALUE lines on standard output (for $GITHUB_OUTPUT)
# and exits 0; or says what stops the release, and what to do next, as a
# ::error:: line on standard error, and exits 1. USAGE lists them.

import hashlib
import json
import os
import re
import sys

from .outcome import shown
from .processes import against_main

USAGE = """usage: tools/publish DECISION ARGS...   (CODE: gh's exit code; FILE: its answer,
                                        stdout alone: its messages stay in the log)
  release TAG CODE FILE        no release of TAG, and no draft of it left behind
                               (FILE: gh api --paginate --slurp repos/R/releases)
  on-main TAG CODE FILE        the commit is on main (FILE: gh api
                               repos/R/compare/main...SHA --jq .status)
  on-main TAG --git [--warn]   the same from this clone (origin/main and HEAD);
                               --warn: a warning, not a stop
  tag-names TAG SHA CODE FILE  TAG still names commit SHA, an annotated tag
                               followed (FILE: gh api repos/R/commits/refs/tags/TAG)
  scanned FOLDER               Microsoft Defender scanned the files on some
                               Windows leg and found nothing (FOLDER: a folder
                               per leg, of MpCmdRun's outputs)
  latest TAG CODE FILE         latest=true where TAG is the highest version
                               released (FILE: as for release)
  attest CODE FILE             attest=yes where the repository can hold
                               attestations (FILE: gh api repos/R)
  assets BUILT READ_BACK       the release's files, read back, are the build's
  deleted WHAT CODE FILE       WHAT (a draft, a tag) is gone: deleted, or not
                               found (FILE: gh's messages, stderr)"""


class Stop(Exception):
    """The release stops here; the message says what to do next."""


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8-sig", "replace")


def answered(code, path, what):
    """GitHub's JSON answer, where gh succeeded (with --paginate --slurp, a
    list of the pages)."""
    if code != "0":
        raise Stop(f"GitHub could not be asked {what} (gh exit {code}: "
                   f"{read(path).strip()[-300:]}): run the job again")
    try:
        return json.loads(read(path))
    except json.JSONDecodeError as e:
        raise Stop(f"GitHub's answer {what} is not JSON that can be read ({e.msg} at "
                   f"{e.pos}: {read(path)[e.pos:e.pos + 60]!r}): run the job again")


def releases(code, path):
    return [r for page in answered(code, path, "for the releases") for r in page]


def release(tag, code, path):
    for r in releases(code, path):
        if r.get("tag_name") == tag:
            raise Stop(f"a draft release of {tag} was left behind (by a cancelled run): delete "
                       f"it (gh release delete {tag} --yes), then run the job again" if r.get("draft")
                       else f"a release of {tag} exists already: nothing is published again")
    return {}


def on_main(tag, code, path=None):
    warn = code == "--git" and path == "--warn"
    status = against_main("HEAD", "origin/main", os.getcwd()) if code == "--git" else (
        read(path).strip() if code == "0" else f"not asked: {read(path).strip()[-300:]}")
    try:
        if status == "ahead":
            raise Stop(f"the commit is not on main yet: push main with the tag, "
                       f"git push --atomic origin main {tag}")
        if status == "diverged":
            raise Stop("the commit is not on main, whose history went another way (a "
                       "squash-merged pull request does that): tag the commit that main "
                       "holds, and push that tag")
        if status not in ("behind", "identical"):
            raise Stop(f"where the commit stands against main could not be told ({status}): "
                       "run the job again")
    except Stop as e:
        if not warn:
            raise
        print(f"::warning::{shown(e)}", file=sys.stderr)
    return {}


def tag_names(tag, sha, code, path):
    named = answered(code, path, f"for the commit of {tag}").get("sha")
    if named != sha:
        raise Stop(f"the tag {tag} now names {named}, not this run's commit {sha}: it was "
                   "moved after the run began, which therefore publishes nothing (the run "
                   "of the tag's last push publishes it)")
    return {}


def leg(folder):
    """One Windows leg's verdict, from MpCmdRun's own words: control.txt on
    the EICAR test file ("blocked" where real-time protection refused the
    file), scan.txt on the release's files, or unscanned.txt, why not."""
    files = {f: read(os.path.join(folder, f)) for f in os.listdir(folder)}
    if "unscanned.txt" in files:
        return "not scanned: " + files["unscanned.txt"].strip()
    control = files.get("control.txt", "")
    if control.strip() != "blocked" and not re.search(r"found [1-9][0-9]* threats", control):
        return "not scanned: Defender did not detect the EICAR test file"
    found = re.search(r"found ([1-9][0-9]*) threats", files.get("scan.txt", ""))
    if found:
        return f"THREATS: {found[1]}"
    if re.search(r"found no threats", files.get("scan.txt", "")):
        return "scanned: no threats"
    return "not scanned: MpCmdRun printed no verdict on the release's files"


def scanned(folder):
    verdicts = {d: leg(os.path.join(folder, d)) for d in sorted(os.listdir(folder))}
    for d, v in verdicts.items():
        print(f"{shown(d)}: {shown(v)}", file=sys.stderr)
    threats = [d for d, v in verdicts.items() if v.startswith("THREATS")]
    if threats:
        raise Stop("Microsoft Defender found threats in the release's files on "
                   + ", ".join(threats) + ": nothing is published")
    if "scanned: no threats" not in verdicts.values():
        raise Stop("no Windows leg could scan the release's files (each says why above): run "
                   "the whole run again (Re-run all jobs); re-running the failed jobs alone "
                   "would read these verdicts again")
    return {}


def version(tag):
    m = re.fullmatch(r"v([0-9]+)\.([0-9]+)\.([0-9]+)", tag or "")
    return m and tuple(map(int, m.groups()))


def latest(tag, code, path):
    others = [version(r.get("tag_name")) for r in releases(code, path)
              if not r.get("draft") and not r.get("prerelease")]
    mine = version(tag)
    return {"latest": "true" if mine and all(mine > o for o in others if o) else "false"}


def attest(code, path):
    if answered(code, path, "for the repository").get("visibility") == "public":
        return {"attest": "yes"}
    print("::warning::build provenance attestations need a public repository (or GitHub "
          "Enterprise Cloud): this release gets none", file=sys.stderr)
    return {"attest": "no"}


def assets(built, read_back):
    def sums(folder):
        digests = {}
        for f in sorted(os.listdir(folder)):
            with open(os.path.join(folder, f), "rb") as data:
                digests[f] = hashlib.sha256(data.read()).hexdigest()
        return digests
    mine, theirs = sums(built), sums(read_back)
    if mine != theirs:
        raise Stop("the release's files as GitHub gives them back are not the build's: "
                   + ", ".join(f"{f} (built {mine.get(f, 'none')}, read back "
                               f"{theirs.get(f, 'none')})" for f in sorted(set(mine) | set(theirs))
                               if mine.get(f) != theirs.get(f)))
    for f, digest in mine.items():
        print(f"{shown(f)}: read back with the build's SHA-256 {digest}", file=sys.stderr)
    return {}


def deleted(what, code, path):
    """Done where gh deleted it, or where GitHub says it is not there; a
    stop, with gh's words, otherwise (a draft or a tag left behind)."""
    said = read(path).strip()
    if code != "0" and not re.search(r"not found|HTTP 404|Reference does not exist", said):
        raise Stop(f"{what} could not be deleted (gh exit {code}: {said[-300:]}): delete it "
                   "by hand (gh release delete NAME --yes; gh api -X DELETE "
                   "repos/OWNER/REPO/git/refs/tags/NAME)")
    print(f"{shown(what)}: " + ("deleted" if code == "0" else "not there"), file=sys.stderr)
    return {}


DECISIONS = {"deleted": (deleted, (3,)), "release": (release, (3,)), "on-main": (on_main, (2, 3)),
             "tag-names": (tag_names, (4,)), "scanned": (scanned, (1,)),
             "latest": (latest, (3,)), "attest": (attest, (2,)), "assets": (assets, (2,))}


def main(argv):
    decide, counts = DECISIONS.get(argv[0] if argv else None, (None, ()))
    if decide is None or len(argv) - 1 not in counts:
        print(USAGE, file=sys.stderr)
        return 2
    try:
        for name, value in decide(*argv[1:]).items():
            print(f"{name}={value}")
    except Stop as e:
        print(f"::error::{shown(e)}", file=sys.stderr)
        return 1
    return 0
