"""The publish job's decisions on answers recorded from GitHub and from
MpCmdRun (answers/): tools/publish as the workflow runs it."""
import os
import shutil
import subprocess
import tempfile
import unittest

from helpers import ROOT

ANSWERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "answers")
SHA = "c" * 40


class Publish(unittest.TestCase):
    def decide(self, *args, code=0, said=""):
        r = subprocess.run([os.path.join(ROOT, "tools", "publish"), *args],
                           capture_output=True, text=True)
        self.assertEqual((code, True), (r.returncode, said in r.stdout + r.stderr), r.stderr)
        return r.stdout

    def test_each_decision_on_recorded_answers(self):
        with tempfile.TemporaryDirectory() as d:
            def answer(name, text):
                with open(os.path.join(d, name), "w") as f:
                    f.write(text)
                return os.path.join(d, name)
            releases, error = (os.path.join(ANSWERS, f) for f in ("releases.json", "api-error.txt"))
            self.decide("release", "v1.2.0", "0", releases)
            self.decide("release", "v1.0.0", "0", releases, code=1, said="exists already")
            self.decide("release", "v1.1.0", "0", releases, code=1, said="gh release delete v1.1.0")
            self.decide("release", "v1.2.0", "1", error, code=1, said="Bad credentials (HTTP 401)")
            for status, code, said in (("behind", 0, ""), ("identical", 0, ""),
                                       ("ahead", 1, "git push --atomic origin main v1.2.0"),
                                       ("diverged", 1, "squash-merged")):
                self.decide("on-main", "v1.2.0", "0", answer("s", status + "\n"), code=code, said=said)
            self.decide("tag-names", "v1.2.0", SHA, "0", answer("t", '{"sha": "%s"}' % SHA))
            self.decide("tag-names", "v1.2.0", "d" * 40, "0", answer("t", '{"sha": "%s"}' % SHA),
                        code=1, said="was moved")
            self.assertEqual("latest=true\n", self.decide("latest", "v1.2.0", "0", releases))
            for tag in ("v0.9.0", "rehearsal-7"):
                self.assertEqual("latest=false\n", self.decide("latest", tag, "0", releases))
            for visibility, attest in (("public", "yes"), ("private", "no")):
                self.assertEqual(f"attest={attest}\n", self.decide(
                    "attest", "0", answer("r", '{"visibility": "%s"}' % visibility)))
            for legs, code, said in ((("clean", "unscanned"), 0, "clean: scanned: no threats"),
                                     (("clean", "threat"), 1, "found threats in the release's files on threat"),
                                     (("silent", "no-verdict", "unscanned"), 1, "Re-run all jobs")):
                shutil.rmtree(os.path.join(d, "legs"), ignore_errors=True)
                for leg in legs:
                    shutil.copytree(os.path.join(ANSWERS, "defender", leg), os.path.join(d, "legs", leg))
                self.decide("scanned", os.path.join(d, "legs"), code=code, said=said)
            for folder, files in (("built", (releases, error)), ("back", (releases,))):
                os.makedirs(os.path.join(d, folder))
                for f in files:
                    shutil.copy(f, os.path.join(d, folder))
            self.decide("assets", *(os.path.join(d, f) for f in ("back", "back")))
            self.decide("assets", *(os.path.join(d, f) for f in ("built", "back")), code=1,
                        said="api-error.txt (built")


if __name__ == "__main__":
    unittest.main()
