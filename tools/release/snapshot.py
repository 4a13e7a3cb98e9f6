# Debian's archives, each of their facts once: the form of a snapshot's
# time, the layout of the snapshot archive and of a mirror
# (dist/snapshot.sources), how apt fetches from them (dist/apt-fetch.conf),
# Debian's keyring, apt's name of one exact package, where apt's sources
# here say the snapshot archive and a mirror are, and an archive's signed
# indexes as apt reads them with a configuration of its own.

import calendar
import glob
import os
import re
import time

from .outcome import CannotCompare, Failed
from .processes import ROOT, run

TIMESTAMP = r"[0-9]{8}T[0-9]{6}Z"
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"
SOURCES = os.path.join(ROOT, "dist", "snapshot.sources")
FETCH = os.path.join(ROOT, "dist", "apt-fetch.conf")
# How mmdebstrap makes a root, the lock's and the build's alike: Debian's
# Essential packages (no apt: mmdebstrap installs the rest with this
# machine's apt), each .deb installed kept (to be hashed), and /usr merged
# by symlinks as debootstrap merges it, not by the usrmerge package, which
# needs perl.
ROOT_OPTIONS = ["--variant=essential", "--skip=essential/unlink",
                "--hook-dir=/usr/share/mmdebstrap/hooks/merged-usr"]
# In mmdebstrap's hooks: what dpkg has installed in the root "$1", a line
# "name:arch version" for each package.
INSTALLED = ("chroot \"$1\" dpkg-query -W -f='${db:Status-Abbrev}${Package}:${Architecture} "
             "${Version}\\n' | sed -n 's/^ii //p'")


def apt_name(name, arch, version):
    """apt's and mmdebstrap's name of one exact package (apt files an
    Architecture: all package under the native architecture)."""
    return f"{name}={version}" if arch == "all" else f"{name}:{arch}={version}"


def check_time(stamp):
    """STAMP, a snapshot's time: one that has passed (a snapshot is the
    archive as it was then); Failed where it names no such time."""
    try:
        if re.fullmatch(TIMESTAMP, stamp) and calendar.timegm(
                time.strptime(stamp, "%Y%m%dT%H%M%SZ")) <= time.time():
            return stamp
    except ValueError:
        pass
    raise Failed(f"the snapshot {stamp} is no time of Debian's snapshot archive: no "
                 "signed index can vouch for its packages")


def sources(address, stamp, suite, keyring):
    """apt's sources (deb822) for the snapshot STAMP of Debian SUITE, or for
    a mirror at ADDRESS where STAMP is None."""
    with open(SOURCES, encoding="utf-8") as f:
        text = "".join(line for line in f if not line.startswith("#"))
    for key, value in (("ARCHIVE", address), ("SNAPSHOT", f"/{stamp}" if stamp else ""),
                       ("SUITE", suite), ("KEYRING", keyring)):
        text = text.replace(f"@{key}@", value)
    return text


def apt_addresses():
    """The snapshot archive (http://HOST/archive) that apt here reads, or
    that its sources name in a comment (the official images name theirs),
    and the Debian mirror that it reads (http://HOST, which holds debian and
    debian-security); None for either that they do not name."""
    layout = rf"([a-z]+://[^\s\]\[\"]+?)/debian(?:-security)?/{TIMESTAMP}\b"
    uris = run(["apt-get", "indextargets", "--no-release-info", "--format", "$(REPO_URI)"],
               capture=True, check=False).stdout.decode("utf-8", "replace")
    config = run(["apt-config", "shell", "LIST", "Dir::Etc::sourcelist/f", "PARTS",
                  "Dir::Etc::sourceparts/d"], capture=True, check=False).stdout.decode()
    paths = dict(re.findall(r"^(LIST|PARTS)='([^']*)'$", config, re.M))
    texts = [uris]
    for path in [paths.get("LIST", "")] + sorted(glob.glob(os.path.join(
            paths.get("PARTS", "/nonexistent"), "*"))):
        if os.path.isfile(path) and path.endswith((".list", ".sources")):
            with open(path, encoding="utf-8", errors="replace") as f:
                texts.append(f.read())
    found = re.search(layout, "\n".join(texts))
    mirror = re.search(r"^([a-z]+://[^\s\]\[\"]+?)/debian/$", uris, re.M)
    return found and found[1], mirror and mirror[1]


class Index:
    """An archive's signed indexes (the snapshot STAMP's, or a mirror's where
    STAMP is None) as apt reads them, with a configuration, lists and cache
    of its own in WORK: each index's signature checked against KEYRING,
    Valid-Until not (a snapshot's have passed). Not PATIENT: tried once
    more at most, where another archive can serve or nothing depends on it."""

    def __init__(self, work, address, stamp, suite, arch, keyring, patient=True):
        for d in ("lists/partial", "cache/archives/partial", "parts"):
            os.makedirs(os.path.join(work, d), exist_ok=True)
        open(os.path.join(work, "status"), "w").close()
        with open(os.path.join(work, "parts", "snapshot.sources"), "w") as f:
            f.write(sources(address, stamp, suite, keyring))
        options = {"Dir::State::Lists": "lists", "Dir::State::status": "status",
                   "Dir::Cache": "cache", "Dir::Etc::SourceList": "none",
                   "Dir::Etc::SourceParts": "parts", "Dir::Etc::PreferencesParts": "parts"}
        self.options = [a for k, v in options.items() for a in ("-o", f"{k}={work}/{v}")]
        self.options += ["-c", FETCH] + [
            a for o in (f"APT::Architecture={arch}", f"APT::Architectures={arch}",
                        "Acquire::Languages=none", "APT::Sandbox::User=root")
            + ("Acquire::Retries=1",) * (not patient) for a in ("-o", o)]
        self.where = f"{address}/debian" + (f"/{stamp}" if stamp else "")
        self.lists = os.path.join(work, "lists")

    def read(self):
        """Fetches the indexes; CannotCompare where they cannot be read."""
        r = run(["apt-get", "-q", *self.options, "update"], capture=True, check=False)
        if r.returncode != 0 or re.search(rb"^(E|W): ", r.stdout, re.M):
            raise CannotCompare(f"{self.where} could not be read, with its signatures checked: "
                                + r.stdout.decode("utf-8", "replace").strip()[-600:])
        return self

    def sums(self, keys):
        """{(name, arch, version): the SHA-256 of its .deb} as these indexes
        give them, for those of KEYS ((name, arch, version)) that they list,
        in one call."""
        out = run(["apt-cache", *self.options, "show", "--no-all-versions",
                   *(apt_name(*k) for k in keys)], capture=True, check=False).stdout
        return stanzas(out.decode("utf-8", "replace"))


def stanzas(text):
    """{(name, arch, version): SHA-256} of apt-cache show's TEXT."""
    sums = {}
    for stanza in text.split("\n\n"):
        f = dict(re.findall(r"^(Package|Architecture|Version|SHA256): (\S+)$", stanza, re.M))
        if len(f) == 4:
            sums[f["Package"], f["Architecture"], f["Version"]] = f["SHA256"]
    return sums
