"""tools/dist's program, run by Debian's /usr/bin/python3 -I: the release
tool is the package release/ beside this file (`tools/dist --help`)."""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from release.cli import main  # noqa: E402  (found through the path above)

sys.exit(main(sys.argv[1:]))
