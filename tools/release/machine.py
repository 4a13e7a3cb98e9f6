# The record of the machine that builds: in a build root (KINSHU_ROOT_LOCK
# names the lock that the root was made from, and held against before the
# build began) that lock, the Debian release and snapshot it names and
# every package of it; elsewhere a development build's, with the machine's
# own Debian release alone.

import os
import platform

from . import lock
from .buildinfo import FIELDS
from .outcome import Failed


def debian_release():
    """The Debian release, without its point release."""
    r = platform.freedesktop_os_release()
    text = f"Debian {r.get('VERSION_ID', '?')} ({r.get('VERSION_CODENAME', '?')})"
    if r.get("ID") != "debian" or not FIELDS["Built on"].fullmatch(text):
        raise Failed(f"the release is built on Debian 12 or 13, not on "
                     f"{r.get('PRETTY_NAME', 'this system')}")
    return text


def machine_record():
    """What BUILDINFO.txt records of this machine."""
    path = os.environ.get("KINSHU_ROOT_LOCK")
    if not path:
        return {"Built on": debian_release(), "Snapshot": None, "root": None}
    root = lock.read(path)
    return {"Built on": root.built_on, "Snapshot": root.snapshot,
            "root": [tuple(e) for e in root.entries]}
