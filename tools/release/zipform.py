# The release zip's one form, which write_zip makes and parse_zip alone
# accepts: the five files in FILES's order in one folder, each a local header
# without an extra field and its deflated data, then one central directory in
# the same order and its end record, without a comment. Every field is fixed
# but the names, sizes, CRCs and offsets, so that every zip reader (Info-ZIP's
# unzip, libarchive, 7-Zip, Windows) finds the same files in it.

import re
import struct
import time
import zlib

from .outcome import Failed, first_difference

PROGRAM_FILES = ("kinshu.exe", "README.txt", "LICENSE.txt", "BUILDINFO.txt")
FILES = PROGRAM_FILES + ("SHA256SUMS",)
MAX_ENTRY = 4 << 20  # bytes: a release's largest file is a few dozen KiB
MAX_ZIP = len(FILES) * MAX_ENTRY
FOLDER = re.compile(r"kinshu-([0-9]+\.[0-9]+\.[0-9]+)-win32")

LOCAL = struct.Struct("<4s2B4HL2L2H")
CENTRAL = struct.Struct("<4s4B4HL2L5H2L")
END = struct.Struct("<4s4H2LH")
DEFLATED, ZIP_VERSION, ARCHIVE_BIT = 8, 20, 0x20


def dos_time(when):
    """A time as a zip entry's MS-DOS time and date, which hold 1980 to 2107."""
    t = time.gmtime(when)
    if not 1980 <= t.tm_year <= 2107:
        raise Failed(f"the source date {when} is not between 1980 and 2107, which a zip can hold")
    return ((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2),
            ((t.tm_year - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday)


def zip_layout(folder, entries, stamp):
    """The zip's bytes, of ENTRIES (name, CRC, size, deflated data) dated
    STAMP; and where each part starts, for saying where another zip is not
    in this form."""
    local, central, parts = bytearray(), bytearray(), []
    for i, (name, crc, size, data) in enumerate(entries):
        n = f"{folder}/{name}".encode("ascii")
        central += CENTRAL.pack(b"PK\1\2", ZIP_VERSION, 0, ZIP_VERSION, 0, 0, DEFLATED, *stamp,
                                crc, len(data), size, len(n), 0, 0, 0, 0, ARCHIVE_BIT,
                                len(local)) + n
        parts += [(len(local), f"entry {i + 1}'s header"),
                  (len(local) + LOCAL.size + len(n), f"entry {i + 1}'s data")]
        local += LOCAL.pack(b"PK\3\4", ZIP_VERSION, 0, 0, DEFLATED, *stamp, crc, len(data),
                            size, len(n), 0) + n + data
    parts += [(len(local), "the central directory"),
              (len(local) + len(central), "the end record")]
    end = END.pack(b"PK\5\6", 0, 0, len(entries), len(entries), len(central), len(local), 0)
    return bytes(local + central + end), parts


def zip_data(folder, files, when):
    """The zip of FILES, deflated as zlib's level 9 makes it, dated WHEN."""
    entries = []
    for f in FILES:
        deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
        entries.append((f, zlib.crc32(files[f]), len(files[f]),
                        deflate.compress(files[f]) + deflate.flush()))
    return zip_layout(folder, entries, dos_time(when))[0]


def write_zip(path, folder, files, when):
    with open(path, "wb") as f:
        f.write(zip_data(folder, files, when))


def parse_zip(data, shown):
    """The folder, the five files and the entries' date of a zip in the one
    form of zip_layout, and in no other: its entries are read one after the
    other from its first byte, the zip of what they hold is laid out again,
    and it must be the very bytes given. Raises Failed, saying where SHOWN
    is not in that form."""
    entries, at, folder, stamp = [], 0, None, None
    try:
        for i, f in enumerate(FILES):
            if data[at:at + 4] != b"PK\3\4":
                raise Failed(f"{shown} is not in the form that tools/dist writes: "
                             f"entry {i + 1} does not start at byte {at}")
            *_, t, d, crc, packed, size, name_length, extra = LOCAL.unpack_from(data, at)
            name = data[at + LOCAL.size:at + LOCAL.size + name_length]
            if folder is None:
                folder = name.partition(b"/")[0].decode("ascii", "replace")
                if not FOLDER.fullmatch(folder):
                    raise Failed(f"{shown} does not hold one folder kinshu-X.Y.Z-win32: its "
                                 f"first entry is {name[:80]!r}")
            if name != f"{folder}/{f}".encode("ascii"):
                raise Failed(f"{shown} must hold exactly {', '.join(FILES)} in this order in "
                             f"its folder: entry {i + 1} is {name[:80]!r}")
            if max(packed, size) > MAX_ENTRY:
                raise Failed(f"{shown} is not in the form that tools/dist writes: entry "
                             f"{i + 1} gives sizes that no release's file has (a zip64 "
                             "marker, or more than 4 MiB)")
            start = at + LOCAL.size + name_length + extra
            entries.append((f, crc, size, data[start:start + packed]))
            stamp = stamp or (t, d)
            at = start + packed
    except struct.error:
        raise Failed(f"{shown} ends within an entry: it is not a whole zip")
    canonical, parts = zip_layout(folder, entries, stamp)
    if canonical != data:
        at = first_difference(canonical, data)
        where = ("after its end record" if at >= len(canonical) else
                 next(what for start, what in reversed(parts) if start <= at))
        raise Failed(f"{shown} is not in the form that tools/dist writes (one directory, no "
                     "extra field, data descriptor, zip64 record or comment, one date, "
                     f"nothing before or after): it differs at byte {at}, in {where}")
    files = {}
    for f, crc, size, packed in entries:
        inflate = zlib.decompressobj(-15)
        try:
            files[f] = inflate.decompress(packed, MAX_ENTRY + 1)
        except zlib.error as e:
            raise Failed(f"{shown}: {f} cannot be decompressed: {e}")
        if not inflate.eof or inflate.unused_data or inflate.unconsumed_tail or len(
                files[f]) != size or zlib.crc32(files[f]) != crc:
            raise Failed(f"{shown}: {f} is not the {size} bytes with the CRC that its "
                         "headers give")
    return folder, files, stamp
