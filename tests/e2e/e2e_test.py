"""A player's session with the real program in a real X window."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from xgame import BLACK, BLUE, RED, WHITE, XGame, centred, shows_text

FIELD = (0, 100, 1280, 620)
BANNER_AREA = (200, 300, 880, 120)
BLUE_COLUMNS = (0, 0, 10, 720)
RED_COLUMNS = (1270, 0, 10, 720)


def ball(screen):
    """The ball's white disc in the field: (x, y, w, h)."""
    return screen.bounds(WHITE, FIELD)


def lost(screen):
    return screen.count(RED, BANNER_AREA) > 0


def on_a_fresh_diagonal(screen, lowest):
    """The ball still travels its first diagonal: from x 640 and a start height in range."""
    found = ball(screen)
    if found is None or found[2:] != (40, 40):
        return False
    x, y = found[:2]
    travelled = x - 640
    return travelled >= 0 and travelled % 2 == 0 and lowest <= y - travelled <= 600


class RealWindow(unittest.TestCase):
    def setUp(self):
        self.x = XGame()
        self.addCleanup(self.x.stop)

    @staticmethod
    def top_of_paddle(screen, columns):
        found = screen.bounds(BLUE if columns is BLUE_COLUMNS else RED, columns)
        return found[1] if found else None

    def test_window_and_first_frame(self):
        self.assertIn('"Zerrit"', self.x.caption_line)
        info = self.x.run("xwininfo", "-id", self.x.window).stdout
        self.assertIn("Width: 1280", info)
        self.assertIn("Height: 720", info)

        screen = self.x.capture()
        where = screen.save("first-frame")
        self.assertEqual(screen.count(WHITE, (0, 96, 1280, 2)), 2560, "separator rows, " + where)
        self.assertEqual(screen.count(WHITE, (0, 98, 1280, 2)), 0, where)
        self.assertEqual(screen.bounds(BLUE, FIELD), (0, 200, 10, 100), where)
        self.assertEqual(screen.bounds(RED, FIELD), (1270, 200, 10, 100), where)
        self.assertTrue(on_a_fresh_diagonal(screen, 120), "ball from x 640: %s" % where)
        for text, corner in [("Level: 1", centred("Level: 1", (200, 50))),
                             ("Current Score: 0", centred("Current Score: 0", (600, 50))),
                             ("High Score: 0", centred("High Score: 0", (1050, 50)))]:
            self.assertTrue(shows_text(screen, text, corner), "%s label, %s" % (text, where))
        band = (0, 0, 1280, 100)
        self.assertEqual(screen.count(BLACK, band) + screen.count(WHITE, band), 128000, where)
        # Everything in the field but the sprites is black.
        sprites = 2000 + screen.count(WHITE, FIELD)
        self.assertEqual(screen.count(BLACK, FIELD) + sprites, 1280 * 620, where)

    def steer(self, columns, towards_edge, back, edge_top):
        """Holds the key towards the edge until the paddle rests there, then comes back.

        Keys do nothing while the game is lost, so a loss on the way means a new game and a
        new try."""
        for attempt in range(3):
            try:
                return self.steer_once(columns, towards_edge, back, edge_top)
            except AssertionError:
                self.x.key("keyup", towards_edge)
                self.x.key("keyup", back)
                if attempt == 2 or not lost(self.x.capture()):
                    raise
                self.x.key("key", "space")
                self.x.wait_for(lambda s: not lost(s), "a new game")
                self.x.wait_for(lambda s: self.top_of_paddle(s, columns) == 200,
                                "the paddle back at its start")

    def steer_once(self, columns, towards_edge, back, edge_top):
        self.x.key("keydown", towards_edge)
        self.x.wait_for(lambda s: self.top_of_paddle(s, columns) == edge_top,
                        "paddle resting at %d" % edge_top, give_up=lost)
        time.sleep(0.1)
        still = self.x.capture()
        self.assertEqual(self.top_of_paddle(still, columns), edge_top,
                         "the paddle stops at the limit: " + still.save("at-limit"))
        self.x.key("keyup", towards_edge)
        self.x.key("keydown", back)
        self.x.wait_for(lambda s: abs(self.top_of_paddle(s, columns) - edge_top) >= 20,
                        "paddle coming back from %d" % edge_top, give_up=lost)
        self.x.key("keyup", back)

    # One trip to an edge a game: the first ball is lost at the earliest 2.5 s in,
    # and keys do nothing while the game is lost.
    def test_blue_paddle_up_to_its_limit_with_w(self):
        self.steer(BLUE_COLUMNS, "w", "s", 98)

    def test_blue_paddle_down_to_its_limit_with_s(self):
        self.steer(BLUE_COLUMNS, "s", "w", 622)

    def test_red_paddle_up_to_its_limit_with_up(self):
        self.steer(RED_COLUMNS, "Up", "Down", 98)

    def test_red_paddle_down_to_its_limit_with_down(self):
        self.steer(RED_COLUMNS, "Down", "Up", 622)

    def test_lost_banner_and_space_start_a_new_game(self):
        at_loss = self.x.wait_for(lost, "the lost banner", bound=60)
        where = at_loss.save("lost")
        score = next((n for n in range(40) if shows_text(
            at_loss, "Current Score: %d" % n, centred("Current Score: 0", (600, 50)))), None)
        self.assertIsNotNone(score, "the score label reads a number: " + where)
        self.assertTrue(shows_text(at_loss, "You lost!, Press [Space] to restart",
                                   centred("You lost!, Press [Space] to restart", (640, 360)),
                                   colour=RED), where)
        self.assertTrue(shows_text(at_loss, "High Score: 0", centred("High Score: 0", (1050, 50))),
                        "the high score waits for the restart: " + where)

        self.x.key("key", "space")
        after = self.x.wait_for(lambda s: not lost(s), "the banner going away")
        where = after.save("restarted")
        self.assertTrue(on_a_fresh_diagonal(after, 140), "ball back from x 640: " + where)
        high = "High Score: %d" % score
        self.assertTrue(shows_text(after, high, centred(high, (1050, 50))), where)
        self.assertEqual(after.bounds(BLUE, BLUE_COLUMNS), (0, 200, 10, 100), where)

    def test_close_request_ends_the_program(self):
        time.sleep(0.3)
        self.x.close_request()
        status = self.x.game.wait(timeout=10)
        self.assertEqual(status, 0, self.x.stderr())
        self.assertNotIn("level 2", self.x.stdout())
        self.assertEqual(self.x.stderr(), "")


class Installed(unittest.TestCase):
    def test_installed_launcher_starts_from_any_folder(self):
        prefix = tempfile.mkdtemp(prefix="zerrit-prefix-")
        self.addCleanup(shutil.rmtree, prefix, True)
        subprocess.run(["cmake", "--install", os.environ["ZERRIT_BUILD_DIR"], "--prefix", prefix],
                       check=True, capture_output=True, timeout=60)
        launcher = os.path.join(prefix, "bin", "zerrit")
        with open(os.path.join(prefix, "share", "applications", "zerrit.desktop")) as entry:
            self.assertIn("Exec=" + launcher, entry.read())
        # Started from a folder with no font in it, the launcher finds the installed one.
        x = XGame(command=(launcher,), with_font=False)
        self.addCleanup(x.stop)
        screen = x.capture()
        self.assertEqual(screen.count(WHITE, (0, 96, 1280, 2)), 2560, screen.save("installed"))
        self.assertTrue(shows_text(screen, "Level: 1", centred("Level: 1", (200, 50))))


if __name__ == "__main__":
    unittest.main()
