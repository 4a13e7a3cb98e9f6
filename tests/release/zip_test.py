"""The release zip on small zips made here: what its reader refuses, saying why,
and what other zip readers find in the zip that tools/dist writes."""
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
import zlib

from helpers import EPOCH, FOLDER, ROOT, buildinfo, files, release
from release import buildinfo as info_form, contents, source
from release.outcome import Failed


def by_zipfile(names):
    """The release's files under other names."""
    data, f = io.BytesIO(), files()
    with warnings.catch_warnings(), zipfile.ZipFile(data, "w") as z:
        warnings.simplefilter("ignore")  # a name twice, on purpose
        for name in names:
            info = zipfile.ZipInfo(name, date_time=(2026, 12, 10, 13, 55, 48))
            z.writestr(info, f.get(name.rpartition("/")[2], b"x"), compresslevel=9)
    return data.getvalue()


class Reading(unittest.TestCase):
    def test_a_zip_without_the_five_files_or_its_record_in_form_is_refused_saying_why(self):
        good, names = contents.zip_data(FOLDER, files(), EPOCH), [f"{FOLDER}/{f}" for f in contents.FILES]
        for shape, data in {
                "climbing names": by_zipfile([f"{FOLDER}/../{f}" for f in contents.FILES]),
                "an extra file": by_zipfile(names + [f"{FOLDER}/x.dll"]),
                "a missing file": by_zipfile(names[:-1]), "a name twice": by_zipfile(names + names[:1]),
                "a NUL in a name": good.replace(b"/LICENSE.txt", b"/LICENSE\0txt"),
                "a CRC that lies": good.replace(struct.pack("<L", zlib.crc32(b"MIT")), b"\0" * 4),
                "no zip": b"#!/bin/sh\n" + good[:100]}.items():
            with self.assertRaisesRegex(Failed, "must hold exactly|no zip", msg=shape):
                contents.Release(data, "test.zip")
        for info, why in ((buildinfo(page="touch /tmp/PWNED|e;#"), "'Project page'"),
                          (buildinfo().replace(b"a" * 40, b"HEAD"), "'Commit'"),
                          (buildinfo("Signer:        x\x1b[2J\n"), "CRLF"),
                          (buildinfo(root=[info_form.ROOT_HEADING, "  cmake:amd64 1;rm -rf / " + "0" * 64]),
                           "not a package of the build root"),
                          (buildinfo().replace(b"Debian 12", "Debian １２".encode()), "'Built on'")):
            with self.assertRaisesRegex(Failed, why, msg=info):
                release(info=info)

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
            self.assertEqual({f"{FOLDER}/{f}" for f in contents.FILES}, found, reader)
            for f in contents.FILES:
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
