# The command line of tools/dist: the release a Windows user downloads, and
# its check by anyone. Its modes and exit codes are USAGE; the README's "The
# release" tells the whole story, and each module's head comment its part.
# Everything that builds runs with Debian's tools only (processes.py), and
# every run's Wine prefix, display, clone and HOME are stopped and removed
# however it ends, or what could not be removed is named.

import hashlib
import json
import os
import re
import sys
import textwrap

from .authenticode import SYSTEM_CA
from .build import build_release, detach_signature
from . import outcome
from .outcome import CannotCompare, Exit, Failed, NotTheRelease, Usage, say
from .contents import read_zip
from .processes import ROOT, end_on_signals
from .restore import restore
from .snapshot import KEYRING, apt_addresses
from .source import release_notes
from .verify import LEFT_BEHIND, verify


USAGE = """usage:
  tools/dist [--ca FILE]          build/dist/kinshu-VERSION-win32.zip, after
                                  the release's checks of its kinshu.exe
  tools/dist --verify ZIP [--restore] [--json] [--ca FILE] [RESTORE OPTIONS]
                                  builds the commit that ZIP's BUILDINFO.txt
                                  names again and compares the rebuild with
                                  ZIP: here where this machine's packages are
                                  exactly its record of the build root (or it
                                  records none), otherwise (or with --restore)
                                  in a root of exactly those packages, made as
                                  below, without network; --json: the verdict
                                  as one JSON object, the log on stderr
  tools/dist --restore ZIP [RESTORE OPTIONS]
                                  build/restore/COMMIT-root.tar: a root of
                                  exactly the packages that ZIP's BUILDINFO.txt
                                  records of its build root, each vouched for
                                  by Debian's signed index of the snapshot it
                                  names, made by mmdebstrap (as any user, where
                                  the kernel allows user namespaces)
  tools/dist --rebuild [--ca FILE]
                                  the zip's bytes without the release's
                                  checks: what --verify runs in its clone
  tools/dist --detach-signature SIGNED.exe [--ca FILE]
                                  dist/signatures/VERSION/kinshu.exe.pem, the
                                  signature of SIGNED.exe, where SIGNED.exe is
                                  this commit's kinshu.exe and a signature
  tools/dist --release-notes [TAG]
                                  the section of CHANGELOG.md for the version
                                  in project(), which must be there and
                                  dated; TAG, where given, must be vVERSION
--ca FILE: the CAs that a signature must chain to (the system's by default).
RESTORE OPTIONS: --debs DIR, .debs to use before any is fetched (only those
whose SHA-256 a signed index gives); --snapshot URL, the snapshot archive
(http://HOST/archive; by default the one that apt's sources here name);
--mirror URL, a Debian mirror (http://HOST, holding debian and
debian-security) from which each recorded .deb is fetched first where it
still serves it (by default the one that apt here reads; none: the
snapshot alone); --keyring FILE, the keys that must sign their indexes
(Debian's).
Exit codes:
""" + "\n".join(textwrap.fill(code.meaning, 78, initial_indent=f"  {int(code):<4}",
                                subsequent_indent=" " * 6) for code in Exit)


OPTIONS = ("--ca", "--debs", "--snapshot", "--mirror", "--keyring")
FLAGS = ("--restore", "--json")


def restore_options(given):
    """The restore's options: the folder of .debs, the snapshot archive and
    the mirror (given, or apt's sources' own), and the keyring."""
    address, mirror = given.get("--snapshot"), given.get("--mirror")
    if not (address and mirror):  # apt takes a second to say
        found = apt_addresses()
        address, mirror = address or found[0], mirror or found[1]
    mirror = None if mirror == "none" else mirror
    for option, value in (("--snapshot", address), ("--mirror", mirror)):
        if value and not re.fullmatch(r"https?://[A-Za-z0-9.:\[\]-]+(/[A-Za-z0-9._~-]+)*/?",
                                      value):
            raise Usage(f"{option} must be an http:// or https:// address with a plain path")
    return {"debs": given.get("--debs") and os.path.abspath(given["--debs"]),
            "address": address and address.rstrip("/"), "mirror": mirror and mirror.rstrip("/"),
            "keyring": os.path.abspath(given.get("--keyring", KEYRING))}


def main(argv):
    end_on_signals()
    if argv in (["-h"], ["--help"]):
        print(USAGE)
        return Exit.VERIFIED
    given, flags, rest = {}, set(), []
    while argv:
        if argv[0] in OPTIONS and len(argv) >= 2 and argv[0] not in given:
            given[argv[0]] = argv[1]
            argv = argv[2:]
        elif argv[0] in FLAGS and argv[0] not in flags and rest[:1] == ["--verify"]:
            flags.add(argv.pop(0))
        else:
            rest.append(argv.pop(0))
    mode = rest[0] if rest else None
    words = {None: (0,), "--rebuild": (1,), "--verify": (2,), "--detach-signature": (2,),
             "--release-notes": (1, 2), "--restore": (2,)}
    if len(rest) not in words.get(mode, ()) or (
            set(given) - {"--ca"} and mode not in ("--verify", "--restore")):
        print(USAGE, file=sys.stderr)
        return Exit.USAGE
    for option, test in (("--ca", os.path.isfile), ("--debs", os.path.isdir),
                         ("--keyring", os.path.isfile)):
        if option in given and not test(given[option]):
            say(f"{option} {given[option]}: there is no such readable "
                + ("folder" if option == "--debs" else "file"), file=sys.stderr)
            return Exit.USAGE
    if "--json" in flags:
        outcome.LOG = sys.stderr
    code, said, facts = run_mode(mode, rest, given, flags)
    say(*said)
    if "--json" in flags:
        if not facts:  # a verify that ended before its rebuild: what the zip says
            try:
                info = read_zip(os.path.abspath(rest[1]))
                facts = {"commit": info.info["Commit"], "tag": f"v{info.info['version']}",
                         "sha256": hashlib.sha256(info.data).hexdigest()}
            except (Failed, Usage):
                pass
        print(json.dumps({"exit": int(code), "verdict": said[-1] if said else code.name,
                          **{k: facts.get(k) for k in ("commit", "tag", "sha256", "differ")}},
                         indent=1))
    return code


def run_mode(mode, rest, given, flags):
    """Runs MODE: its exit code, the lines that end its output, and for a
    verify, the facts of its verdict. Each way a run ends is decided here."""
    ca = given.get("--ca") and os.path.abspath(given["--ca"])
    try:
        if mode == "--restore":
            made = restore(read_zip(os.path.abspath(rest[1])).info,
                           os.path.join(ROOT, "build", "restore"), **restore_options(given))
            return Exit.VERIFIED, [f"the restored root: {made}"], {}
        if mode == "--verify":
            code, lines, verdict, facts = verify(os.path.abspath(rest[1]), ca,
                                                 restore_options(given), "--restore" in flags)
            return code, lines + verdict, facts
        if mode == "--release-notes":
            print(release_notes(*rest[1:]))
        elif mode == "--detach-signature":
            detach_signature(os.path.abspath(rest[1]), ca or SYSTEM_CA)
        else:
            build_release(ca or SYSTEM_CA, gate=mode != "--rebuild")
        return Exit.VERIFIED, [], {}
    except Failed as e:
        # The release notes' own output is the notes, which a caller keeps.
        if mode == "--release-notes":
            outcome.LOG = sys.stderr
        return Exit.FAILED, [f"FAILED: {e}"], {}
    except CannotCompare as e:
        return Exit.NOTHING_COMPARED, [f"NOTHING COMPARED: {e}. This says nothing against "
                                       "the zip"], {}
    except NotTheRelease as e:
        return Exit.NOT_THE_RELEASE, [f"NOT THE RELEASE: {e}. Nothing of its commit was run"], {}
    except Usage as e:
        outcome.LOG = sys.stderr
        return Exit.USAGE, [str(e)], {}
    except OSError as e:
        # What this machine could not do: for a verify, no word on the zip.
        what = f"{e.filename or 'a file'}: {e.strerror}"
        if mode == "--verify":
            return Exit.NOTHING_COMPARED, [f"NOTHING COMPARED: {what}. This says nothing "
                                           "against the zip"], {}
        return Exit.FAILED, [f"FAILED: {what}"], {}
    except KeyboardInterrupt:
        return Exit.INTERRUPTED, ["interrupted; what it started has been stopped"
                                  + (", but not all removed: see above" if LEFT_BEHIND
                                     else " and removed")], {}
