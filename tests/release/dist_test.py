"""tools/dist.py on small zips made here: what it refuses to read, what other zip readers
find in what it takes, and its verdicts; with KINSHU_EXE (the built kinshu.exe), a
signature's whole way, with a CA made for the test."""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import warnings
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, "tools"))
import dist  # noqa: E402  (tools/dist.py, found through the path above)

FOLDER, EPOCH = "kinshu-1.0.0-win32", 1796910949
PACKAGES = {"cmake": "3.25.1-1", "zlib1g": "1:1.2.13.dfsg-1"}


def buildinfo(fields="", packages=None, page="https://example.org/kinshu"):
    lines = ["kinshu 1.0.0 for 32-bit Windows: how this zip was built", "",
             "Commit:        " + "a" * 40,
             "Source date:   2026-12-10 13:55:49 UTC (SOURCE_DATE_EPOCH=1796910949)",
             "Built on:      Debian 12 (bookworm)", "Project page:  " + page] + [fields] * bool(fields)
    lines += ["", dist.PACKAGES_HEADING] + [f"  {p} {v}" for p, v in sorted((packages or PACKAGES).items())]
    return ("\r\n".join(lines + ["", "closing text"]) + "\r\n").encode()


def files(exe=b"MZ exe", readme=b"read me", info=None):
    f = {"kinshu.exe": exe, "README.txt": readme, "LICENSE.txt": b"MIT",
         "BUILDINFO.txt": info or buildinfo()}
    return dict(f, SHA256SUMS=dist.sums_text(f).encode())


def release(**given):
    return dist.Release(dist.zip_data(FOLDER, files(**given), EPOCH), "test.zip")


def by_zipfile(names=None, stream=io.BytesIO, **attributes):
    """The release's files as Python's zipfile writes them, in other forms."""
    data, f = stream(), files()
    with warnings.catch_warnings(), zipfile.ZipFile(data, "w") as z:
        warnings.simplefilter("ignore")  # a name twice, on purpose
        for name in names or [f"{FOLDER}/{n}" for n in dist.FILES]:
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
        good, names = dist.zip_data(FOLDER, files(), EPOCH), [f"{FOLDER}/{f}" for f in dist.FILES]
        at = struct.unpack_from("<L", good, len(good) - 6)[0]  # the central directory
        patched = lambda offset, value: good[:offset] + value + good[offset + len(value):]
        other = dist.zip_data(FOLDER, files(exe=b"MZ other"), EPOCH)
        for shape, data in {
                "climbing names": by_zipfile([f"{FOLDER}/../{f}" for f in dist.FILES]),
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
                "a package twice": dist.zip_data(FOLDER, files(info=buildinfo().replace(
                    b"cmake 3.25.1-1", b"cmake 3.25.1-1\r\n  cmake 3.31.6-2")), EPOCH),
                "a date before 1980": dist.zip_data(FOLDER, files(info=buildinfo().replace(
                    b"2026-12-10 13:55:49 UTC (SOURCE_DATE_EPOCH=1796910949",
                    b"1970-01-01 00:00:00 UTC (SOURCE_DATE_EPOCH=0")), EPOCH)}.items():
            with self.assertRaises(dist.Failed, msg=shape):
                dist.Release(data, "test.zip")
        for info, why in ((buildinfo(page="touch /tmp/PWNED|e;#"), "'Project page'"),
                          (buildinfo().replace(b"a" * 40, b"HEAD"), "'Commit'"),
                          (buildinfo("Signer:        x\x1b[2J\n"), "CRLF"),
                          (buildinfo(packages={"cmake": "1;rm -rf /"}), "package line"),
                          (buildinfo().replace(b"1796910949", b"1796910950"), "disagree"),
                          (buildinfo().replace(b"Debian 12", "Debian １２".encode()), "'Built on'")):
            with self.assertRaisesRegex(dist.Failed, why, msg=info):
                release(info=info)
        with self.assertRaisesRegex(dist.Failed, "README.txt does not match"):
            dist.check_sums(dict(release().files, **{"README.txt": b"changed"}))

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
            self.assertEqual({f"{FOLDER}/{f}" for f in dist.FILES}, found, reader)
            for f in dist.FILES:
                with open(os.path.join(out, FOLDER, f), "rb") as got:
                    self.assertEqual(r.files[f], got.read(), f"{reader}: {f}")


class Verdicts(unittest.TestCase):
    def verdict(self, theirs, code, *said):
        got, lines, verdict = dist.compare(theirs, release())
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
        with self.assertRaisesRegex(dist.Failed, "the tag v0.0.0 is not v"):
            dist.release_notes("v0.0.0")  # the release workflow's tag of another version
        self.assertEqual({"https://github.com/o/k"}, {dist.github_address(u) for u in (
            "git@github.com:O/k.git", "https://github.com/o/k/", "ssh://git@github.com/o/k.git")})


@unittest.skipUnless(os.environ.get("KINSHU_EXE"), "needs KINSHU_EXE, the built kinshu.exe")
class Signing(unittest.TestCase):
    def test_a_signature_made_here_goes_the_whole_way(self):
        exe, out, work = os.environ["KINSHU_EXE"], os.environ["KINSHU_SIGNED_OUT"], self.enterContext(
            tempfile.TemporaryDirectory())
        at = lambda name: os.path.join(work, name)
        run = lambda *args: subprocess.run(args, cwd=work, check=True, capture_output=True)
        for name, subject, *more in (
                ("ca", "/CN=kinshu test CA", "-addext", "basicConstraints=critical,CA:TRUE"),
                ("cs", "/CN=kinshu test signer", "-CA", "ca.crt", "-CAkey", "ca.key", "-addext",
                 "extendedKeyUsage=codeSigning", "-addext", "basicConstraints=CA:FALSE")):
            run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                f"{name}.key", "-out", f"{name}.crt", "-subj", subject, *more)
        sign = lambda source, signed: run("osslsigncode", "sign", "-certs", "cs.crt", "-key", "cs.key",
                                          "-time", "1796910949", "-in", source, "-out", signed)
        sign(exe, "signed.exe")
        # What --detach-signature writes, attached again as tools/dist does.
        pem, info = dist.take_signature(at("signed.exe"), exe, at("ca.crt"))
        with open(at("kinshu.exe.pem"), "wb") as f:
            f.write(pem)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        signed, _ = dist.attach(at("kinshu.exe.pem"), exe, out, at("ca.crt"))
        with open(at("signed.exe"), "rb") as f:
            self.assertEqual(f.read(), signed)
        self.assertEqual(("CN=kinshu test signer", "2026-12-10 13:55:49 UTC"),
                         (info["Signer"], info["Signing time"]))
        info.update({"Signed": "yes", "Unsigned exe": "SHA-256 " + "0" * 64})
        fields = "\r\n".join(f"{k}: {v}" for k, v in info.items() if k in dist.FIELDS)
        code, lines, _ = dist.compare(*[release(exe=signed, info=buildinfo(fields))] * 2)
        self.assertEqual(0, code)
        self.assertIn("signed by CN=kinshu test signer; certificate " + info["Certificate"],
                      lines)
        # Refused: the signature of another build, and one with a byte changed.
        with open(exe, "rb") as f, open(at("other.exe"), "wb") as other:
            other.write(f.read()[:-1] + b"\1")
        sign(at("other.exe"), "other-signed.exe")
        with self.assertRaisesRegex(dist.Failed, "another build"):
            dist.take_signature(at("other-signed.exe"), exe, at("ca.crt"))
        end = pem.index(b"-----END") - 20
        with open(at("broken.pem"), "wb") as f:
            f.write(pem[:end] + (b"A" if pem[end:end + 1] != b"A" else b"B") + pem[end + 1:])
        with self.assertRaises(dist.Failed):
            dist.attach(at("broken.pem"), exe, at("broken.exe"), at("ca.crt"))


if __name__ == "__main__":
    unittest.main()
