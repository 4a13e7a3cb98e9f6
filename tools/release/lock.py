# The lock: every package of the release's build root, exactly (name,
# architecture, version, the SHA-256 of its .deb), the Debian release it is
# of, and a time at which Debian's snapshot archive keeps them all.
# dist/build-root.lock is the commit's own: the release is built in a root
# of exactly it, BUILDINFO.txt records it, and a verify makes that root
# again from the zip's record. The toolchain moves only by a commit that
# changes the lock; tools/dist --lock makes it anew from a Debian mirror.

import calendar
import collections
import email.utils
import os
import re
import shlex
import tempfile
import time

from .outcome import CannotCompare, Failed, say
from .processes import ROOT, logged
from .snapshot import (INSTALLED, ROOT_OPTIONS, TIMESTAMP, Index, apt_name, check_time, sources,
                       stanzas)

PATH = os.path.join(ROOT, "dist", "build-root.lock")
ENTRY = r"([a-z0-9][a-z0-9+.-]{0,60}):([a-z0-9]{1,20}) ([0-9][A-Za-z0-9.+~:-]{0,60}) ([0-9a-f]{64})"
BUILT_ON = re.compile(r"Debian [0-9]{1,3} \(([a-z]{1,20})\)")
HEAD = """\
# The release's build root, exactly: every package (Debian's Essential
# ones, tools/build-packages and all they pull in) with the SHA-256 of its
# .deb, and a time at which Debian's snapshot archive keeps them all. tools/dist
# builds the release in a root of exactly these; made by tools/dist --lock
# (DEVELOPING: moving the lock), never by hand.
"""
# The Debian releases that a build root may be of, and when each came out:
# no snapshot before that time holds it.
RELEASES = {"Debian 12 (bookworm)": "20230610T000000Z", "Debian 13 (trixie)": "20250809T000000Z"}


class Entry(collections.namedtuple("Entry", "name arch version sha")):
    @property
    def deb(self):
        """The name under which apt keeps the .deb in its cache."""
        return f"{self.name}_{self.version.replace(':', '%3a')}_{self.arch}.deb"


class Lock(collections.namedtuple("Lock", "built_on snapshot entries")):
    """A build root: "Debian N (suite)", the snapshot's time, and Entries."""

    @property
    def suite(self):
        return BUILT_ON.fullmatch(self.built_on)[1]

    @property
    def arch(self):
        arch = next((e.arch for e in self.entries if e.arch != "all"), None)
        if arch is None:
            raise Failed("the build root names no package of an architecture")
        return arch

    def check(self):
        """Failed where the lock cannot be right: an unknown Debian release, a
        snapshot time that has not passed or is before that release."""
        check_time(self.snapshot)
        if self.built_on not in RELEASES or self.snapshot < RELEASES[self.built_on]:
            raise Failed(f"no snapshot of Debian's archive holds {self.built_on} as of "
                         f"{self.snapshot}: the record of its build root cannot be right")
        return self

    def versions(self):
        """"name:arch version", sorted: what dpkg must list as installed."""
        return sorted(f"{e.name}:{e.arch} {e.version}" for e in self.entries)

    def lines(self):
        """"name:arch version SHA-256", sorted: the root is held against these."""
        return sorted(f"{e.name}:{e.arch} {e.version} {e.sha}" for e in self.entries)

    def text(self):
        return (HEAD + f"Built on: {self.built_on}\nSnapshot: {self.snapshot}\n"
                + "".join(line + "\n" for line in self.lines()))


def from_record(info):
    """The lock that a zip's BUILDINFO.txt records."""
    return Lock(info["Built on"], info["Snapshot"], [Entry(*e) for e in info["root"]])


def read(path=PATH):
    """The lock in PATH, each line in its one form."""
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f if not line.startswith("#")]
    fields = dict(re.fullmatch(r"(Built on|Snapshot): (.*)", line).groups()
                  for line in lines[:2] if re.fullmatch(r"(Built on|Snapshot): .*", line))
    entries = [re.fullmatch(ENTRY, line) for line in lines[2:]]
    if (len(fields) != 2 or not BUILT_ON.fullmatch(fields["Built on"])
            or not re.fullmatch(TIMESTAMP, fields["Snapshot"]) or not all(entries)):
        raise Failed(f"{os.path.relpath(path, ROOT)} is not a lock: make it with tools/dist --lock")
    return Lock(fields["Built on"], fields["Snapshot"], [Entry(*m.groups()) for m in entries])


def snapshot_time(dates, given):
    """The lock's snapshot time: GIVEN, or three hours after the newest of
    the mirror's indexes (the snapshot archive imports a state some time
    after the archive publishes it), and not later than now."""
    if given:
        return check_time(given)
    newest = max(calendar.timegm(email.utils.parsedate_tz(d)[:9]) for d in dates)
    return time.strftime("%Y%m%dT%H%M%SZ", time.gmtime(min(newest + 3 * 3600, time.time() - 60)))


def make(mirror, address, keyring, stamp, suite, mode, keep=None):
    """Writes dist/build-root.lock anew: mmdebstrap resolves the build root
    (the Essential packages and tools/build-packages) from MIRROR, whose
    signed indexes give each installed package's SHA-256 (and its .debs go to KEEP, where
    given); where the snapshot archive at ADDRESS answers, its signed
    indexes at the lock's time must list every entry with the same
    SHA-256."""
    with open(os.path.join(ROOT, "tools", "build-packages"), encoding="utf-8") as f:
        wanted = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    old = read() if os.path.exists(PATH) else None
    with tempfile.TemporaryDirectory(prefix="kinshu-lock-") as work:
        with open(os.path.join(work, "sources"), "w") as f:
            f.write(sources(mirror, None, suite, keyring))
        out = shlex.quote(work)
        # This machine's apt-cache reads the root's indexes (mmdebstrap's APT_CONFIG).
        hooks = [f"{INSTALLED} >{out}/installed",
                 f"sed 's/:[a-z0-9]* /=/' <{out}/installed | APT_CONFIG=\"$MMDEBSTRAP_APT_CONFIG\" "
                 f"xargs apt-cache show --no-all-versions >{out}/stanzas",
                 f"grep -h '^Date:' \"$1\"/var/lib/apt/lists/*InRelease >{out}/dates",
                 f". \"$1\"/etc/os-release && echo \"Debian $VERSION_ID ($VERSION_CODENAME)\" >{out}/built_on"]
        hooks += [f"sync-out /var/cache/apt/archives {shlex.quote(keep)}"] if keep else []
        command = ["mmdebstrap", f"--mode={mode}", *ROOT_OPTIONS, "--include=" + ",".join(wanted),
                   *(f"--customize-hook={h}" for h in hooks), suite, "/dev/null",
                   os.path.join(work, "sources")]
        log = os.path.join(ROOT, "build", "lock.log")
        os.makedirs(os.path.dirname(log), exist_ok=True)
        say(f"resolving the build root of Debian {suite} from {mirror} with mmdebstrap (the log: {log})")
        if logged(command, log, None) != 0:
            raise CannotCompare(f"mmdebstrap could not make the root from {mirror}; see {log}")
        said = {}
        for name in ("installed", "stanzas", "dates", "built_on"):
            with open(os.path.join(work, name), encoding="utf-8", errors="replace") as f:
                said[name] = f.read()
    keys = [tuple(re.fullmatch(r"([^:]+):(\S+) (.+)", line).groups())
            for line in said["installed"].splitlines()]
    sums, built_on = stanzas(said["stanzas"]), said["built_on"].strip()
    dates = [line.split(":", 1)[1].strip() for line in said["dates"].splitlines()]
    unsigned = [apt_name(*k) for k in keys if k not in sums]
    if unsigned:
        raise Failed("the mirror's indexes give no SHA-256 for " + ", ".join(unsigned))
    lock = Lock(built_on, snapshot_time(dates, stamp), [Entry(*k, sums[k]) for k in keys])
    check_listed(lock, address, keyring)
    with open(PATH, "w", encoding="utf-8") as f:
        f.write(lock.text())
    moved = len(set(lock.lines()) - set(old.lines())) if old else len(lock.entries)
    say(f"wrote dist/build-root.lock: {len(lock.entries)} packages of Debian {suite}, the snapshot "
        f"{lock.snapshot}; {moved} lines new or moved (git diff says which)")


def check_listed(lock, address, keyring):
    """Says whether the snapshot archive's signed indexes at the lock's time
    list every entry; Failed where they list one otherwise."""
    if not address:
        say("no snapshot archive is known here (--snapshot URL): the lock's time is not checked")
        return
    with tempfile.TemporaryDirectory(prefix="kinshu-lock-") as work:
        try:
            index = Index(work, address, lock.snapshot, lock.suite, lock.arch, keyring,
                          patient=False).read()
        except CannotCompare as e:
            say(f"the lock's time is not checked: {e}"[:300])
            return
        sums = index.sums([e[:3] for e in lock.entries])
    wrong = [apt_name(*e[:3]) for e in lock.entries if sums.get(e[:3]) != e.sha]
    if wrong:
        raise Failed(f"the snapshot archive at {lock.snapshot} does not list "
                     + ", ".join(wrong[:10]) + " with the mirror's SHA-256: give --time a later time")
    say(f"the snapshot archive's signed indexes at {lock.snapshot} list every entry")
