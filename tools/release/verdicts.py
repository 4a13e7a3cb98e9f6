# The verdict on a zip beside the rebuild of its commit, file by file, and
# field by field of BUILDINFO.txt: what held, what did not, and the exit code
# that follows. Where every file is the rebuild's, one comparison decides:
# the zip must be, byte for byte, the zip that tools/dist writes of the
# rebuild's files with the zip's own record of the machine.

import hashlib

from .buildinfo import EXE_FIELDS, MACHINE_FIELDS
from .contents import zip_with_machine
from .machine import EXE_PACKAGES
from .outcome import Exit, first_difference


def compare(theirs, ours, restored=False, signature=None, unrestorable=False):
    """The verdict on a zip beside the rebuild of its commit, decided here
    alone: its exit code, what held and what did not, and the verdict's
    lines. RESTORED: the rebuild ran in a root of exactly the packages that
    the zip records (checked as it was made), whatever its own record says
    of its snapshot. SIGNATURE: (the CAs, whether the zip's signature is
    valid with them, why not). UNRESTORABLE: a restore was asked for a zip
    that names no snapshot."""
    code, lines, verdict = files_verdict(theirs, ours, restored)
    if restored:
        lines.insert(0, f"the rebuild ran, without network, in a root of exactly the "
                        f"{len(theirs.info['root'])} packages that the zip records, each "
                        f"vouched for by Debian's signed index of {theirs.info['Snapshot']}")
    if signature and signature[1]:
        lines.append(f"the signature is valid and chains to a CA of {signature[0]}")
    elif signature:
        # The rebuild's own check found the committed signature valid with
        # these CAs: the zip's is another, or broken.
        lines.append(f"the signature does NOT verify with {signature[0]}: {signature[2]}")
        code, verdict = Exit.FAILED, ["FAILED: the signature of its kinshu.exe is not valid"]
    if unrestorable and code == Exit.VERIFIED:
        # What was asked, a rebuild with the zip's own packages, was not done.
        code, verdict = Exit.NOT_VERIFIED, [
            "NOT VERIFIED with --restore: the zip names no snapshot, so no root of its "
            "packages could be restored; with this machine's, its files and bytes are what "
            f"its commit builds (SHA-256 {hashlib.sha256(theirs.data).hexdigest()})"]
    return code, lines, verdict


def files_verdict(theirs, ours, restored):
    """The verdict of the files and the bytes alone (see compare)."""
    if theirs.folder != ours.folder:
        return Exit.FAILED, [], [
            f"FAILED: the zip's folder is {theirs.folder}, the rebuild's {ours.folder}"]
    lines, differ = [], []
    for f in ("kinshu.exe", "README.txt", "LICENSE.txt"):
        same = theirs.files[f] == ours.files[f]
        state = "the rebuild's bytes" if same else "DIFFERS from the rebuild"
        lines.append(f"{f + ':':<15}{state}")
        differ += [] if same else [f]
    t, o = theirs.info, ours.info
    if restored:
        o = dict(o, Snapshot=t.get("Snapshot"), root=t["root"])
    names = {"version": "its heading", "rest": "its closing text"}
    follow = EXE_FIELDS if "kinshu.exe" in differ else ()
    fields = [names.get(n, n) for n in sorted(set(t) | set(o))
              if n not in MACHINE_FIELDS + follow + ("packages", "root", "epoch")
              and t.get(n) != o.get(n)]
    machine = [(n, t.get(n, "(none)"), o.get(n, "(none)")) for n in MACHINE_FIELDS
               if t.get(n) != o.get(n)]
    mine, yours = dict(o["packages"]), dict(t["packages"])
    # The packages that decide kinshu.exe are the rebuild's to name: a zip
    # that names others (osslsigncode for an unsigned exe) differs in them.
    if {p for p in mine if p in EXE_PACKAGES} != {p for p in yours if p in EXE_PACKAGES}:
        fields.append("the packages that decide kinshu.exe")
    machine += [(p, yours.get(p, "(none)"), mine.get(p, "(none)"))
                for p in sorted(set(mine) | set(yours)) if mine.get(p) != yours.get(p)]
    if t["root"] != o["root"]:
        a, b = (dict((e[:2], e[2:]) for e in i["root"]) for i in (t, o))
        other = sum(a.get(k) != b.get(k) for k in set(a) | set(b))
        machine.append(("the build root", f"{len(a)} packages",
                        f"{len(b)} packages, {other} of them other"))
    record = [f"  {n}: the zip {a}, the rebuild {b}" for n, a, b in machine]
    if fields:
        lines.append(f"BUILDINFO.txt: DIFFERS from the rebuild's in {', '.join(fields)}")
    elif machine:
        lines += ["BUILDINFO.txt: the rebuild's but for the record of the machine "
                  "that built it:"] + record
    else:
        lines.append("BUILDINFO.txt: the rebuild's bytes" if theirs.files["BUILDINFO.txt"]
                     == ours.files["BUILDINFO.txt"] else "BUILDINFO.txt: the rebuild's")
    lines.append("SHA256SUMS:    holds, for exactly the four other files")
    if t.get("Signed") == "yes":
        lines.append(f"signed by {t['Signer']}; certificate {t['Certificate']}")
        if "kinshu.exe" not in differ:
            lines.append("the signed kinshu.exe is the rebuild's unsigned kinshu.exe "
                         f"({t['Unsigned exe']}) with this signature attached")
    if "README.txt" in differ or "LICENSE.txt" in differ or fields:
        wrong = differ + (["BUILDINFO.txt"] if fields else [])
        return Exit.FAILED, lines, [
            "FAILED: the zip is not what its commit builds: " + ", ".join(wrong)
            + (" differ" if len(wrong) > 1 else " differs")]
    if "kinshu.exe" not in differ:
        return the_zip(theirs, ours, lines)
    deciding = [m for m in machine if m[0] in EXE_PACKAGES]
    if not deciding:
        return Exit.FAILED, lines, [
            "FAILED: kinshu.exe differs, though the packages that decide its bytes are "
            "those the zip names: it is not what its commit builds"]
    if restored:
        # The root held exactly the zip's record: its list of the packages
        # that decide the bytes contradicts its own build root.
        return Exit.FAILED, lines, [
            "FAILED: kinshu.exe differs, and the zip names other versions of the packages "
            "that decide its bytes than its own build root holds: "
            + ", ".join(f"{n} (the zip {a}, its root {b})" for n, a, b in deciding)]
    return Exit.NOT_VERIFIED, lines, [
        "NOT VERIFIED: nothing was verified. kinshu.exe differs from the rebuild's, and "
        "this machine has other versions of the packages that decide its bytes than the "
        "zip names: " + ", ".join(f"{n} (the zip {a}, here {b})" for n, a, b in deciding)
        + ". Only a rebuild with the versions that the zip's BUILDINFO.txt "
        "names can tell whether its kinshu.exe is what its commit builds; the "
        "zip names no snapshot to fetch them from"]


def the_zip(theirs, ours, lines):
    """The verdict where every file is the rebuild's: the zip's bytes must be
    those that tools/dist writes of them."""
    digest = hashlib.sha256(theirs.data).hexdigest()
    expected = zip_with_machine(ours, theirs.info)
    if expected == theirs.data:
        lines.append(f"the zip:       byte for byte what tools/dist writes of them, SHA-256 "
                     f"{digest}")
        return Exit.VERIFIED, lines, [
            f"VERIFIED: the zip is what commit {theirs.info['Commit']} builds, every byte of "
            f"it: SHA-256 {digest}, which the release's .sha256 file must hold"]
    lines.append(f"the zip:       DIFFERS from byte {first_difference(expected, theirs.data)} "
                 "from what tools/dist writes of these files")
    return Exit.NOT_THE_ZIP, lines, [
        "NOT THE RELEASE'S ZIP: its files are what commit "
        f"{theirs.info['Commit']} builds, but its bytes are not the zip that tools/dist "
        "writes of them (a deflate stream, SHA256SUMS or a header differs): no release "
        f"has SHA-256 {digest}; the zip of these files has SHA-256 "
        f"{hashlib.sha256(expected).hexdigest()}"]
