# The record of the machine that builds: the Debian release, the versions
# of the packages that decide the zip's bytes, and where apt uses only the
# committed snapshot, that snapshot and every package of the build root.

import platform
import sys

from .buildinfo import FIELDS
from .buildroot import root_record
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


def toolchain(signed):
    """The "package version" pairs that decide the zip's bytes, sorted."""
    arch = run(["dpkg", "--print-architecture"], capture=True).stdout.decode().strip()
    py = "%d.%d" % sys.version_info[:2]
    names = [p for p in EXE_PACKAGES if signed or p != "osslsigncode"]
    names += [f"python{py}-minimal", f"libpython{py}-stdlib:{arch}", f"zlib1g:{arch}"]
    out = run(["dpkg-query", "-W", "-f=${Package} ${Version}\\n", *names],
              capture=True).stdout.decode()
    return sorted(tuple(line.split(" ", 1)) for line in out.splitlines())


def machine_record(signed):
    """What BUILDINFO.txt records of this machine."""
    snapshot, root = root_record()
    return {"Built on": debian_release(), "Snapshot": snapshot,
            "packages": toolchain(signed), "root": root}
