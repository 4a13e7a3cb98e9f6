# The verdict on a zip beside the rebuild of its commit in a root of exactly
# the packages that it records: one comparison of the two zips' bytes, the
# files that differ named, and the exit code that follows.

import hashlib

from .contents import FILES
from .outcome import Exit


def compare(theirs, ours, ca=None):
    """The verdict, decided here alone: its exit code, what held and what did
    not, and the verdict's lines. CA: the CAs with which the rebuild found
    the committed signature valid, for a signed zip."""
    differ = [f for f in FILES if theirs.files[f] != ours.files[f]]
    lines = [f"the rebuild ran, without network, in a root of exactly the "
             f"{len(theirs.info['root'])} packages that the zip records, each vouched for by "
             "Debian's signed indexes"]
    lines += [f"{f + ':':<15}" + ("DIFFERS from the rebuild's" if f in differ else "the rebuild's bytes")
              for f in FILES]
    t, o = theirs.info, ours.info
    fields = [n for n in sorted(set(t) | set(o)) if t.get(n) != o.get(n)]
    if fields:
        lines.append("BUILDINFO.txt differs in " + ", ".join(fields))
    if t.get("Signed") == "yes":
        lines.append(f"signed by {t['Signer']}; certificate {t['Certificate']}; the rebuild "
                     f"attached the commit's signature, valid with the CAs of {ca}")
    digest = hashlib.sha256(theirs.data).hexdigest()
    if theirs.data == ours.data:
        return Exit.VERIFIED, lines, [
            f"VERIFIED: the zip is what commit {t['Commit']} builds, every byte of it: SHA-256 "
            f"{digest}, which the release's .sha256 file must hold"]
    if theirs.folder != ours.folder:
        differ.insert(0, "its folder")
    what = (", ".join(differ) + (" differ" if len(differ) > 1 else " differs") if differ else
            "its files are the rebuild's, but its own bytes (headers, compressed data, a "
            "comment) are not the zip that tools/dist writes of them")
    return Exit.FAILED, lines, [
        f"FAILED: the zip (SHA-256 {digest}) is not what its commit builds "
        f"(SHA-256 {hashlib.sha256(ours.data).hexdigest()}): {what}"]
