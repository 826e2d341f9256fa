"""The icon the window shows is the one installed for menus and docks."""

import os
import struct
import subprocess
import unittest
import zlib

ICON_PICTURE = os.environ["ZERRIT_ICON_PICTURE"]
INSTALLED_ICON = os.path.join(os.environ["ZERRIT_BUILD_DIR"], "icons", "64",
                              "org.zerrit.Zerrit.png")


def read_png(path):
    """An 8-bit RGB or RGBA PNG as rows of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "an 8-bit RGB or RGBA picture"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def drawn_icon():
    """The icon the game draws, as rows of (r, g, b)."""
    out = subprocess.run([ICON_PICTURE], capture_output=True, text=True, check=True,
                         timeout=20).stdout.split("\n")
    width, height = map(int, out[0].split())
    return [[tuple((int(v, 16) >> s) & 255 for s in (16, 8, 0)) for v in line.split()]
            for line in out[1:1 + height]]


def bounds(rows, inside):
    """The smallest (left, top, right, bottom) holding every pixel for which inside is true."""
    found = [(x, y) for y, row in enumerate(rows) for x, pixel in enumerate(row) if inside(pixel)]
    xs, ys = [x for x, _ in found], [y for _, y in found]
    return (min(xs), min(ys), max(xs), max(ys)) if found else None


class WindowIcon(unittest.TestCase):
    def test_drawn_icon_matches_the_installed_one(self):
        drawn = drawn_icon()
        width, height = len(drawn[0]), len(drawn)
        installed = read_png(INSTALLED_ICON)
        self.assertEqual((width, height), (len(installed[0]), len(installed)))
        # Edges the SVG renderer smooths may differ; every pixel it gives in one of the
        # icon's own colours must be that colour in the drawn icon too, and those are nearly all.
        palette = {(0, 0, 0), (0, 0, 255), (255, 0, 0), (255, 255, 255)}
        pure = mismatched = 0
        for y in range(height):
            for x in range(width):
                if installed[y][x] in palette:
                    pure += 1
                    if drawn[y][x] != installed[y][x]:
                        mismatched += 1
                        print("at", (x, y), "installed", installed[y][x], "drawn", drawn[y][x])
        self.assertEqual(mismatched, 0)
        self.assertGreater(pure, width * height * 9 // 10)

    def test_the_ball_is_as_large_as_the_installed_ones(self):
        # The ball's edge rows and columns are smoothed in the installed icon, so the pixel
        # comparison passes over them: there, the ball reaches every pixel it covers half of.
        installed = bounds(read_png(INSTALLED_ICON), lambda p: p[0] == p[1] == p[2] >= 128)
        self.assertEqual(bounds(drawn_icon(), lambda p: p == (255, 255, 255)), installed)


if __name__ == "__main__":
    unittest.main()
