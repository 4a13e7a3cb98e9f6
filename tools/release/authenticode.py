# Authenticode: osslsigncode attaches a committed signature (which it took
# from the exe that a signer returned: osslsigncode extract-signature -pem),
# and decides whether it signs a file's bytes and chains to a CA;
# what the signature says (its signer, certificate, signing time and
# timestamp) is read through asn1crypto, from Debian's package. What
# openssl and osslsigncode say (a subject's text, a chain's validity) is
# taken from them, never computed again.

import base64
import datetime
import hashlib
import os
import re
import subprocess

from asn1crypto import cms

from .outcome import Failed
from .processes import clean_env, rel, run

SYSTEM_CA = "/etc/ssl/certs/ca-certificates.crt"  # Debian's bundle
RFC3161_TOKEN = "1.3.6.1.4.1.311.3.3.1"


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
    raise ValueError("the signer's certificate is not in the signature")


def describe(pkcs7):
    """What a signature (PKCS #7, DER) says: its signer, the certificate's
    fingerprint, the signing time and the timestamp. Failed where it cannot
    be read."""
    try:
        signer, cert = signer_of(cms.ContentInfo.load(pkcs7)["content"])
        signer_name = subject(cert)
        common = re.search(r"(?:^|,)CN=((?:[^,\\]|\\.)*)", signer_name)
        info = {"Signer": signer_name,
                "Publisher": re.sub(r"\\(.)", r"\1", common[1]) if common else signer_name,
                "Certificate": "SHA-256 " + hashlib.sha256(cert.dump()).hexdigest(),
                "Signing time": "none", "Timestamp": "none"}
        for attributes in (signer["signed_attrs"], signer["unsigned_attrs"]):
            for attribute in attributes or ():
                kind, value = attribute["type"].dotted, attribute["values"][0]
                if attribute["type"].native == "signing_time":
                    info["Signing time"] = value.chosen.native.astimezone(
                        datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S UTC")
                elif kind == RFC3161_TOKEN:
                    token = cms.ContentInfo.load(value.dump())["content"]
                    info["Timestamp"] = "RFC 3161, by " + subject(signer_of(token)[1])
                elif attribute["type"].native == "counter_signature":
                    info["Timestamp"] = "an Authenticode countersignature"
        return info
    except subprocess.CalledProcessError:
        raise Failed("openssl cannot read the signer's certificate")
    except (ValueError, IndexError, KeyError, TypeError, AttributeError, OverflowError,
            UnicodeDecodeError) as e:
        raise Failed(f"the signature is no PKCS #7 signature that can be read ({type(e).__name__})")


def last_error(output):
    """What a tool's output says last about what went wrong."""
    lines = output.decode("utf-8", "replace").strip().splitlines()
    errors = [line.strip() for line in lines if "error" in line.lower()]
    return (errors or lines or ["no output"])[-1][-300:]


def another_build(output):
    """Whether osslsigncode's OUTPUT says that the signature's digest is not
    the file's. Only that line counts: osslsigncode 2.5 also marks the
    unsigned exe's PE checksum MISMATCH, which the signing rewrites."""
    return re.search(rb"^Calculated message digest *:.*MISMATCH", output, re.M) is not None


def attach(signature_pem, unsigned, out, ca):
    """Attaches a detached signature to an unsigned exe, where osslsigncode
    finds that it signs that exe's bytes, valid and chained to a CA of the
    bundle CA; the signed bytes and what the signature says. Raises Failed,
    saying why, otherwise."""
    shown = rel(signature_pem)
    if os.path.exists(out):
        os.remove(out)
    r = run(["osslsigncode", "attach-signature", "-sigin", signature_pem, "-CAfile", ca,
             "-in", unsigned, "-out", out], capture=True, check=False)
    if another_build(r.stdout):
        raise Failed(f"{shown} signs other bytes than this kinshu.exe's: it is the signature "
                     "of another build")
    if not os.path.exists(out):
        raise Failed(f"the signature {shown} cannot be attached: " + last_error(r.stdout))
    r = run(["osslsigncode", "verify", "-CAfile", ca, "-in", out], capture=True, check=False)
    if r.returncode != 0:
        raise Failed(f"{shown} does not verify with {ca}: {last_error(r.stdout)}")
    with open(signature_pem, "rb") as f:
        pem = f.read()
    with open(out, "rb") as f:
        signed = f.read()
    body = re.search(rb"-----BEGIN [A-Z0-9 ]+-----(.*?)-----END", pem, re.S)
    return signed, describe(base64.b64decode(body[1]) if body else b"")
