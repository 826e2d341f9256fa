#!/usr/bin/env python3
"""Captures docs/screenshot.png from the real game in a real X window under Xvfb.

    python3 scripts/screenshot.py build/zerrit docs/screenshot.png

The run's seed is fixed; the picture is taken once the first return has sent the ball back
across the field, so that the score shows 1."""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
os.environ.setdefault("ZERRIT_BINARY", os.path.abspath(sys.argv[1]))
os.environ.setdefault("ZERRIT_FONT", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
os.environ.setdefault("ZERRIT_SEND_CLOSE", "")
os.environ.setdefault("ZERRIT_TEXT_PICTURE", "")
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from xgame import WHITE, XGame  # noqa: E402

FIELD = (0, 100, 1280, 620)
SEED_RETURNED_BY_RED = 4


def write_png(screen, path):
    rows = b"".join(
        b"\0" + bytes(c for v in screen.values[y * screen.width:(y + 1) * screen.width]
                      for c in ((v >> 16) & 255, (v >> 8) & 255, v & 255))
        for y in range(screen.height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", screen.width, screen.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    x = XGame(seed=SEED_RETURNED_BY_RED)
    try:
        last = None

        def coming_back(screen):
            nonlocal last
            ball = screen.bounds(WHITE, FIELD)
            back = ball and last is not None and ball[0] < last and 500 < ball[0] < 900
            last = ball[0] if ball else None
            return back

        try:
            screen = x.wait_for(coming_back, "the ball coming back mid-field", bound=30)
        except AssertionError as never:
            print(never, file=sys.stderr)
            return 1
        write_png(screen, sys.argv[2])
        print("wrote", sys.argv[2])
        return 0
    finally:
        x.stop()


if __name__ == "__main__":
    sys.exit(main())
