# What a release zip holds, read as a whole: its files in the one form,
# SHA256SUMS over the four others, and BUILDINFO.txt's record, whose source
# date the entries carry.

import hashlib
import os
import re
import stat

from .buildinfo import HEX64, parse_buildinfo
from .outcome import Failed, Usage
from .zipform import MAX_ZIP, PROGRAM_FILES, dos_time, parse_zip


class Release:
    """A release zip, read in memory: its bytes, its folder's name, its five
    files and its BUILDINFO.txt's fields."""

    def __init__(self, data, shown):
        self.data = data
        self.folder, self.files, stamp = parse_zip(data, shown)
        check_sums(self.files)
        self.info = parse_buildinfo(self.files["BUILDINFO.txt"])
        if stamp != dos_time(int(self.info["epoch"])):
            raise Failed(f"{shown}: its entries are not dated with the source date that its "
                         "BUILDINFO.txt gives, as tools/dist dates them")


def read_zip(path):
    """Reads a zip that may come from anyone, without extracting it (see
    parse_zip). A path that is no regular file (a FIFO, a device) is refused
    at once, without waiting on it. Raises Failed, naming PATH."""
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


def check_sums(files):
    """SHA256SUMS names each of the four other files once, with its digest."""
    listed = {}
    for line in files["SHA256SUMS"].decode("ascii", "replace").splitlines():
        m = re.fullmatch(rf"({HEX64}) [ *](\S+)", line)
        if not m or m[2] not in PROGRAM_FILES or m[2] in listed:
            raise Failed(f"SHA256SUMS has a line that is not a digest of one of "
                         f"the files, once: {line[:100]!r}")
        listed[m[2]] = m[1]
    for f in PROGRAM_FILES:
        if f not in listed:
            raise Failed(f"SHA256SUMS does not cover {f}")
        if hashlib.sha256(files[f]).hexdigest() != listed[f]:
            raise Failed(f"{f} does not match the zip's own SHA256SUMS")
