"""The restore's cache of .debs on tiny packages made here with dpkg-deb, the
records it refuses, a root held against the record, and a record of the
build root carried into a rebuild's."""
import hashlib
import os
import re
import subprocess
import tempfile
import unittest

import helpers  # noqa: F401  (the tool's package on the path)
from release import buildinfo, buildroot, restore, snapshot
from release.outcome import Failed

MACHINE = {"Built on": "Debian 12 (bookworm)", "Snapshot": "20261210T000000Z",
           "packages": [("cmake", "3.25.1-1")], "root": [("apt", "amd64", "2.6.1", "a" * 64)]}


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
        return restore.Entry(name, "all", version, hashlib.file_digest(f, "sha256").hexdigest()), path


class Restore(unittest.TestCase):
    def test_only_debs_that_the_signed_index_vouches_for_reach_the_cache(self):
        with tempfile.TemporaryDirectory() as d:
            for sub in ("debs", "cache"):
                os.makedirs(os.path.join(d, sub))
            (tool, _), (lib, _) = deb(os.path.join(d, "debs"), "tool", "1:2"), deb(os.path.join(d, "debs"), "lib", "3")
            restore.cache(os.path.join(d, "debs"), {tool.sha: tool, "0" * 64: lib._replace(sha="0" * 64)},
                          os.path.join(d, "cache"))
            self.assertEqual(["tool_1%3a2_all.deb"], os.listdir(os.path.join(d, "cache")))

    def test_a_record_that_cannot_be_is_refused_in_one_line(self):
        for stamp in ("99991231T000000Z", "20261399T000000Z"):
            with self.assertRaisesRegex(Failed, f"{stamp} is no time"):
                snapshot.check_time(stamp)
        with self.assertRaisesRegex(Failed, "names no package of an architecture"):
            restore.parts({"Built on": "Debian 12 (bookworm)", "root": [("a", "all", "1", "0" * 64)]})
        line = lambda i: f"  p{i}:amd64 1 {'0' * 64}".encode()
        lines = [l for l in buildinfo.buildinfo_text("1.0.0", "c" * 40, 1796910949, MACHINE, None, None, "z").split(b"\r\n")
                 if not re.match(rb"  apt:", l)]
        at = lines.index(buildinfo.ROOT_HEADING.encode()) + 1
        many = b"\r\n".join(lines[:at] + [line(i) for i in range(buildinfo.MAX_ROOT + 1)] + lines[at:])
        with self.assertRaisesRegex(Failed, "2000 at most"):
            buildinfo.parse_buildinfo(many)

    def test_the_build_root_is_what_the_build_needs_of_one_architecture(self):
        p = lambda priority="optional", depends=", ", provides="": dict(
            version="1", essential="no", priority=priority, depends=depends, provides=provides)
        packages = {("libc6", "amd64"): p("required"), ("libc6", "i386"): p("required"),
                    ("cc", "amd64"): p(depends=", gone | awk (>= 1), libc6:any"),
                    ("mawk", "amd64"): p(provides="awk"), ("wine", "i386"): p()}
        self.assertEqual([("cc", "amd64"), ("libc6", "amd64"), ("mawk", "amd64")],
                         buildroot.closure(packages, ["cc"], "amd64"))

    def test_what_apt_fetched_is_counted_by_site(self):
        said = ("Get:1 http://m/debian b/main amd64 a amd64 1 [1,500 kB]\nIgn:2 http://m/debian b x\n"
                "Get:2 http://s:8/a/debian/T b InRelease [999 B]\nGet:3 http://m/d b/main a b 2 [0.6 MB]\n")
        self.assertEqual("http://m: 2 files, 2 MB; http://s:8: 1 files, 0 MB", restore.fetched(said))

    def test_a_root_is_held_against_the_record(self):
        record = restore.record_lines([restore.Entry("b", "all", "2", "0" * 64), restore.Entry("a", "amd64", "1", "0" * 64)])
        self.assertEqual(["a:amd64 1", "b:all 2"], record)
        self.assertEqual(["b:all: the record 2, the root 3", "c:amd64: the record (none), the root 1"],
                         restore.differences(record, ["a:amd64 1", "b:all 3", "c:amd64 1"]))

    def test_a_rebuild_takes_the_zips_snapshot_and_root(self):
        machine = MACHINE
        text = lambda m: buildinfo.buildinfo_text("1.0.0", "c" * 40, 1796910949, m, None, None, "z")
        release, rebuild = text(machine), text(dict(machine, Snapshot=None, root=None))
        info = buildinfo.parse_buildinfo(release)
        self.assertEqual([("apt", "amd64", "2.6.1", "a" * 64)], info["root"])
        self.assertEqual(release, buildinfo.with_machine(rebuild, info))
        self.assertEqual(rebuild, buildinfo.with_machine(release, buildinfo.parse_buildinfo(rebuild)))


if __name__ == "__main__":
    unittest.main()
