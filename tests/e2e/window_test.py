"""The real program's window at other sizes, fullscreen, and paused, as players meet them."""

import time
import unittest

from pictures import (FIELD, FPS_LABEL, check_fresh_game, field_differs, high_score_after,
                      letterboxed, lost, size_is)
from xgame import BLACK, BLUE, RED, WHITE, XGame, text_picture

BANNER_AREA = (200, 300, 880, 220)


def same_apart_from(a, b, left_out):
    """Every pixel equal but inside the rectangle left out."""
    lx, ly, lw, lh = left_out
    for y in range(a.height):
        row_a = a.values[y * a.width:(y + 1) * a.width]
        row_b = b.values[y * b.width:(y + 1) * b.width]
        if ly <= y < ly + lh:
            row_a, row_b = row_a[lx + lw:], row_b[lx + lw:]
        if row_a != row_b:
            return False
    return True


class Resized(unittest.TestCase):
    """No window manager: the window is resized from outside, as tiling managers do."""

    def setUp(self):
        self.x = XGame(screen="1920x1080")
        self.addCleanup(self.x.stop)

    def resize(self, width, height, separator_rows):
        """Resizes the window and waits for a frame at the new size: the separator's rows."""
        self.x.run("xdotool", "windowmove", self.x.window, "0", "0")
        self.x.run("xdotool", "windowsize", self.x.window, str(width), str(height))
        first, count = separator_rows
        return self.x.wait_for(
            lambda s: (s.width, s.height) == (width, height) and
            s.count(WHITE, (0, first, width, count)) == width * count,
            "a frame at %d x %d" % (width, height))

    def still_playing(self, area, name):
        """Two captures a moment apart differ in the field of a game in play: the picture
        never freezes. A game that is lost before or while it is watched, and so stands
        still, is started anew and watched again."""
        for _ in range(3):
            first = self.x.capture()
            if lost(first):
                self.x.key("key", "space")
                first = self.x.wait_for(lambda s: not lost(s), "a new game " + name)
            try:
                return self.x.wait_for(lambda s: field_differs(first, s, area) and not lost(s),
                                       "the ball moving " + name, bound=5, give_up=lost)
            except AssertionError:
                if not lost(self.x.capture()):
                    raise
        self.fail("every game was lost before it could be watched " + name)

    def test_resized_windows_keep_playing_scaled_and_letterboxed(self):
        # Rows 96 and 97 at 0.625 are the one row 75 + 60.
        screen = self.resize(800, 600, (135, 1))
        where = screen.save("800x600")
        self.assertEqual(screen.count(BLACK, (0, 0, 800, 75)), 800 * 75, "bar above: " + where)
        self.assertEqual(screen.count(BLACK, (0, 525, 800, 75)), 800 * 75, "bar below: " + where)
        self.assertEqual(screen.count(WHITE, (0, 134, 800, 1)), 0, where)
        self.assertEqual(screen.count(WHITE, (0, 136, 800, 1)), 0, where)
        self.still_playing((0, 140, 800, 385), "at 800 x 600")

        # Rows 96 and 97 at 1.5 are rows 144 to 146; nothing around them is white.
        screen = self.resize(1920, 1080, (144, 3))
        where = screen.save("1920x1080")
        self.assertEqual(screen.count(WHITE, (0, 143, 1920, 1)), 0, where)
        self.assertEqual(screen.count(WHITE, (0, 147, 1920, 1)), 0, where)
        self.assertEqual(screen.bounds((0, 0, 255), (0, 150, 1920, 930))[0::2], (0, 15), where)
        self.still_playing((0, 150, 1920, 930), "at 1920 x 1080")

        self.resize(1280, 720, (96, 2))
        self.still_playing(FIELD, "back at 1280 x 720")
        # A new game's first frames are exactly what they always were; the high score is
        # what the games before it, however many were watched, left.
        high_score = high_score_after(self.x.wait_for(lost, "a loss", bound=60))
        self.x.key("key", "space")
        screen = self.x.wait_for(lambda s: not lost(s), "a new game")
        check_fresh_game(self, screen, "restarted-at-1280x720", 140, 600, high_score)

    def test_a_size_changed_on_one_side_only_is_letterboxed_for_it(self):
        self.x.run("xdotool", "windowmove", self.x.window, "0", "0")
        # Wider only: bars left and right, the picture unscaled between them, its paddles
        # moved over by the bar. Then taller only: bars above and below.
        for width, height, paddles in [(1600, 720, ((160, 200, 10, 100), (1430, 200, 10, 100))),
                                       (1600, 1000, None)]:
            self.x.run("xdotool", "windowsize", self.x.window, str(width), str(height))
            self.x.wait_for(
                size_is(width, height, lambda s: letterboxed(s) and (
                    not paddles or (s.bounds(BLUE, (0, 100, 320, 620)),
                                    s.bounds(RED, (1280, 100, 320, 620))) == paddles)),
                "the picture letterboxed at %d x %d" % (width, height))


class UnderAWindowManager(unittest.TestCase):
    def setUp(self):
        self.x = XGame(screen="1600x1200", window_manager=True)
        self.addCleanup(self.x.stop)

    def test_f11_fills_the_screen_letterboxed_and_f11_again_restores(self):
        self.x.key("key", "F11")
        screen = self.x.wait_for(lambda s: (s.width, s.height) == (1600, 1200), "fullscreen")
        # 1600 wide at 1.25 is 900 high: bars of 150 rows above and below.
        screen = self.x.wait_for(lambda s: s.count(WHITE, (0, 270, 1600, 2)) == 3200,
                                 "the scaled separator at rows 270 and 271")
        where = screen.save("fullscreen")
        self.assertEqual(screen.count(BLACK, (0, 0, 1600, 150)), 1600 * 150, where)
        self.assertEqual(screen.count(BLACK, (0, 1050, 1600, 150)), 1600 * 150, where)
        self.x.key("key", "F11")
        screen = self.x.wait_for(lambda s: (s.width, s.height) == (1280, 720), "the window again")
        self.x.wait_for(lambda s: s.count(WHITE, (0, 96, 1280, 2)) == 2560, "the field unscaled")

    def paused_still(self):
        """Paused: the banner shows and nothing but the frame-rate label changes.

        The banner's glyphs are white over whatever lies beneath, so the area holds at least
        as much white as the words have ink; a ball alone there holds less. A window shown
        again may briefly hold what it showed before it was hidden."""
        _, _, rows = text_picture("Paused, press [P] to resume")
        ink = sum(row.count("1") for row in rows)
        first = self.x.wait_for(lambda s: s.count(WHITE, BANNER_AREA) >= ink, "the pause banner")
        time.sleep(0.3)
        second = self.x.capture()
        self.assertTrue(same_apart_from(first, second, FPS_LABEL),
                        "paused, yet the field changed: %s %s" % (first.save("paused-1"),
                                                                 second.save("paused-2")))

    def test_p_pauses_and_resumes_and_minimising_pauses(self):
        self.x.key("key", "p")
        self.paused_still()
        self.x.key("key", "p")
        first = self.x.capture()
        self.x.wait_for(lambda s: field_differs(first, s, FIELD), "play resuming", bound=5)

        self.x.run("xdotool", "windowminimize", "--sync", self.x.window, timeout=10)
        self.x.run("xdotool", "windowactivate", "--sync", self.x.window, timeout=10)
        self.paused_still()


if __name__ == "__main__":
    unittest.main()
