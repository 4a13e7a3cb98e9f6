# The release zip: its five files in one folder, written by Python's
# zipfile with every field but the names, sizes, CRCs and offsets fixed
# (the source date, deflate at level 9, the archive attribute), so that one
# build root gives one zip, byte for byte. A zip from anyone is read with
# zipfile too, and only for its record: whatever its form, the verdict on
# it is the equality of its bytes with the rebuild's.

import hashlib
import io
import os
import re
import stat
import time
import zipfile
import zlib

from .buildinfo import parse_buildinfo
from .outcome import Failed, Usage

PROGRAM_FILES = ("kinshu.exe", "README.txt", "LICENSE.txt", "BUILDINFO.txt")
FILES = PROGRAM_FILES + ("SHA256SUMS",)
MAX_ENTRY = 4 << 20  # bytes: a release's largest file is a few dozen KiB
MAX_ZIP = len(FILES) * MAX_ENTRY
FOLDER = re.compile(r"kinshu-([0-9]+\.[0-9]+\.[0-9]+)-win32")


def zip_data(folder, files, when):
    """The zip of FILES in FOLDER, its entries dated WHEN (1980 to 2107)."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for f in FILES:
            entry = zipfile.ZipInfo(f"{folder}/{f}", time.gmtime(when)[:6])
            entry.compress_type, entry.create_system, entry.external_attr = zipfile.ZIP_DEFLATED, 0, 0x20
            z.writestr(entry, files[f], compresslevel=9)
    return out.getvalue()


class Release:
    """A release zip, read in memory: its bytes, its folder's name, its five
    files and its BUILDINFO.txt's fields."""

    def __init__(self, data, shown):
        self.data = data
        try:
            with zipfile.ZipFile(io.BytesIO(data)) as z:
                names = z.namelist()
                self.folder = names[0].partition("/")[0] if names else ""
                if not FOLDER.fullmatch(self.folder) or names != [f"{self.folder}/{f}" for f in FILES]:
                    raise Failed(f"{shown} must hold exactly {', '.join(FILES)}, in this order, "
                                 "in one folder kinshu-X.Y.Z-win32")
                if max(e.file_size for e in z.infolist()) > MAX_ENTRY:
                    raise Failed(f"{shown} holds a file larger than a release's can be")
                self.files = {f: z.read(f"{self.folder}/{f}") for f in FILES}
        except (zipfile.BadZipFile, zlib.error, EOFError, NotImplementedError, RuntimeError,
                ValueError) as e:
            raise Failed(f"{shown} is no zip whose files can be read ({e})")
        self.info = parse_buildinfo(self.files["BUILDINFO.txt"])


def read_zip(path):
    """Reads a zip that may come from anyone, without extracting it. A path
    that is no regular file (a FIFO, a device) is refused at once, without
    waiting on it. Raises Failed, naming PATH."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        with open(fd, "rb") as f:
            if not stat.S_ISREG(os.fstat(fd).st_mode):
                raise Usage(f"{path} is no regular file: give the zip's own path")
            data = f.read(MAX_ZIP + 1)
    except OSError as e:
        raise Usage(f"{path} cannot be read: {e.strerror}")
    if len(data) > MAX_ZIP:
        raise Failed(f"{path} is larger than a release's zip can be")
    return Release(data, path)


def sums_text(files):
    return "".join(f"{hashlib.sha256(files[f]).hexdigest()}  {f}\n"
                   for f in PROGRAM_FILES)
