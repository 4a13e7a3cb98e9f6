# The command line of tools/dist: the release a Windows user downloads, and
# its check by anyone. Its modes and exit codes are the parser's help; the
# README's "The release" tells the whole story, and each module's head
# comment its part. Everything that builds runs with Debian's tools only
# (processes.py), and every run's root, Wine prefix, display, clone and
# HOME are stopped and removed however it ends, or what could not be
# removed is named.

import argparse
import json
import os
import re
import sys
import textwrap

from . import lock, outcome
from .authenticode import SYSTEM_CA
from .build import build_release, rebuild
from .contents import read_zip
from .outcome import CannotCompare, Exit, Failed, NotTheRelease, Usage, say
from .processes import ROOT, end_on_signals
from .root import make, mode
from .snapshot import KEYRING, apt_addresses
from .source import release_notes
from .verify import verify

EPILOG = "exit codes:\n" + "\n".join(
    textwrap.fill(code.meaning, 78, initial_indent=f"  {int(code):<4}", subsequent_indent=" " * 6)
    for code in Exit)


class Parser(argparse.ArgumentParser):
    def error(self, message):
        raise Usage(f"{message} (tools/dist --help)")


def parser():
    p = Parser(prog="tools/dist", epilog=EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter,
               description="Without a mode: build/dist/kinshu-VERSION-win32.zip, built in a root "
               "of exactly dist/build-root.lock, after the release's checks of its kinshu.exe.")
    modes = p.add_mutually_exclusive_group()
    modes.add_argument("--verify", metavar="ZIP", help="build the commit that ZIP's BUILDINFO.txt "
                       "names again, in a root of exactly the packages that it records, without "
                       "network, and compare the two zips")
    modes.add_argument("--restore", metavar="ZIP", help="build/restore/COMMIT-root.tar: that "
                       "root alone")
    modes.add_argument("--lock", action="store_true", help="write dist/build-root.lock anew, "
                       "resolved from the Debian mirror")
    modes.add_argument("--rebuild", action="store_true", help="the zip, built with this "
                       "machine's packages: what runs in a root; elsewhere a development build")
    modes.add_argument("--release-notes", nargs="?", const="", metavar="TAG", help="the section "
                       "of CHANGELOG.md for the version in project(); TAG must be vVERSION")
    p.add_argument("--json", action="store_true", help="--verify's verdict as one JSON object "
                   "(exit, verdict, commit, tag, sha256, differ); the log on stderr")
    p.add_argument("--with-tests", action="store_true", help="--rebuild: the test programs too, "
                   "and the release check of the staged kinshu.exe")
    p.add_argument("--ca", metavar="FILE", help="the CAs that a signature must chain to (the "
                   "system's by default)")
    root = p.add_argument_group("where a root's .debs come from (the release, --verify, "
                                "--restore, --lock)")
    root.add_argument("--debs", metavar="DIR", help="a cache: .debs to take first (only those "
                      "whose SHA-256 is a locked one); the release and --lock put theirs in it")
    root.add_argument("--mirror", metavar="URL", help="a Debian mirror, http://HOST holding "
                      "debian and debian-security (apt's here by default; none: no mirror)")
    root.add_argument("--snapshot", metavar="URL", help="the snapshot archive, http://HOST/"
                      "archive, asked only for what the mirror does not serve (apt's here)")
    root.add_argument("--keyring", metavar="FILE", help="the keys that must sign the indexes "
                      "(Debian's)")
    root.add_argument("--time", metavar="YYYYMMDDTHHMMSSZ", help="--lock: the snapshot time")
    return p


def where(args):
    """Where a root's .debs come from: the folder, the mirror and the
    snapshot archive (given, or apt's sources' own) and the keyring."""
    address, mirror = args.snapshot, args.mirror
    if not (address and mirror):  # apt takes a second to say
        found = apt_addresses()
        address, mirror = address or found[0], mirror or found[1]
    mirror = None if mirror == "none" else mirror
    for option, value in (("--snapshot", address), ("--mirror", mirror)):
        if value and not re.fullmatch(r"https?://[A-Za-z0-9.:\[\]-]+(/[A-Za-z0-9._~-]+)*/?", value):
            raise Usage(f"{option} must be an http:// or https:// address with a plain path")
    return {"debs": args.debs and os.path.abspath(args.debs),
            "address": address and address.rstrip("/"), "mirror": mirror and mirror.rstrip("/"),
            "keyring": os.path.abspath(args.keyring or KEYRING)}


def checked(argv):
    """The command's words, read; Usage where they do not go together."""
    args = parser().parse_args(argv)
    rooted = not (args.rebuild or args.release_notes is not None)
    for wrong, why in ((args.json and not args.verify, "--json goes with --verify"),
                       (args.with_tests and not args.rebuild, "--with-tests goes with --rebuild"),
                       (args.time and not args.lock, "--time goes with --lock"),
                       (not rooted and any((args.debs, args.mirror, args.snapshot, args.keyring)),
                        "--debs, --mirror, --snapshot and --keyring go with a root")):
        if wrong:
            raise Usage(why)
    for name, test in (("ca", os.path.isfile), ("debs", os.path.isdir), ("keyring", os.path.isfile)):
        value = getattr(args, name)
        if value and not test(value):
            raise Usage(f"--{name} {value}: there is no such readable "
                        + ("folder" if name == "debs" else "file"))
    return args


def main(argv):
    end_on_signals()
    json_out = "--json" in argv
    if json_out:
        outcome.LOG = sys.stderr
    try:
        args = checked(argv)
        code, said, facts = run_mode(args)
    except Usage as e:
        code, said, facts = Exit.USAGE, [str(e)], {}
    except SystemExit as e:  # --help
        return e.code
    say(*said)
    if json_out:
        verdict = said[-1] if said else code.name
        print(json.dumps({"exit": int(code), "verdict": verdict.encode(
            "utf-8", "surrogateescape").decode("utf-8", "backslashreplace"),
                          **{k: facts.get(k) for k in ("commit", "tag", "sha256", "differ")}},
                         indent=1))
    return code


def run_mode(args):
    """Runs the mode: its exit code, the lines that end its output, and for a
    verify, the facts of its verdict. Each way a run ends is decided here."""
    ca = os.path.abspath(args.ca) if args.ca else SYSTEM_CA
    facts = {}
    try:
        if args.verify:
            code, lines, verdict = verify(os.path.abspath(args.verify), ca, where(args), facts)
            return code, lines + verdict, facts
        if args.restore:
            info = read_zip(os.path.abspath(args.restore)).info
            if not info["root"]:
                return Exit.NOT_VERIFIED, ["NOT VERIFIED: a development build records no build "
                                           "root to restore"], {}
            out = os.path.join(ROOT, "build", "restore", info["Commit"][:12] + "-root")
            os.makedirs(os.path.dirname(out), exist_ok=True)
            make(lock.from_record(info), where(args), out + ".tar", out + ".log")
            os.remove(out + ".log")
            return Exit.VERIFIED, [f"the restored root: {out}.tar"], {}
        if args.lock:
            w = where(args)
            if not w["mirror"]:
                raise Usage("--lock needs a Debian mirror: apt's sources here name none (--mirror URL)")
            lock.make(w["mirror"], w["address"], w["keyring"], args.time,
                      lock.read().suite if os.path.exists(lock.PATH) else "bookworm", mode(), w["debs"])
        elif args.release_notes is not None:
            print(release_notes(*[args.release_notes] * bool(args.release_notes)))
        elif args.rebuild:
            rebuild(ca, args.with_tests)
        else:
            build_release(ca, where(args))
        return Exit.VERIFIED, [], {}
    except Failed as e:
        # The release notes' own output is the notes, which a caller keeps.
        if args.release_notes is not None:
            outcome.LOG = sys.stderr
        return Exit.FAILED, [f"FAILED: {e}"], facts
    except CannotCompare as e:
        return Exit.NOTHING_COMPARED, [f"NOTHING COMPARED: {e}. This says nothing against "
                                       "the zip"], facts
    except NotTheRelease as e:
        return Exit.NOT_THE_RELEASE, [f"NOT THE RELEASE: {e}. Nothing of its commit was run"], facts
    except OSError as e:
        # What this machine could not do: for a verify, no word on the zip.
        what = f"{e.filename or 'a file'}: {e.strerror}"
        if args.verify:
            return Exit.NOTHING_COMPARED, [f"NOTHING COMPARED: {what}. This says nothing "
                                           "against the zip"], facts
        return Exit.FAILED, [f"FAILED: {what}"], facts
    except KeyboardInterrupt:
        return Exit.INTERRUPTED, ["interrupted; what it started has been stopped and removed, "
                                  "or named above"], facts
