# The command line of tools/dist: the release a Windows user downloads, and
# its check by anyone. Its modes and exit codes are USAGE; the README's "The
# release" tells the whole story, and each module's head comment its part.
# Everything that builds runs with Debian's tools only (processes.py), and
# every run's Wine prefix, display, worktree and HOME are stopped and removed
# however it ends, or what could not be removed is named.

import os
import re
import sys
import textwrap

from .authenticode import SYSTEM_CA
from .build import build_release, detach_signature
from .outcome import CannotCompare, Exit, Failed, NotTheRelease, Usage, say
from .contents import read_zip
from .processes import end_on_signals, run
from .restore import KEYRING, restore
from .source import release_notes
from .verify import LEFT_BEHIND, verify


USAGE = """usage:
  tools/dist [--ca FILE]          build/dist/kinshu-VERSION-win32.zip, after
                                  the release's checks of its kinshu.exe
  tools/dist --verify ZIP [--ca FILE] [--restore [RESTORE OPTIONS]]
                                  builds the commit that ZIP's BUILDINFO.txt
                                  names again, in a worktree of its own, and
                                  compares the rebuild with ZIP; with
                                  --restore, in a root restored as below,
                                  without network
  tools/dist --restore ZIP [RESTORE OPTIONS]
                                  build/restore/COMMIT-*/root: a fresh root of
                                  exactly the packages that ZIP's BUILDINFO.txt
                                  records of its build root (as root, with
                                  debootstrap)
  tools/dist --rebuild [--ca FILE]
                                  the zip's bytes without the release's
                                  checks: what --verify runs in the worktree
  tools/dist --detach-signature SIGNED.exe [--ca FILE]
                                  dist/signatures/VERSION/kinshu.exe.pem, the
                                  signature of SIGNED.exe, where SIGNED.exe is
                                  this commit's kinshu.exe and a signature
  tools/dist --release-notes [TAG]
                                  the section of CHANGELOG.md for the version
                                  in project(), which must be there and
                                  dated; TAG, where given, must be vVERSION
--ca FILE: the CAs that a signature must chain to (the system's by default).
RESTORE OPTIONS: --debs DIR, .debs to take before any is fetched; --snapshot
URL, the snapshot archive (http://HOST/archive; by default the one that apt's
sources here name); --keyring FILE, the keys of its indexes (Debian's).
Exit codes:
""" + "\n".join(textwrap.fill(code.meaning, 78, initial_indent=f"  {int(code):<4}",
                                subsequent_indent=" " * 6) for code in Exit)


OPTIONS = ("--ca", "--debs", "--snapshot", "--keyring")


def restore_options(given):
    """tools/dist --restore's options: the folder of .debs, the snapshot
    archive (given, or apt's sources' own), and the keyring."""
    address = given.get("--snapshot")
    if address is None:
        r = run(["bash", "-c", ". tools/common.sh && kinshu_apt_address snapshot"],
                capture=True, check=False)
        address = r.stdout.decode("utf-8", "replace").strip() or None
    elif not re.fullmatch(r"https?://[A-Za-z0-9.:\[\]-]+(/[A-Za-z0-9._~-]+)*", address):
        raise Usage("--snapshot must be an http:// or https:// address with a plain path")
    return {"debs": given.get("--debs") and os.path.abspath(given["--debs"]),
            "address": address and address.rstrip("/"),
            "keyring": os.path.abspath(given.get("--keyring", KEYRING))}


def main(argv):
    end_on_signals()
    if argv in (["-h"], ["--help"]):
        print(USAGE)
        return Exit.VERIFIED
    given, rest = {}, []
    while argv:
        if argv[0] in OPTIONS and len(argv) >= 2 and argv[0] not in given:
            given[argv[0]] = argv[1]
            argv = argv[2:]
        else:
            rest.append(argv.pop(0))
    restoring = rest[:1] == ["--restore"] or (rest[:1] == ["--verify"]
                                              and rest[2:] == ["--restore"])
    if rest[:1] == ["--verify"] and restoring:
        rest.pop()
    mode = rest[0] if rest else None
    words = {None: (0,), "--rebuild": (1,), "--verify": (2,), "--detach-signature": (2,),
             "--release-notes": (1, 2), "--restore": (2,)}
    if len(rest) not in words.get(mode, ()) or (set(given) - {"--ca"} and not restoring):
        print(USAGE, file=sys.stderr)
        return Exit.USAGE
    for option, test in (("--ca", os.path.isfile), ("--debs", os.path.isdir),
                         ("--keyring", os.path.isfile)):
        if option in given and not test(given[option]):
            say(f"{option} {given[option]}: there is no such readable "
                + ("folder" if option == "--debs" else "file"), file=sys.stderr)
            return Exit.USAGE
    ca = given.get("--ca") and os.path.abspath(given["--ca"])
    try:
        if restoring:
            options = restore_options(given)
        if mode == "--restore":
            work = restore(read_zip(os.path.abspath(rest[1])).info, **options)
            say(f"the restored root: {os.path.join(work, 'root')}",
                f"remove it, when done, as root: rm -rf {work}")
            return Exit.VERIFIED
        if mode == "--verify":
            return verify(os.path.abspath(rest[1]), ca, options if restoring else None)
        if mode == "--release-notes":
            print(release_notes(*rest[1:]))
            return Exit.VERIFIED
        if mode == "--detach-signature":
            detach_signature(os.path.abspath(rest[1]), ca or SYSTEM_CA)
        else:
            build_release(ca or SYSTEM_CA, gate=mode != "--rebuild")
        return Exit.VERIFIED
    except Failed as e:
        # The release notes' own output is the notes, which a caller keeps.
        say(f"FAILED: {e}", file=sys.stderr if mode == "--release-notes" else None)
        return Exit.FAILED
    except CannotCompare as e:
        say(f"NOTHING COMPARED: {e}. This says nothing against the zip")
        return Exit.NOTHING_COMPARED
    except NotTheRelease as e:
        say(f"NOT THE RELEASE: {e}. Nothing of its commit was run")
        return Exit.NOT_THE_RELEASE
    except Usage as e:
        say(str(e), file=sys.stderr)
        return Exit.USAGE
    except OSError as e:
        # What this machine could not do: for a verify, no word on the zip.
        what = f"{e.filename or 'a file'}: {e.strerror}"
        if mode == "--verify":
            say(f"NOTHING COMPARED: {what}. This says nothing against the zip")
            return Exit.NOTHING_COMPARED
        say(f"FAILED: {what}")
        return Exit.FAILED
    except KeyboardInterrupt:
        say("interrupted; what it started has been stopped"
            + (", but not all removed: see above" if LEFT_BEHIND else " and removed"))
        return Exit.INTERRUPTED
