"""The publish job's decisions on answers recorded from GitHub and from
MpCmdRun (answers/): tools/publish as the workflow runs it."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

from helpers import ROOT

ANSWERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "answers")
# A Windows leg's record: MpCmdRun's words on the EICAR control, then on the files.
LEGS = {"clean": ("threat", "clean"), "threat": ("threat", "threat"),
        "silent": ("clean", "clean"), "failed": ("threat", "failed")}


class Publish(unittest.TestCase):
    def test_each_decision_on_recorded_answers(self):
        with tempfile.TemporaryDirectory() as d:
            def put(path, text=None, recorded=None):
                path = os.path.join(d, path)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                pathlib.Path(path).write_text(text) if text else shutil.copy(recorded, path)
                return path

            def legs(name, *names):
                for leg in names:
                    for f, said in zip(("control.txt", "scan.txt"), LEGS[leg]):
                        put(f"{name}/{leg}/{f}", recorded=f"{ANSWERS}/mpcmdrun/{said}.txt")
                return os.path.join(d, name)
            releases, error = (os.path.join(ANSWERS, f) for f in ("releases.json", "api-error.txt"))
            tag = put("tag.json", '{"sha": "%s"}' % ("c" * 40))
            built, back = (os.path.dirname(put(f, "the zip")) for f in ("built/zip", "back/zip"))
            put("built/zip.sha256", "its sum")
            for args, code, said in (
                    (("release", "v1.2.0", "0", releases), 0, ""),
                    (("release", "v1.0.0", "0", releases), 1, "exists already"),
                    (("release", "v1.1.0", "0", releases), 1, "gh release delete v1.1.0"),
                    (("release", "v1.2.0", "1", error), 1, "Bad credentials"),
                    (("release", "v1.1.0", "0", put("p", '[[{"tag_name": "v1"}], [{"tag_name": '
                                                    '"v1.1.0", "draft": true}]]')), 1, "delete v1.1.0"),
                    (("release", "v1.2.0", "0", put("n", "A new gh is out\n[]")), 1, "not JSON"),
                    (("deleted", "the draft", "1", put("5", "release not found\n")), 0, "not there"),
                    (("deleted", "the draft", "1", put("6", "HTTP 502")), 1, "delete it by hand"),
                    (("on-main", "v1.2.0", "0", put("1", "behind\n")), 0, ""),
                    (("on-main", "v1.2.0", "0", put("2", "ahead\n")), 1, "push --atomic origin main v1.2.0"),
                    (("on-main", "v1.2.0", "0", put("3", "diverged\n")), 1, "squash-merged"),
                    (("tag-names", "v1.2.0", "c" * 40, "0", tag), 0, ""),
                    (("tag-names", "v1.2.0", "d" * 40, "0", tag), 1, "was moved"),
                    (("latest", "v1.2.0", "0", releases), 0, "latest=true"),
                    (("latest", "v0.9.0", "0", releases), 0, "latest=false"),
                    (("attest", "0", put("4", '{"visibility": "private"}')), 0, "attest=no"),
                    (("scanned", legs("a", "clean", "failed")), 0, "failed: not scanned"),
                    (("scanned", legs("b", "clean", "threat")), 1, "files on threat"),
                    (("scanned", legs("c", "silent", "failed")), 1, "Re-run all jobs"),
                    (("assets", built, back), 1, "zip.sha256 (built"),
                    (("assets", back, back), 0, "")):
                r = subprocess.run([os.path.join(ROOT, "tools", "publish"), *args],
                                   capture_output=True, text=True)
                self.assertEqual((code, True), (r.returncode, said in r.stdout + r.stderr),
                                 f"{args}: {r.stdout}{r.stderr}")


if __name__ == "__main__":
    unittest.main()
