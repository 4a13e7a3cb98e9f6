"""The restore's plan on tiny packages made here with dpkg-deb, a root held
against the record, and a record of the build root carried into a rebuild's."""
import os
import re
import subprocess
import tempfile
import unittest

import helpers  # noqa: F401  (the tool's package on the path)
from release import buildinfo, buildroot, restore
from release.outcome import CannotCompare


def deb(folder, name, version):
    tree = os.path.join(folder, f"{name}-{version}", "DEBIAN")
    os.makedirs(tree)
    with open(os.path.join(tree, "control"), "w") as f:
        f.write(f"Package: {name}\nVersion: {version}\nArchitecture: all\n"
                "Maintainer: t <t@invalid>\nDescription: t\n")
    path = os.path.join(folder, f"{name}_{version}_all.deb")
    subprocess.run(["dpkg-deb", "--build", os.path.dirname(tree), path], check=True,
                   capture_output=True)
    return restore.Entry(name, "all", version, restore.sha256(path)), path


class Plan(unittest.TestCase):
    def test_the_recorded_versions_and_nothing_else(self):
        with tempfile.TemporaryDirectory() as d:
            deb(d, "tool", "1.0")
            (tool, tool_path), (lib, lib_path) = deb(d, "tool", "2.0"), deb(d, "lib", "1:3")
            gone = restore.Entry("gone", "all", "1", "0" * 64)
            self.assertEqual(({tool: tool_path, lib: lib_path}, [gone]),
                             restore.plan([tool, gone, lib], d))
            with self.assertRaisesRegex(CannotCompare, re.escape(tool_path) + ".*SHA-256 .*damaged"):
                restore.plan([tool._replace(sha="1" * 64)], d)

    def test_the_build_root_is_what_the_build_needs_of_one_architecture(self):
        p = lambda priority="optional", depends=", ", provides="": dict(
            version="1", essential="no", priority=priority, depends=depends, provides=provides)
        packages = {("libc6", "amd64"): p("required"), ("libc6", "i386"): p("required"),
                    ("cc", "amd64"): p(depends=", gone | awk (>= 1), libc6:any"),
                    ("mawk", "amd64"): p(provides="awk"), ("wine", "i386"): p()}
        self.assertEqual([("cc", "amd64"), ("libc6", "amd64"), ("mawk", "amd64")],
                         buildroot.closure(packages, ["cc"], "amd64"))

    def test_a_root_is_held_against_the_record(self):
        record = [restore.Entry("a", "amd64", "1", "0" * 64), restore.Entry("b", "all", "2", "0" * 64)]
        root = {("a", "amd64"): {"version": "1"}, ("b", "all"): {"version": "3"},
                ("c", "amd64"): {"version": "1"}}
        self.assertEqual(["b:all: the record 2, the root 3", "c:amd64: the record (none), the root 1"],
                         restore.differences(record, root))

    def test_a_rebuild_takes_the_zips_snapshot_and_root(self):
        machine = {"Built on": "Debian 12 (bookworm)", "Snapshot": "20261210T000000Z",
                   "packages": [("cmake", "3.25.1-1")], "root": [("apt", "amd64", "2.6.1", "a" * 64)]}
        text = lambda m: buildinfo.buildinfo_text("1.0.0", "c" * 40, 1796910949, m, None, None, "z")
        release, rebuild = text(machine), text(dict(machine, Snapshot=None, root=None))
        info = buildinfo.parse_buildinfo(release)
        self.assertEqual([("apt", "amd64", "2.6.1", "a" * 64)], info["root"])
        self.assertEqual(release, buildinfo.with_machine(rebuild, info))
        self.assertEqual(rebuild, buildinfo.with_machine(release, buildinfo.parse_buildinfo(rebuild)))


if __name__ == "__main__":
    unittest.main()
