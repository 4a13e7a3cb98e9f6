"""Runs the picture program (as the release workflow does on Windows) and checks its two
pictures: kinshu's window at its size, drawn, and the second the first with only the list
scrolled.   picture_check.py WINE_RUN KINSHU_PICTURE.EXE OUT_DIR"""
import os
import struct
import subprocess
import sys

wine_run, program, out = sys.argv[1:]
os.makedirs(out, exist_ok=True)
first, second = os.path.join(out, "kinshu.bmp"), os.path.join(out, "kinshu-right.bmp")
for old in (first, second):
    if os.path.exists(old):
        os.remove(old)
subprocess.run([wine_run, program, "Z:" + first], check=True)


def rows(path):
    """A 24-bit BMP's width and height, and its rows from the top."""
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert data[:2] == b"BM" and bits == 24, f"{path} is no 24-bit BMP"
    stride = (width * 3 + 3) & ~3
    return width, height, [data[offset + y * stride:offset + y * stride + width * 3]
                           for y in reversed(range(height))]


(w, h, a), (_, _, b) = rows(first), rows(second)
assert (w, h) == (550, 365), f"the picture is {w}x{h}, not kinshu's window (550x365)"
colours = {row[x:x + 3] for row in a for x in range(0, len(row), 3)}
assert len(colours) >= 16, f"the picture has {len(colours)} colours: nothing was drawn"
# The caption, the box and the buttons are the same in both; the list has moved.
assert a[:70] == b[:70], "the window's top differs between the two pictures"
assert a[120:300] != b[120:300], "the list did not scroll in the second picture"
print(f"{first} and {second}: kinshu's window, {len(colours)} colours, the list scrolled")
