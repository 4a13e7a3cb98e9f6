"""The verdicts on a zip beside its rebuild, file by file, and what makes a
zip this clone's release."""
import unittest

from helpers import PACKAGES, buildinfo, release
from release import source, verdicts, verify
from release.outcome import Failed


class Verdicts(unittest.TestCase):
    def verdict(self, theirs, code, *said):
        got, lines, verdict = verdicts.compare(theirs, release())
        text = "\n".join(lines + verdict)
        self.assertEqual(code, got, text)
        for s in said:
            self.assertRegex(text, s)

    def test_each_file_decides(self):
        other = lambda **p: buildinfo(packages=dict(PACKAGES, **p))
        self.verdict(release(), 0, "VERIFIED", "BUILDINFO.txt: the rebuild's bytes")
        self.verdict(release(info=other(zlib1g="1:1.2.13.dfsg-1+deb12u1")), 0,
                     "VERIFIED", "(?s)record of the machine.*zlib1g: the zip 1:1.2.13.dfsg-1\\+")
        self.verdict(release(exe=b"MZ other", info=other(cmake="3.31.6-2")), 3,
                     "kinshu.exe: +DIFFERS", "README.txt: +the rebuild's bytes",
                     "cmake: the zip 3.31.6-2, the rebuild 3.25.1-1",
                     "nothing was verified.*: cmake \\(the zip 3.31.6-2, here 3.25.1-1\\)")
        self.verdict(release(exe=b"MZ other", info=other(osslsigncode="2.5-4")), 1,
                     "DIFFERS from the rebuild's in the packages that decide kinshu.exe")
        self.verdict(release(exe=b"MZ other"), 1, "FAILED: kinshu.exe differs, though")
        self.verdict(release(exe=b"MZ other", info=other(zlib1g="2")), 1, "FAILED")
        self.verdict(release(readme=b"changed", info=other(cmake="3.31.6-2")), 1,
                     "README.txt: +DIFFERS", "FAILED")
        self.verdict(release(info=buildinfo(page="https://example.org/other")), 1,
                     "DIFFERS from the rebuild's in Project page")
        with self.assertRaisesRegex(Failed, "the tag v0.0.0 is not v"):
            source.release_notes("v0.0.0")  # the release workflow's tag of another version
        self.assertEqual({"https://github.com/o/k"}, {verify.github_address(u) for u in (
            "git@github.com:O/k.git", "https://github.com/o/k/", "ssh://git@github.com/o/k.git")})


if __name__ == "__main__":
    unittest.main()
