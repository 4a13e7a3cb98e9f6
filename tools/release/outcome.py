# How a run of tools/dist ends: its exit codes, written once, the failures
# that carry one, and the one way its lines reach the terminal.

import enum
import os
import re
import sys


class Exit(enum.IntEnum):
    """tools/dist's exit codes, each with what it means; --verify's verdicts
    are those from 0 to 6."""
    VERIFIED = 0, ("done; for --verify, verified: the zip is, byte for byte, what its commit "
                   "builds in a root of exactly the packages that it records, and that commit is "
                   "this clone's release")
    FAILED = 1, ("failed: the zip is not what its commit builds (the files that differ are "
                 "named), or not a release zip in its one form, or what it records cannot be "
                 "right: a package that Debian's signed indexes do not list with its SHA-256, a "
                 "root that needs a package it does not name, a Debian release or snapshot time "
                 "that cannot be")
    USAGE = 2, "usage: the command's words, or a ZIP that is no regular file that can be read"
    NOT_VERIFIED = 3, ("not verified: a development build, which records no build root, so "
                       "that nothing can build it again")
    NOTHING_COMPARED = 4, ("nothing compared, for a reason of this machine or of the archives: "
                           "disk, a read-only or partial clone, git refusing the repository, no "
                           "mmdebstrap or no user namespaces, an archive that does not answer or "
                           "whose indexes the keyring's keys do not sign, an interrupted "
                           "rebuild: no evidence against the zip")
    NOT_THE_RELEASE = 5, ("not the release: its commit is not the one that the tag vVERSION "
                          "names on origin's main with that version in project(), or its "
                          "read-me names another project page than this clone's origin; "
                          "nothing of that commit was run")
    INTERRUPTED = 130, "interrupted"

    def __new__(cls, code, meaning):
        member = int.__new__(cls, code)
        member._value_ = code
        member.meaning = meaning
        return member


class Failed(Exception):
    """The zip, or the build, is not what it must be: exit 1."""


class CannotCompare(Exception):
    """Nothing could be compared, for a reason of this machine: exit 4."""


class NotTheRelease(Exception):
    """The zip names a commit that is not this clone's release: exit 5."""


class Usage(Exception):
    """The command's words, or its ZIP, cannot be used: exit 2."""


# Control characters (C0, C1), format characters (the bidi overrides among
# them) and line separators: what could move or hide text on a terminal.
UNSAFE = re.compile(r"[\x00-\x1f\x7f-\x9f\u061c\u200b-\u200f\u2028-\u202e"
                    r"\u2060-\u206f\ufeff\ufff9-\ufffb]")


def shown(text):
    """TEXT as it may reach a terminal: each unsafe character escaped."""
    return UNSAFE.sub(lambda m: repr(m[0])[1:-1] if ord(m[0]) < 0x100 else
                      f"\\u{ord(m[0]):04x}", str(text))


LOG = sys.stdout  # where say() writes: stderr where stdout carries a JSON verdict


def say(*lines, file=None):
    """Prints each line, escaped, after "dist: ". Where the reader has gone
    (a closed pipe), the rest is dropped and the run goes on to its end."""
    file = file or LOG
    for line in lines:
        try:
            print("dist: " + shown(line), file=file, flush=True)
        except BrokenPipeError:
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, file.fileno())
            os.close(devnull)


def first_difference(a, b):
    """The offset of the first byte in which A and B differ."""
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
