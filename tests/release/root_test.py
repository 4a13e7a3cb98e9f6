"""The build root's lock and its checks on tiny packages made here with
dpkg-deb: the cache that takes only locked .debs, the locks and records
refused, a root held against its lock, and a record carried in BUILDINFO.txt."""
import hashlib
import os
import re
import subprocess
import tempfile
import unittest

import helpers  # noqa: F401  (the tool's package on the path)
from release import buildinfo, lock, root
from release.outcome import Failed

ENTRY = lock.Entry("apt", "amd64", "2.6.1", "a" * 64)
MACHINE = {"Built on": "Debian 12 (bookworm)", "Snapshot": "20261210T000000Z", "root": [tuple(ENTRY)]}


def deb(folder, name, version):
    tree = os.path.join(folder, f"{name}-{version}", "DEBIAN")
    os.makedirs(tree)
    with open(os.path.join(tree, "control"), "w") as f:
        f.write(f"Package: {name}\nVersion: {version}\nArchitecture: all\n"
                "Maintainer: t <t@invalid>\nDescription: t\n")
    path = os.path.join(folder, f"{name}_{version}_all.deb")
    subprocess.run(["dpkg-deb", "--build", os.path.dirname(tree), path], check=True,
                   capture_output=True)
    with open(path, "rb") as f:
        return lock.Entry(name, "all", version, hashlib.file_digest(f, "sha256").hexdigest())


class Root(unittest.TestCase):
    def test_only_locked_debs_reach_the_cache_and_by_apts_names(self):
        with tempfile.TemporaryDirectory() as d:
            for sub in ("debs", "cache"):
                os.makedirs(os.path.join(d, sub))
            tool, other = deb(os.path.join(d, "debs"), "tool", "1:2"), deb(os.path.join(d, "debs"), "lib", "3")
            root.cache(os.path.join(d, "debs"), {tool.sha: tool, "0" * 64: other._replace(sha="0" * 64)},
                       os.path.join(d, "cache"))
            self.assertEqual(["tool_1%3a2_all.deb"], os.listdir(os.path.join(d, "cache")))

    def test_a_lock_that_cannot_be_is_refused_in_one_line(self):
        for built_on, stamp in (("Debian 12 (bookworm)", "99991231T000000Z"),
                                ("Debian 12 (bookworm)", "20200101T000000Z"),
                                ("Debian 12 (nosuch)", "20261210T000000Z")):
            with self.assertRaisesRegex(Failed, "no time|cannot be right"):
                lock.Lock(built_on, stamp, [ENTRY]).check()
        with self.assertRaisesRegex(Failed, "names no package of an architecture"):
            _ = lock.Lock("Debian 12 (bookworm)", "20261210T000000Z", [ENTRY._replace(arch="all")]).arch
        with tempfile.TemporaryDirectory() as d:
            good = lock.Lock("Debian 12 (bookworm)", "20261210T000000Z", [ENTRY])
            for text, ok in ((good.text(), True), (good.text().replace("2.6.1", "2.6.1 x"), False),
                             (good.text().replace("Snapshot", "Snap"), False)):
                with open(os.path.join(d, "lock"), "w") as f:
                    f.write(text)
                if ok:
                    self.assertEqual(good, lock.read(os.path.join(d, "lock")))
                else:
                    self.assertRaisesRegex(Failed, "is not a lock", lock.read, os.path.join(d, "lock"))
        line = lambda i: f"  p{i}:amd64 1 {'0' * 64}".encode()
        lines = [l for l in buildinfo.buildinfo_text("1.0.0", "c" * 40, 1796910949, MACHINE, None, None, "z").split(b"\r\n")
                 if not re.match(rb"  apt:", l)]
        at = lines.index(buildinfo.ROOT_HEADING.encode()) + 1
        many = b"\r\n".join(lines[:at] + [line(i) for i in range(buildinfo.MAX_ROOT + 1)] + lines[at:])
        with self.assertRaisesRegex(Failed, "2000 at most"):
            buildinfo.parse_buildinfo(many)

    def test_a_zips_record_is_the_lock_its_root_was_made_from(self):
        info = buildinfo.parse_buildinfo(
            buildinfo.buildinfo_text("1.0.0", "c" * 40, 1796910949, MACHINE, None, None, "z"))
        self.assertEqual(lock.Lock("Debian 12 (bookworm)", "20261210T000000Z", [ENTRY]), lock.from_record(info))

    def test_a_root_is_held_against_the_lock_by_version_and_sha256(self):
        locked = lock.Lock("Debian 12 (bookworm)", "20261210T000000Z",
                           [lock.Entry("b", "all", "2", "1" * 64), lock.Entry("a", "amd64", "1", "0" * 64)])
        self.assertEqual([f"a:amd64 1 {'0' * 64}", f"b:all 2 {'1' * 64}"], locked.lines())
        self.assertEqual([f"b:all: the lock 2 {'1' * 64}, the root 2 {'2' * 64}",
                          f"c:amd64: the lock (none), the root 1 {'0' * 64}"],
                         root.differences(locked.lines(), [f"a:amd64 1 {'0' * 64}", f"b:all 2 {'2' * 64}",
                                                           f"c:amd64 1 {'0' * 64}"]))


if __name__ == "__main__":
    unittest.main()
