# How a run of tools/dist ends: its exit codes, written once, the failures
# that carry one, and the one way its lines reach the terminal.

import enum
import sys


class Exit(enum.IntEnum):
    """tools/dist's exit codes, each with what it means; --verify's verdicts
    are those from 0 to 5."""
    VERIFIED = 0, "done; for --verify, verified"
    FAILED = 1, ("failed: the zip is not what its commit builds, or not a release zip in its "
                 "one form, or its commit is on no branch or tag of this clone")
    USAGE = 2, "usage"
    NOT_VERIFIED = 3, ("not verified: only kinshu.exe differs, and this machine has other "
                       "versions of the packages that decide its bytes (each is named)")
    NOTHING_COMPARED = 4, ("nothing compared: the commit is not in this clone, or the "
                           "rebuild failed on this machine; no evidence against the zip")
    NOT_THE_RELEASE = 5, ("not the release: the files are what the commit builds, but the "
                          "commit is not the tag vVERSION's, or the read-me names another "
                          "project page than this clone's origin")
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


def say(*lines, file=None):
    for line in lines:
        print("dist: " + line, file=file or sys.stdout, flush=True)


def first_difference(a, b):
    """The offset of the first byte in which A and B differ."""
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
