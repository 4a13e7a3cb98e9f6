# BUILDINFO.txt, the zip's record of how it was built: each field's one
# form, the text that tools/dist writes, and the reading of a stranger's.

import re
import time

from .lock import ENTRY
from .outcome import Failed
from .snapshot import TIMESTAMP

URL = re.compile(r"https://[A-Za-z0-9.-]+(:[0-9]{1,5})?(/[A-Za-z0-9._~-]+)*")
DATE_TIME = r"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"
HEX40 = r"[0-9a-f]{40}"
HEX64 = r"[0-9a-f]{64}"
UNCOMMITTED = ", with changes that are not committed"
NO_GIT = "none (not a git checkout)"
TEXT = r"[^\x00-\x1f\x7f]{1,400}"  # a printable line
FIELDS = {
    "Commit": re.compile(rf"({HEX40}|{re.escape(NO_GIT)})({re.escape(UNCOMMITTED)})?"),
    "Source date": re.compile(
        rf"({DATE_TIME}) UTC \(SOURCE_DATE_EPOCH=([0-9]{{1,11}})\)"),
    "Built on": re.compile(r"Debian [0-9]{1,3} \([a-z]{1,20}\)"),
    "Snapshot": re.compile(TIMESTAMP),
    "Project page": URL,
    "Signed": re.compile(r"yes|no"),
    "Unsigned exe": re.compile(rf"SHA-256 {HEX64}"),
    "Signer": re.compile(TEXT),
    "Certificate": re.compile(rf"SHA-256 {HEX64}"),
    "Signing time": re.compile(rf"{DATE_TIME} UTC|none"),
    "Timestamp": re.compile(TEXT),
}
SIGNATURE_FIELDS = ("Unsigned exe", "Signer", "Certificate", "Signing time", "Timestamp")
ROOT_PACKAGE = re.compile("  " + ENTRY)
ROOT_HEADING = ("Every package of the build root, with its .deb's SHA-256, as Debian's snapshot "
                "archive keeps them (tools/dist --restore makes a root of exactly these):")
# A build root has a few hundred packages: the bound keeps a stranger's
# record from taking long to read.
MAX_ROOT = 2000
HEADING = re.compile(r"kinshu ([0-9]+\.[0-9]+\.[0-9]+) for 32-bit Windows: how this zip was built")


def parse_buildinfo(data):
    """BUILDINFO.txt's fields and its build root's packages, each line in
    its one form (CRLF line ends, printable UTF-8). Raises Failed, naming
    the line or the field that is not."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        raise Failed("BUILDINFO.txt is not UTF-8 text")
    if not text.endswith("\r\n") or "\r\n" not in text or re.search(
            r"[\x00-\x09\x0b\x0c\x0e-\x1f\x7f]|\r(?!\n)|(?<!\r)\n", text):
        raise Failed("BUILDINFO.txt must be printable lines ending in CRLF")
    lines = text[:-2].split("\r\n")
    heading = HEADING.fullmatch(lines[0])
    if not heading or lines[1:2] != [""]:
        raise Failed(f"BUILDINFO.txt's first line is not its heading: {lines[0][:100]!r}")
    info = {"version": heading[1], "root": []}
    at = 2
    while at < len(lines) and lines[at] != "":
        name, sep, value = lines[at].partition(":")
        value = value.lstrip(" ")
        if not sep or name not in FIELDS or name in info:
            raise Failed(f"BUILDINFO.txt has a line that is no field: {lines[at][:100]!r}")
        if not FIELDS[name].fullmatch(value):
            raise Failed(f"BUILDINFO.txt's field {name!r} is not in its form: {value[:100]!r}")
        info[name] = value
        at += 1
    for name in ("Commit", "Source date", "Built on"):
        if name not in info:
            raise Failed(f"BUILDINFO.txt has no field {name!r}")
    start = at + 2 if lines[at + 1:at + 2] == [ROOT_HEADING] else len(lines)
    seen = set()
    for line in lines[start:]:  # one pass, whatever the record holds
        if line == "":
            break
        m = ROOT_PACKAGE.fullmatch(line)
        if not m or m.groups()[:2] in seen or len(seen) == MAX_ROOT:
            raise Failed("BUILDINFO.txt has a line that is not a package of the build root, its "
                         f"version and its SHA-256, once ({MAX_ROOT} at most): {line[:100]!r}")
        seen.add(m.groups()[:2])
        info["root"].append(m.groups())
    if bool(info["root"]) != ("Snapshot" in info):
        raise Failed("BUILDINFO.txt must name a snapshot and the build root's packages "
                     "together, or neither")
    return info


def buildinfo_text(version, commit, when, machine, url, signature, name):
    """BUILDINFO.txt: how the zip was built, and how to build it again.
    MACHINE: "Built on", and "Snapshot" and "root" (or None)."""
    date = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(when))
    lines = [f"kinshu {version} for 32-bit Windows: how this zip was built", "",
             f"Commit:        {commit}",
             f"Source date:   {date} UTC (SOURCE_DATE_EPOCH={when})",
             f"{'Built on:':<15}{machine['Built on']}"]
    if machine["Snapshot"]:
        lines.append(f"Snapshot:      {machine['Snapshot']}")
    if url:
        lines.append(f"Project page:  {url}")
    lines.append(f"Signed:        {'yes' if signature else 'no'}")
    lines += [f"{field + ':':<15}{signature[field]}" for field in SIGNATURE_FIELDS if signature]
    lines.append("")
    if machine["root"]:
        lines += [ROOT_HEADING, *(f"  {n}:{a} {v} {sha}" for n, a, v, sha in machine["root"]), ""]
    if not re.fullmatch(HEX40, commit):
        lines += ["It was built from changes that were never committed, so it cannot",
                  "be built again: it is no release."]
    elif not machine["root"]:
        lines += ["It is a development build, made with the packages of the machine that",
                  "built it: it records no build root, so it cannot be verified."]
    else:
        lines += ["The same commit built in a root of exactly these packages gives the same",
                  "bytes. To build it again and compare it with this zip, in a clone of the",
                  "repository that holds the commit:",
                  f"  tools/dist --verify {name}.zip",
                  "which makes that root with mmdebstrap (as any user), each .deb vouched",
                  "for by Debian's signed indexes; tools/dist --restore makes it alone."]
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")
