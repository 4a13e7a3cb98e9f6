"""With KINSHU_EXE (the built kinshu.exe), a signature's whole way, with a CA
made for the test: signed, detached, attached again, read, and refused."""
import os
import subprocess
import tempfile
import unittest

from helpers import buildinfo, release
from release import authenticode, buildinfo as info_form, verdicts
from release.outcome import Failed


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
        # The signature as a maintainer commits it, attached again as tools/dist does.
        run("osslsigncode", "extract-signature", "-pem", "-in", "signed.exe", "-out", "kinshu.exe.pem")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        signed, info = authenticode.attach(at("kinshu.exe.pem"), exe, out, at("ca.crt"))
        with open(at("signed.exe"), "rb") as f:
            self.assertEqual(f.read(), signed)
        self.assertEqual(("CN=kinshu test signer", "2026-12-10 13:55:49 UTC"),
                         (info["Signer"], info["Signing time"]))
        info.update({"Signed": "yes", "Unsigned exe": "SHA-256 " + "0" * 64})
        fields = "\r\n".join(f"{k}: {v}" for k, v in info.items() if k in info_form.FIELDS)
        code, lines, _ = verdicts.compare(*[release(exe=signed, info=buildinfo(fields))] * 2, "ca.crt")
        self.assertEqual(0, code)
        self.assertIn(f"signed by CN=kinshu test signer; certificate {info['Certificate']}; the "
                      "rebuild attached the commit's signature, valid with the CAs of ca.crt", lines)
        # Refused: the signature of another build, and one with a byte changed.
        with open(exe, "rb") as f, open(at("other.exe"), "wb") as other:
            other.write(f.read()[:-1] + b"\1")
        sign(at("other.exe"), "other-signed.exe")
        run("osslsigncode", "extract-signature", "-pem", "-in", "other-signed.exe", "-out", "other.pem")
        with self.assertRaisesRegex(Failed, "another build"):
            authenticode.attach(at("other.pem"), exe, at("attached.exe"), at("ca.crt"))
        with open(at("kinshu.exe.pem"), "rb") as f:
            pem = f.read()
        end = pem.index(b"-----END") - 20
        with open(at("broken.pem"), "wb") as f:
            f.write(pem[:end] + (b"A" if pem[end:end + 1] != b"A" else b"B") + pem[end + 1:])
        with self.assertRaises(Failed):
            authenticode.attach(at("broken.pem"), exe, at("broken.exe"), at("ca.crt"))


class OsslsigncodeWords(unittest.TestCase):
    def test_only_the_digest_decides_another_build(self):
        # osslsigncode 2.5 (Debian 12's) attaching a build's own signature, then another's.
        pe = b"Current PE checksum   : 0000BE86\nCalculated PE checksum: 000112F0    MISMATCH!!!\n"
        self.assertFalse(authenticode.another_build(
            pe + b"Current message digest    : 449C\nCalculated message digest : 449C\n"))
        self.assertTrue(authenticode.another_build(
            pe + b"Current message digest    : 449C\nCalculated message digest : 45B6     MISMATCH!!!\n"))


if __name__ == "__main__":
    unittest.main()
