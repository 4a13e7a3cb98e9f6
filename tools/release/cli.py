# The command line of tools/dist: the release a Windows user downloads, and
# its check by anyone. Its modes and exit codes are USAGE; the README's "The
# release" tells the whole story, and each module's head comment its part.
# Everything that builds runs with Debian's tools only (processes.py), and
# every run's Wine prefix, display, worktree and HOME are stopped and removed
# however it ends, or what could not be removed is named.

import os
import sys
import textwrap

from .authenticode import SYSTEM_CA
from .build import build_release, detach_signature
from .outcome import CannotCompare, Exit, Failed, NotTheRelease, Usage, say
from .processes import end_on_signals
from .source import release_notes
from .verify import LEFT_BEHIND, verify


USAGE = """usage:
  tools/dist [--ca FILE]          build/dist/kinshu-VERSION-win32.zip, after
                                  the release's checks of its kinshu.exe
  tools/dist --verify ZIP [--ca FILE]
                                  builds the commit that ZIP's BUILDINFO.txt
                                  names again, in a worktree of its own, and
                                  compares the rebuild with ZIP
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
Exit codes:
""" + "\n".join(textwrap.fill(code.meaning, 78, initial_indent=f"  {int(code):<4}",
                                subsequent_indent=" " * 6) for code in Exit)


def main(argv):
    end_on_signals()
    if argv in (["-h"], ["--help"]):
        print(USAGE)
        return Exit.VERIFIED
    ca, rest = None, []
    while argv:
        if argv[0] == "--ca" and len(argv) >= 2:
            ca = os.path.abspath(argv[1])
            argv = argv[2:]
        else:
            rest.append(argv.pop(0))
    mode = rest[0] if rest else None
    words = {None: (0,), "--rebuild": (1,), "--verify": (2,), "--detach-signature": (2,),
             "--release-notes": (1, 2)}
    if len(rest) not in words.get(mode, ()):
        print(USAGE, file=sys.stderr)
        return Exit.USAGE
    if ca and not os.path.isfile(ca):
        say(f"no CA file {ca}", file=sys.stderr)
        return Exit.USAGE
    try:
        if mode == "--verify":
            return verify(os.path.abspath(rest[1]), ca)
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
