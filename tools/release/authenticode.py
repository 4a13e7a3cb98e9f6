# Authenticode: the digest that a signature of a PE file signs, the
# signature read from a file's certificate table (through asn1crypto, from
# Debian's package), and osslsigncode's attaching and checking of one. What
# openssl and osslsigncode say (a subject's text, a chain's validity) is taken
# from them, never computed again.

import datetime
import hashlib
import os
import re
import struct
import subprocess
import tempfile

from asn1crypto import algos, cms, core

from .outcome import Failed, first_difference
from .processes import clean_env, rel, run

SYSTEM_CA = "/etc/ssl/certs/ca-certificates.crt"  # Debian's bundle
RFC3161_TOKEN = "1.3.6.1.4.1.311.3.3.1"
DIGESTS = ("sha1", "sha256", "sha384", "sha512")


class Unreadable(ValueError):
    """Why a file holds no signature that can be read, in one line."""


class SpcIndirectData(core.Sequence):
    """What an Authenticode signature signs: the file's digest."""
    _fields = [("data", core.Any), ("message_digest", algos.DigestInfo)]


def pe_layout(exe):
    """The offsets of a PE file's checksum and of its certificate table's
    directory entry, and the table's offset and size."""
    pe = struct.unpack_from("<I", exe, 0x3C)[0] if len(exe) >= 0x40 else 0
    if exe[:2] != b"MZ" or exe[pe:pe + 4] != b"PE\0\0":
        raise Unreadable("it is not a PE file")
    optional = pe + 24
    magic = struct.unpack_from("<H", exe, optional)[0]
    entry = optional + (96 if magic == 0x10B else 112) + 4 * 8
    offset, size = struct.unpack_from("<II", exe, entry)
    return optional + 64, entry, offset, size


def authenticode_digest(exe, algorithm):
    """The digest that an Authenticode signature of EXE signs: the whole
    file but its checksum, its certificate table's directory entry and the
    table itself, which comes last."""
    checksum, entry, offset, size = pe_layout(exe)
    h = hashlib.new(algorithm)
    h.update(exe[:checksum])
    h.update(exe[checksum + 4:entry])
    h.update(exe[entry + 8:offset if size else len(exe)])
    return h.digest()


def signature_in(exe):
    """The PKCS #7 signature in a PE file's certificate table; None for an
    unsigned file."""
    _, _, offset, size = pe_layout(exe)
    if size == 0:
        return None
    length, _, kind = struct.unpack_from("<IHH", exe, offset)
    if kind != 2 or length <= 8 or offset + length > len(exe):
        raise Unreadable("its certificate table holds no Authenticode signature")
    return exe[offset + 8:offset + length]


def subject(cert):
    """A certificate's subject as openssl writes it (RFC 2253). The
    certificate reaches openssl on its input, never on a command line."""
    out = subprocess.run(["openssl", "x509", "-inform", "DER", "-noout",
                          "-subject", "-nameopt", "RFC2253"], input=cert.dump(),
                         capture_output=True, env=clean_env(), check=True)
    text = out.stdout.decode("utf-8", "replace").strip().removeprefix("subject=")
    return re.sub(r"[\x00-\x1f\x7f]", "?", text)[:400]


def signer_of(signed_data):
    """A SignedData's first SignerInfo and the certificate that it names by
    its issuer and serial."""
    signer = signed_data["signer_infos"][0]
    sid = signer["sid"].chosen
    for choice in signed_data["certificates"]:
        tbs = choice.chosen["tbs_certificate"]
        if (tbs["serial_number"].native == sid["serial_number"].native
                and tbs["issuer"].dump() == sid["issuer"].dump()):
            return signer, choice.chosen
    raise Unreadable("the signer's certificate is not in the signature")


def utc(when):
    return when.astimezone(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S UTC")


def describe_signature(pkcs7):
    """What a signature says: its signer, the certificate's fingerprint, the
    signing time, the timestamp, and the file digest that it signs."""
    signed_data = cms.ContentInfo.load(pkcs7)["content"]
    content = signed_data["encap_content_info"]["content"]
    digest = content.parse(SpcIndirectData)["message_digest"]
    signer, cert = signer_of(signed_data)
    signer_name = subject(cert)
    common = re.search(r"(?:^|,)CN=((?:[^,\\]|\\.)*)", signer_name)
    algorithm = digest["digest_algorithm"]["algorithm"].native
    info = {"Signer": signer_name,
            "Publisher": re.sub(r"\\(.)", r"\1", common[1]) if common else signer_name,
            "Certificate": "SHA-256 " + hashlib.sha256(cert.dump()).hexdigest(),
            "Signing time": "none", "Timestamp": "none",
            "algorithm": algorithm if algorithm in DIGESTS else None,
            "digest": digest["digest"].native}
    for attributes in (signer["signed_attrs"], signer["unsigned_attrs"]):
        for attribute in attributes or ():
            kind, value = attribute["type"].dotted, attribute["values"][0]
            if attribute["type"].native == "signing_time":
                info["Signing time"] = utc(value.chosen.native)
            elif kind == RFC3161_TOKEN:
                token = cms.ContentInfo.load(value.dump())["content"]
                info["Timestamp"] = "RFC 3161, by " + subject(signer_of(token)[1])
            elif attribute["type"].native == "counter_signature":
                info["Timestamp"] = "an Authenticode countersignature"
    return info


def signature_covers(exe):
    """Whether the signature in EXE signs EXE's own bytes, and what it says;
    raises ValueError, saying why in one line, where there is no readable
    signature."""
    try:
        pkcs7 = signature_in(exe)
        if pkcs7 is None:
            raise Unreadable("it carries no signature")
        info = describe_signature(pkcs7)
    except Unreadable:
        raise
    except subprocess.CalledProcessError:
        raise Unreadable("openssl cannot read the signer's certificate")
    except (ValueError, IndexError, KeyError, TypeError, AttributeError, OverflowError,
            struct.error, UnicodeDecodeError) as e:
        raise Unreadable(f"its certificate table is not a PKCS #7 signature that can be "
                         f"read ({type(e).__name__})")
    if info["algorithm"] is None:
        raise Unreadable("its signature uses a digest algorithm unknown here")
    return authenticode_digest(exe, info["algorithm"]) == info["digest"], info


def osslsigncode_verify(exe_path, ca):
    """osslsigncode's verdict on a signed file: whether the signature is valid
    and chains to a CA of the bundle CA, and its last line otherwise."""
    r = run(["osslsigncode", "verify", "-CAfile", ca, "-in", exe_path], capture=True,
            check=False)
    return r.returncode == 0, last_error(r.stdout)


def last_error(output):
    """What a tool's output says last about what went wrong."""
    lines = output.decode("utf-8", "replace").strip().splitlines()
    errors = [line.strip() for line in lines if "error" in line.lower()]
    return (errors or lines or ["no output"])[-1][-300:]


def covering_signature(exe, unreadable, uncovered):
    """What the signature in EXE says, where it can be read and signs the
    exe's bytes; raises Failed otherwise, with the reason between the two
    texts of UNREADABLE, or with UNCOVERED."""
    try:
        covered, info = signature_covers(exe)
    except ValueError as e:
        raise Failed(f"{unreadable[0]}{e}{unreadable[1]}")
    if not covered:
        raise Failed(uncovered)
    return info


def attach(signature_pem, unsigned, out, ca, shown=None):
    """Attaches a detached signature to an unsigned exe and checks the result:
    the signature signs its bytes, and osslsigncode finds it valid, chained
    to a CA of the bundle CA. Raises Failed, saying why of SHOWN (the file
    the signature came from), otherwise."""
    shown = shown or rel(signature_pem)
    if os.path.exists(out):
        os.remove(out)
    r = run(["osslsigncode", "attach-signature", "-sigin", signature_pem, "-CAfile", ca,
             "-in", unsigned, "-out", out], capture=True, check=False)
    if not os.path.exists(out):
        raise Failed(f"the signature {shown} cannot be attached: " + last_error(r.stdout))
    with open(out, "rb") as f:
        signed = f.read()
    info = covering_signature(signed, (f"{shown} is no signature that can be read: ", ""),
                              f"{shown} signs other bytes than this kinshu.exe's: "
                              "it is the signature of another build")
    valid, why = osslsigncode_verify(out, ca)
    if not valid:
        raise Failed(f"{shown} does not verify with {ca}: {why}")
    return signed, info


def take_signature(signed_path, unsigned, ca):
    """The detached signature (PEM) of SIGNED_PATH, where that file is exactly
    the exe UNSIGNED with an Authenticode signature attached, valid with the
    bundle CA; and what the signature says. Raises Failed, saying what
    differs, otherwise."""
    signed_path = os.path.abspath(signed_path)
    with open(signed_path, "rb") as f:
        signed = f.read()
    with open(unsigned, "rb") as f:
        own = f.read()
    info = covering_signature(signed, (f"{signed_path}: ", ": there is no signature to take"),
                              f"the signature in {signed_path} does not sign that file's own "
                              "bytes")
    if authenticode_digest(own, info["algorithm"]) != info["digest"]:
        raise Failed(f"{signed_path} is not this commit's kinshu.exe with a signature: "
                     "what its signature signs is another build (this commit's "
                     f"kinshu.exe has SHA-256 {hashlib.sha256(own).hexdigest()})")
    with tempfile.TemporaryDirectory() as work:
        pem = os.path.join(work, "kinshu.exe.pem")
        if run(["osslsigncode", "extract-signature", "-pem", "-in", signed_path, "-out", pem],
               capture=True, check=False).returncode != 0:
            raise Failed(f"the signature cannot be taken from {signed_path}")
        attached, _ = attach(pem, unsigned, os.path.join(work, "attached.exe"), ca,
                             shown=f"the signature in {signed_path}")
        if attached != signed:
            at = first_difference(attached, signed)
            raise Failed(f"{signed_path} is not this commit's kinshu.exe with its signature "
                         f"attached: the two differ from byte {at} (sizes {len(signed)} "
                         f"and {len(attached)})")
        with open(pem, "rb") as f:
            return f.read(), info
