"""What a replay ends on in a real window. With ZERRIT_KEEP_LAST_FRAME set the game keeps its
last frame on screen until the window is closed, and says when it is there; each build's
window is then read and compared, the frame-rate label left out: it tells how fast each
system ran the frames, not the game.

As a program: `last_picture.py REPLAY OUT.ppm` plays REPLAY with the Linux build in an X
window and writes the picture it ends on, for the page's test to compare with."""

import sys

from pictures import FPS_LABEL
from waiting import TimedOut, wait_until
from xgame import ZERRIT, XGame

KEEP = {"ZERRIT_KEEP_LAST_FRAME": "1"}
OVER = "replay over: its last frame stays until the window closes"


def last_picture(x, like=None):
    """The picture a game started with KEEP ends its replay on, once it says it is there: the
    first capture that matches `like` where given, else once two in a row agree (a window's
    copy may be read between its parts)."""
    def over():
        if x.game.poll() is not None:
            raise AssertionError("the game ended with %s before its last frame: %s"
                                 % (x.game.returncode, x.stderr()))
        return OVER in x.stdout().splitlines()

    wait_until(over, "the replay's end", bound=120)
    if like:
        try:
            return x.wait_for(lambda screen: not differences(screen, like), "the last frame")
        except TimedOut as error:
            raise AssertionError("%s; the one expected saved at %s"
                                 % (error, like.save("expected-last-frame"))) from None
    earlier = []

    def settled(screen):
        if earlier and earlier[0].values == screen.values:
            return True
        earlier[:] = [screen]
        return False

    return x.wait_for(settled, "the last frame shown whole")


def differences(a, b):
    """The rows of two 1280 x 720 pictures that differ, the frame-rate label aside: a row of
    the label's height is compared right of it."""
    x0, y0, w, h = FPS_LABEL
    rows = []
    for y in range(720):
        start = y * 1280 + (x0 + w if y0 <= y < y0 + h else 0)
        if a.values[start:(y + 1) * 1280] != b.values[start:(y + 1) * 1280]:
            rows.append(y)
    return rows


def main(replay, out):
    x = XGame(command=(ZERRIT, "--replay", replay), env=KEEP)
    try:
        picture = last_picture(x)
        x.close_request()
        status = x.game.wait(timeout=20)
        if status != 0 or x.stderr():
            raise AssertionError("the window's replay ended with %s: %s" % (status, x.stderr()))
    finally:
        x.stop()
    with open(out, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (picture.width, picture.height))
        f.write(bytes(c for v in picture.values for c in (v >> 16, (v >> 8) & 255, v & 255)))


if __name__ == "__main__":
    main(*sys.argv[1:])
