# How a run of tools/dist ends: its exit codes, written once, the failures
# that carry one, and the one way its lines reach the terminal.

import enum
import os
import re
import sys


class Exit(enum.IntEnum):
    """tools/dist's exit codes, each with what it means (the README's table
    of them says more); --verify's verdicts are those from 0 to 5."""
    VERIFIED = 0, ("done; for --verify, verified: the zip is, byte for byte, what its commit "
                   "builds in the root that it records, and that commit is this clone's release")
    FAILED = 1, ("failed: the zip is not what its commit builds (the files that differ are "
                 "named), or what it records cannot be right")
    USAGE = 2, "usage: the command's words, or a ZIP that is no regular file that can be read"
    NOT_VERIFIED = 3, "not verified: a development build, which records no build root"
    NOTHING_COMPARED = 4, ("nothing compared, for a reason of this machine or of the archives "
                           "(named): no evidence against the zip")
    NOT_THE_RELEASE = 5, ("not the release: its commit is not the one that the tag vVERSION names "
                          "on origin's main, or its read-me names another project page than "
                          "this clone's origin; nothing of that commit was run")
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


def say(*lines):
    """Prints each line, escaped, after "dist: ". Where the reader has gone
    (a closed pipe), the rest is dropped and the run goes on to its end."""
    for line in lines:
        try:
            print("dist: " + shown(line), file=LOG, flush=True)
        except BrokenPipeError:
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, LOG.fileno())
            os.close(devnull)
