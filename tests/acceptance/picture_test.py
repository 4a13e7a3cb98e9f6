"""The picture program as the release workflow runs it on Windows: it takes
kinshu's three pictures and holds them to what they must be (it fails
otherwise); and its check of a saved pair refuses pairs that are not
kinshu's.   picture_test.py WINE_RUN KINSHU_PICTURE.EXE OUT_DIR"""
import os
import struct
import subprocess
import sys

wine_run, program, out = sys.argv[1:]
os.makedirs(out, exist_ok=True)
first = os.path.join(out, "kinshu.bmp")


def run(*args):
    r = subprocess.run([wine_run, program, *args], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


# A loaded machine may keep kinshu's window from appearing in the driver's
# time: that, and only that, is tried once more.
for _ in (1, 2):
    code, said = run("Z:" + first)
    if "did not appear" not in said:
        break
assert code == 0, said
print(said.strip())
with open(first, "rb") as f:
    data = f.read()
offset, height = struct.unpack_from("<I", data, 10)[0], struct.unpack_from("<i", data, 22)[0]
stride = (len(data) - offset) // height
# BMP rows are bottom-up: the caption's are the last.
for case, picture in {
        "one colour": data[:offset] + b"\xc8" * (len(data) - offset),
        "the wrong size": data[:22] + struct.pack("<i", height - 50) + data[26:offset]
                          + data[offset + 50 * stride:],
        "no caption": data[:len(data) - 16 * stride] + b"\0" * 16 * stride,
        "no scroll": data}.items():
    path = os.path.join(out, case.replace(" ", "-") + ".bmp")
    with open(path, "wb") as f:
        f.write(picture)
    code, said = run("--check", "Z:" + path, "Z:" + (first if case == "no scroll" else path))
    assert code == 1 and "are not kinshu's" in said, f"{case}: exit {code}: {said}"
    print(f"{case}: refused: {said.strip().splitlines()[-1]}")
