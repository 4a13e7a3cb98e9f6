"""The release zip's one form on small zips made here: what it refuses to read,
saying why, and what other zip readers find in what it takes."""
import io
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import warnings
import zipfile

from helpers import EPOCH, FOLDER, ROOT, buildinfo, files, release
from release import contents, source, zipform
from release.outcome import Failed


def by_zipfile(names=None, stream=io.BytesIO, **attributes):
    """The release's files as Python's zipfile writes them, in other forms."""
    data, f = stream(), files()
    with warnings.catch_warnings(), zipfile.ZipFile(data, "w") as z:
        warnings.simplefilter("ignore")  # a name twice, on purpose
        for name in names or [f"{FOLDER}/{n}" for n in zipform.FILES]:
            info = zipfile.ZipInfo(name, date_time=(2026, 12, 10, 13, 55, 48))
            info.compress_type, info.external_attr, info.create_system = zipfile.ZIP_DEFLATED, 0x20, 0
            for k, v in attributes.items():
                setattr(info, k, v)
            z.writestr(info, f.get(name.rpartition("/")[2], b"x"), compresslevel=9)
    return data.getvalue()


class Unseekable(io.BytesIO):  # zipfile writes data descriptors where it cannot seek
    def seek(self, *_):
        raise OSError("unseekable")


def two_directories(good, other):
    """OTHER after GOOD's entries and directory, which a zip64 end record names."""
    at = struct.unpack_from("<L", good, len(good) - 6)[0]
    z64 = struct.pack("<4sQ2H2L4Q", b"PK\6\6", 44, 45, 45, 0, 0, 5, 5, len(good) - 22 - at, at)
    locator = struct.pack("<4sLQL", b"PK\6\7", 0, len(good) + len(other) - 44, 1)
    return good[:-22] + other[:-22] + z64 + locator + other[-22:]


class Reading(unittest.TestCase):
    def test_a_zip_of_another_form_is_refused_saying_why(self):
        good, names = zipform.zip_data(FOLDER, files(), EPOCH), [f"{FOLDER}/{f}" for f in zipform.FILES]
        at = struct.unpack_from("<L", good, len(good) - 6)[0]  # the central directory
        patched = lambda offset, value: good[:offset] + value + good[offset + len(value):]
        other = zipform.zip_data(FOLDER, files(exe=b"MZ other"), EPOCH)
        for shape, data in {
                "climbing names": by_zipfile([f"{FOLDER}/../{f}" for f in zipform.FILES]),
                "an extra file": by_zipfile(names + [f"{FOLDER}/x.dll"]),
                "a missing file": by_zipfile(names[:-1]), "a name twice": by_zipfile(names + names[:1]),
                "a NUL in a name": good.replace(b"/LICENSE.txt", b"/LICENSE\0txt"),
                "a size that lies": patched(at + 24, struct.pack("<L", 1 + struct.unpack_from(
                    "<L", good, at + 24)[0])),
                "data descriptors": by_zipfile(stream=Unseekable),
                "an extra field": by_zipfile(extra=b"UT\5\0\1\0\0\0\0"),
                "a comment": good[:-2] + b"\1\0x", "bytes before": b"#!/bin/sh\n" + good,
                "a symlink": by_zipfile(create_system=3, external_attr=0xA1FF0020),
                "two directories": two_directories(good, other),
                "a package twice": zipform.zip_data(FOLDER, files(info=buildinfo(packages={
                    "cmake": "3.25.1-1\r\n  cmake 3.31.6-2"})), EPOCH),
                "a date before 1980": zipform.zip_data(FOLDER, files(info=buildinfo().replace(
                    b"2026-12-10 13:55:49 UTC (SOURCE_DATE_EPOCH=1796910949",
                    b"1970-01-01 00:00:00 UTC (SOURCE_DATE_EPOCH=0")), EPOCH)}.items():
            with self.assertRaises(Failed, msg=shape):
                contents.Release(data, "test.zip")
        for info, why in ((buildinfo(page="touch /tmp/PWNED|e;#"), "'Project page'"),
                          (buildinfo().replace(b"a" * 40, b"HEAD"), "'Commit'"),
                          (buildinfo("Signer:        x\x1b[2J\n"), "CRLF"),
                          (buildinfo(packages={"cmake": "1;rm -rf /"}), "package line"),
                          (buildinfo().replace(b"1796910949", b"1796910950"), "disagree"),
                          (buildinfo().replace(b"Debian 12", "Debian １２".encode()), "'Built on'")):
            with self.assertRaisesRegex(Failed, why, msg=info):
                release(info=info)
        with self.assertRaisesRegex(Failed, "README.txt does not match"):
            contents.check_sums(dict(release().files, **{"README.txt": b"changed"}))

    @unittest.skipUnless(all(map(shutil.which, ("unzip", "bsdtar", "7zz"))), "needs the readers")
    def test_every_reader_extracts_the_files_that_were_read(self):
        r, work = release(exe=os.urandom(50000)), self.enterContext(tempfile.TemporaryDirectory())
        with open(os.path.join(work, "k.zip"), "wb") as f:
            f.write(r.data)
        for reader, *args in (("unzip", "-q", "k.zip", "-d"), ("bsdtar", "-xf", "k.zip", "-C"),
                              ("7zz", "x", "-bso0", "k.zip", "-o")):
            out = os.path.join(work, reader)
            os.makedirs(out)
            subprocess.run([reader, *args[:-1], args[-1] + out if reader == "7zz" else args[-1],
                            *([] if reader == "7zz" else [out])], cwd=work, check=True)
            found = {os.path.relpath(os.path.join(d, n), out) for d, _, ns in os.walk(out) for n in ns}
            self.assertEqual({f"{FOLDER}/{f}" for f in zipform.FILES}, found, reader)
            for f in zipform.FILES:
                with open(os.path.join(out, FOLDER, f), "rb") as got:
                    self.assertEqual(r.files[f], got.read(), f"{reader}: {f}")


class ReadMe(unittest.TestCase):
    def test_its_box_is_on_the_first_screen_and_says_the_same_in_every_place(self):
        text = source.readme_text("1.0.0", "https://example.org/kinshu", None).decode("utf-8-sig")
        text = text.replace("\r\n", "\n")
        boxes = re.findall(r"\n-- [^\n]*-{6}(\n.*?)\n-{66}\n", text, re.S)
        # the line that closes the Japanese box, within the first 35
        self.assertLessEqual(text[:text.index(boxes[0]) + len(boxes[0])].count("\n") + 2, 35)
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            quoted = re.findall(r"\n> \*\*.*((?:\n> .*)+)", f.read())

        def items(box, bullet):  # each item's words, wrapped anywhere
            return [re.sub(r"\s|\*\*", "", i) for i in re.split(bullet, box.replace("\n> ", "\n"))[1:]]
        self.assertEqual([len(items(b, r"\n(?:・|- )")) for b in boxes], [7, 7])
        self.assertEqual([items(b, r"\n(?:・|- )") for b in boxes], [items(q, r"\n- ") for q in quoted])


if __name__ == "__main__":
    unittest.main()
