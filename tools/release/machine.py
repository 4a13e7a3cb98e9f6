# The record of the machine that builds: in a build root (KINSHU_ROOT_LOCK
# names the lock it was made from, which dpkg here must bear out) that
# lock, the Debian release and snapshot it names and every package of it;
# elsewhere a development build's, with the machine's own Debian release.
# Both name the versions of the packages that decide the zip's bytes.

import os
import platform
import sys

from . import lock
from .buildinfo import FIELDS
from .outcome import Failed
from .processes import run

# The packages whose versions decide kinshu.exe's bytes: the compiler and its
# run-time libraries, the assembler and linker, the Windows headers and
# import libraries, the build tools, and the tool that attaches a signature.
# Python and zlib, also named in BUILDINFO.txt, decide only the zip's.
EXE_PACKAGES = (
    "g++-mingw-w64-i686-posix", "gcc-mingw-w64-i686-posix",
    "binutils-mingw-w64-i686", "mingw-w64-i686-dev", "mingw-w64-common",
    "cmake", "ninja-build", "osslsigncode")


def debian_release():
    """The Debian release, without its point release: a point release changes
    none of the packages that decide the bytes by itself."""
    r = platform.freedesktop_os_release()
    text = f"Debian {r.get('VERSION_ID', '?')} ({r.get('VERSION_CODENAME', '?')})"
    if r.get("ID") != "debian" or not FIELDS["Built on"].fullmatch(text):
        raise Failed(f"the release is built on Debian 12 or 13, not on "
                     f"{r.get('PRETTY_NAME', 'this system')}")
    return text


def dpkg(*args):
    return run(["dpkg-query", "-W", *args], capture=True).stdout.decode().splitlines()


def toolchain(signed):
    """The "package version" pairs that decide the zip's bytes, sorted."""
    arch = run(["dpkg", "--print-architecture"], capture=True).stdout.decode().strip()
    py = "%d.%d" % sys.version_info[:2]
    names = [p for p in EXE_PACKAGES if signed or p != "osslsigncode"]
    names += [f"python{py}-minimal", f"libpython{py}-stdlib:{arch}", f"zlib1g:{arch}"]
    return sorted(tuple(line.split(" ", 1)) for line in dpkg("-f=${Package} ${Version}\\n", *names))


def machine_record(signed):
    """What BUILDINFO.txt records of this machine."""
    record = {"Built on": debian_release(), "Snapshot": None, "packages": toolchain(signed),
              "root": None}
    path = os.environ.get("KINSHU_ROOT_LOCK")
    if not path:
        return record
    root = lock.read(path)
    here = [line[3:] for line in dpkg("-f=${db:Status-Abbrev}${Package}:${Architecture} ${Version}\\n")
            if line.startswith("ii ")]
    if sorted(here) != root.versions():
        raise Failed(f"this machine's packages are not those of {path}, KINSHU_ROOT_LOCK")
    return dict(record, **{"Built on": root.built_on, "Snapshot": root.snapshot,
                           "root": [tuple(e) for e in root.entries]})
