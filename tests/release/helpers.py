"""What the release tool's tests share: the tool's package on the path, and
small release zips made here."""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, "tools"))
from release import contents  # noqa: E402  (the path above)

FOLDER, EPOCH = "kinshu-1.0.0-win32", 1796910949


def buildinfo(fields="", root="", page="https://example.org/kinshu"):
    lines = ["kinshu 1.0.0 for 32-bit Windows: how this zip was built", "",
             "Commit:        " + "a" * 40,
             "Source date:   2026-12-10 13:55:49 UTC (SOURCE_DATE_EPOCH=1796910949)",
             "Built on:      Debian 12 (bookworm)", "Project page:  " + page] + [fields] * bool(fields)
    return ("\r\n".join(lines + ["", *root, "closing text"]) + "\r\n").encode()


def files(exe=b"MZ exe", readme=b"read me", info=None):
    f = {"kinshu.exe": exe, "README.txt": readme, "LICENSE.txt": b"MIT",
         "BUILDINFO.txt": info or buildinfo()}
    return dict(f, SHA256SUMS=contents.sums_text(f).encode())


def release(**given):
    return contents.Release(contents.zip_data(FOLDER, files(**given), EPOCH), "test.zip")
