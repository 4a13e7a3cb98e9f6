"""The verdicts on a zip beside its rebuild, file by file and byte for byte,
and what makes a zip's commit this clone's release, on a repository made here."""
import io
import os
import subprocess
import tempfile
import time
import unittest
import zipfile

from helpers import EPOCH, FOLDER, buildinfo, files, release
from release import contents, provenance, source, verdicts
from release.outcome import CannotCompare, Failed, NotTheRelease, shown


class Verdicts(unittest.TestCase):
    def verdict(self, theirs, code, *said):
        got, lines, verdict = verdicts.compare(theirs, release())
        text = "\n".join(lines + verdict)
        self.assertEqual(code, got, text)
        for s in said:
            self.assertRegex(text, s)

    def test_one_comparison_names_what_differs(self):
        self.verdict(release(), 0, "VERIFIED: .* every byte", "BUILDINFO.txt: +the rebuild's bytes")
        self.verdict(release(exe=b"MZ other"), 1, "kinshu.exe: +DIFFERS", "README.txt: +the rebuild's bytes",
                     "FAILED: .*: kinshu.exe, SHA256SUMS differ$")
        self.verdict(release(info=buildinfo(page="https://example.org/other")), 1,
                     "BUILDINFO.txt differs in Project page")
        with self.assertRaisesRegex(Failed, "the tag v0.0.0 is not v"):
            source.release_notes("v0.0.0")  # the release workflow's tag of another version
        self.assertEqual({"github.com/o/k"}, {provenance.address(u) for u in (
            "git@github.com:O/k.git", "https://github.com/o/k/", "ssh://git@github.com:22/o/k.git",
            "https://x-access-token:ghp_x@www.GitHub.com/o/k.git", "git://github.com/o/k", "http://github.com/o/k")})
        self.assertEqual("https://github.com/o/k", provenance.without_credentials("https://u:ghp_x@github.com/o/k"))
        self.assertEqual("x\\r\\x1b[2K\\u202e\\n", shown("x\r\x1b[2K\u202e\n"))

    def test_every_byte_decides(self):
        stored = io.BytesIO()  # the same files, stored, as zipfile writes them by default
        with zipfile.ZipFile(stored, "w") as z:
            for f, data in files().items():
                z.writestr(zipfile.ZipInfo(f"{FOLDER}/{f}", time.gmtime(EPOCH)[:6]), data)
        later = buildinfo().replace(b":49 UTC (SOURCE_DATE_EPOCH=1796910949",
                                    b":51 UTC (SOURCE_DATE_EPOCH=1796910951")
        sums = dict(files(), SHA256SUMS=files()["SHA256SUMS"].replace(b"  ", b" *"))
        for shape, data, said in (
                ("stored", stored.getvalue(), "its own bytes"),
                ("a comment", release().data[:-2] + b"\1\0x", "its own bytes"),
                ("SHA256SUMS marked binary", contents.zip_data(FOLDER, sums, EPOCH), "SHA256SUMS differs"),
                ("another source date", contents.zip_data(FOLDER, files(info=later), 1796910951),
                 "differs in Source date")):
            self.verdict(contents.Release(data, shape), 1, said)


class Provenance(unittest.TestCase):
    def test_only_the_tag_on_origins_main_with_its_version_is_built(self):
        work = self.enterContext(tempfile.TemporaryDirectory())
        git = lambda where, *a: subprocess.run(["git", "-C", os.path.join(work, where), "-c", "user.name=t", "-c",
                                                "user.email=t@t", *a], check=True, capture_output=True, text=True).stdout.strip()
        def commit(where, version):
            with open(os.path.join(work, where, "CMakeLists.txt"), "w") as f:
                f.write(f"project(kinshu VERSION {version} LANGUAGES CXX)\n")
            git(where, "add", "."), git(where, "commit", "-q", "--allow-empty", "-m", version)
            return git(where, "rev-parse", "HEAD")
        git(".", "init", "-q", "-b", "main", "origin")
        early, ours = commit("origin", "1.0.0"), commit("origin", "1.0.0")
        git("origin", "tag", "-a", "-m", "1.0.0", "v1.0.0"), git("origin", "tag", "v1.0.2")
        git(".", "clone", "-q", "origin", "fork"), git(".", "clone", "-q", "origin", "clone")
        forked = commit("fork", "1.0.1")
        git("fork", "tag", "v1.0.1")
        git("clone", "fetch", "-q", "../fork", "refs/tags/*:refs/tags/*", "+main:refs/remotes/origin/pr/1")
        git(".", "clone", "-q", "--branch", "v1.0.0", "--single-branch", "origin", "single")
        check = lambda commit, version, where="clone", page=None: provenance.check_release(
            {"Commit": commit, "version": version, "Project page": page}, os.path.join(work, where))
        self.assertRegex(check(ours, "1.0.0")[0], "this commit, on origin's main")
        for args, error, said in (((forked, "1.0.1"), NotTheRelease, "not on origin's main.*origin's pr/1"),
                                  ((forked, "1.0.0"), NotTheRelease, f"names commit {ours}, not.*pull request"),
                                  ((early, "1.0.0"), NotTheRelease, f"names commit {ours}"),
                                  ((ours, "1.0.2"), NotTheRelease, "is version 1.0.0 in its project"),
                                  ((ours, "1.0.0", "clone", "https://example.org/k"), NotTheRelease, "sends its users"),
                                  (("b" * 40, "9.9.9"), CannotCompare, "git fetch --tags"),
                                  ((ours, "1.0.0", "single"), CannotCompare, "clone the whole repository")):
            with self.assertRaisesRegex(error, said, msg=args):
                check(*args)
        git("clone", "replace", ours, forked)  # the fork's project() says 1.0.1: git must not read it
        self.assertRegex(check(ours, "1.0.0")[0], "this commit, on origin's main")
        git("clone", "symbolic-ref", "refs/remotes/origin/main", "refs/remotes/origin/pr/1")
        with self.assertRaisesRegex(NotTheRelease, "symbolic ref, to refs/remotes/origin/pr/1"):
            check(forked, "1.0.1")


if __name__ == "__main__":
    unittest.main()
