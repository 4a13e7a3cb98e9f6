# The verdict on a zip beside the rebuild of its commit in a root of exactly
# the packages that it records: one comparison of the two zips' bytes, the
# files that differ named, and the exit code that follows.

import hashlib

from .outcome import Exit
from .zipform import FILES


def compare(theirs, ours, signature=None):
    """The verdict, decided here alone: its exit code, what held and what did
    not, and the verdict's lines. SIGNATURE: (the CAs, whether the zip's
    signature is valid with them, why not)."""
    differ = [f for f in FILES if theirs.files[f] != ours.files[f]]
    lines = [f"the rebuild ran, without network, in a root of exactly the "
             f"{len(theirs.info['root'])} packages that the zip records, each vouched for by "
             "Debian's signed indexes"]
    lines += [f"{f + ':':<15}" + ("DIFFERS from the rebuild's" if f in differ else "the rebuild's bytes")
              for f in FILES]
    t, o = theirs.info, ours.info
    fields = [n for n in sorted(set(t) | set(o)) if n != "epoch" and t.get(n) != o.get(n)]
    if fields:
        lines.append("BUILDINFO.txt differs in " + ", ".join(fields))
    if t.get("Signed") == "yes":
        lines.append(f"signed by {t['Signer']}; certificate {t['Certificate']}")
    digest = hashlib.sha256(theirs.data).hexdigest()
    if theirs.folder != ours.folder:
        differ.insert(0, "its folder")
    if signature and not signature[1]:
        # The rebuild's own check found the committed signature valid with
        # these CAs: the zip's is another, or broken.
        lines.append(f"the signature does NOT verify with {signature[0]}: {signature[2]}")
        return Exit.FAILED, lines, ["FAILED: the signature of its kinshu.exe is not valid"]
    if signature:
        lines.append(f"the signature is valid and chains to a CA of {signature[0]}")
    if theirs.data == ours.data:
        return Exit.VERIFIED, lines, [
            f"VERIFIED: the zip is what commit {t['Commit']} builds, every byte of it: SHA-256 "
            f"{digest}, which the release's .sha256 file must hold"]
    what = (", ".join(differ) + (" differ" if len(differ) > 1 else " differs") if differ else
            "its files are the rebuild's, but its own bytes (a header, a deflate stream) are not "
            "the zip that tools/dist writes of them")
    return Exit.FAILED, lines, [
        f"FAILED: the zip (SHA-256 {digest}) is not what its commit builds "
        f"(SHA-256 {hashlib.sha256(ours.data).hexdigest()}): {what}"]
