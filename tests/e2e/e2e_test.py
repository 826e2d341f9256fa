"""A player's session with the real program in a real X window."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from displays import EveryDisplay
from pictures import BLUE_COLUMNS, RED_COLUMNS, lost, on_a_fresh_diagonal
from xgame import BLUE, RED, XGame, centred, check_launches_the_game, shows_text

# Seeds whose first ball, started at (640, y) and never touched by the blue paddle, meets the
# red paddle where each case leaves it: the next loss is then several seconds away, at the
# blue paddle, long after the case is done.
SEED_RETURNED_BY_RED_AT_START_OR_TOP = 4  # y 585: met at rows 200 and 98 alike
SEED_RETURNED_BY_RED_AT_BOTTOM = 7  # y 156: met by a red paddle resting at 622
SEED_MISSED_BY_RED = 1  # y 320: lost at the red side, 2.5 s in, with a score of 0

SEEDS = {
    "test_blue_paddle_up_to_its_limit_with_w": SEED_RETURNED_BY_RED_AT_START_OR_TOP,
    "test_blue_paddle_down_to_its_limit_with_s": SEED_RETURNED_BY_RED_AT_START_OR_TOP,
    "test_red_paddle_up_to_its_limit_with_up": SEED_RETURNED_BY_RED_AT_START_OR_TOP,
    "test_red_paddle_down_to_its_limit_with_down": SEED_RETURNED_BY_RED_AT_BOTTOM,
    "test_lost_banner_and_space_start_a_new_game": SEED_MISSED_BY_RED,
    "test_keys_by_position_on_a_french_keyboard": SEED_RETURNED_BY_RED_AT_START_OR_TOP,
}


class OnX11(EveryDisplay, unittest.TestCase):
    """Xvfb with no window manager: the picture every other display is held to."""

    display = "x11"

    def start(self, seed):
        x = XGame(seed=seed)
        self.addCleanup(x.stop)
        return x


class RealWindow(unittest.TestCase):
    def setUp(self):
        self.x = XGame(seed=SEEDS.get(self._testMethodName, 1))
        self.addCleanup(self.x.stop)

    @staticmethod
    def top_of_paddle(screen, columns):
        found = screen.bounds(BLUE if columns is BLUE_COLUMNS else RED, columns)
        return found[1] if found else None

    def test_window_title_and_size(self):
        # Its first frame, pixel for pixel, is OnX11's.
        self.assertIn('"Zerrit"', self.x.caption_line)
        info = self.x.run("xwininfo", "-id", self.x.window).stdout
        self.assertIn("Width: 1280", info)
        self.assertIn("Height: 720", info)

    def steer(self, columns, towards_edge, back, edge_top):
        """Holds the key towards the edge until the paddle rests there, then comes back.

        The seeds keep losses away, but a machine slow enough could still meet one. Keys do
        nothing while the game is lost, so a loss voids the try: a new game first, then every
        key let go (now heard), and a new try from wherever the paddle comes to rest."""
        for attempt in range(3):
            try:
                return self.steer_once(columns, towards_edge, back, edge_top)
            except AssertionError:
                if attempt == 2 or not lost(self.x.capture()):
                    raise
                self.x.key("key", "space")
                self.x.wait_for(lambda s: not lost(s), "a new game")
                self.x.key("keyup", towards_edge)
                self.x.key("keyup", back)
                self.wait_until_still(columns)

    def wait_until_still(self, columns):
        tops = []

        def still(screen):
            tops.append(self.top_of_paddle(screen, columns))
            return len(tops) >= 2 and tops[-1] == tops[-2]

        self.x.wait_for(still, "the paddle at rest")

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

    def test_window_has_the_games_icon(self):
        icon = self.x.run("xprop", "-id", self.x.window, "_NET_WM_ICON").stdout
        self.assertIn("Icon (64 x 64)", icon)

    def test_keys_by_position_on_a_french_keyboard(self):
        # On AZERTY the key where W sits on a US keyboard types z; it still moves blue up.
        layout = self.x.run("setxkbmap", "-layout", "fr")
        self.assertEqual(layout.returncode, 0, layout.stderr)
        self.assertIn("fr", self.x.run("setxkbmap", "-query").stdout)
        self.x.key("keydown", "z")
        self.x.wait_for(lambda s: self.top_of_paddle(s, BLUE_COLUMNS) < 190, "blue moving up",
                        give_up=lost)
        self.x.key("keyup", "z")

    def test_lost_banner_and_space_start_a_new_game(self):
        at_loss = self.x.wait_for(lost, "the lost banner", bound=60)
        where = at_loss.save("lost")
        score = 0  # the seed's first ball gets past the untouched red paddle
        self.assertTrue(shows_text(at_loss, "Current Score: 0",
                                   centred("Current Score: 0", (600, 50))), where)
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


class ClosedStandardOutput(unittest.TestCase):
    def test_closed_standard_descriptors_stay_closed_to_the_display(self):
        # As some launchers start programs: with a standard descriptor closed.
        for fd, redirection in ((0, "<&-"), (1, ">&-"), (2, "2>&-")):
            with self.subTest(descriptor=fd):
                x = XGame(command=("sh", "-c", 'exec "$0" ' + redirection,
                                   os.environ["ZERRIT_BINARY"]))
                self.addCleanup(x.stop)
                target = os.readlink("/proc/%d/fd/%d" % (x.game.pid, fd))
                self.assertEqual(target, "/dev/null",
                                 "descriptor %d must not be the X connection" % fd)
                x.close_request()
                self.assertEqual(x.game.wait(timeout=10), 0, x.stderr())

    def test_an_error_with_standard_error_closed_stays_out_of_the_display(self):
        # No font: the error comes after the window has opened, with the X connection open.
        # Each write shown whole: strace shows 32 bytes of one unless told more.
        x = XGame(command=("strace", "-f", "-y", "-s", "512", "-e", "trace=write",
                           "-o", "writes.log", "sh", "-c", 'exec "$0" 2>&-',
                           os.environ["ZERRIT_BINARY"]),
                  with_font=False, wait_for_window=False)
        self.addCleanup(x.stop)
        self.assertEqual(x.game.wait(timeout=20), 1)
        with open(os.path.join(x.folder, "writes.log")) as log:
            writes = [line for line in log if " write(" in line]
        error = [line for line in writes if "zerrit: no font file" in line]
        self.assertEqual(len(error), 1, "".join(writes))
        self.assertIn("write(2</dev/null>", error[0])
        self.assertFalse([line for line in writes if "socket:" in line and "zerrit" in line],
                         "".join(writes))


class Installed(unittest.TestCase):
    def install(self):
        # A prefix with a space in it, as "my games" would be.
        prefix = tempfile.mkdtemp(prefix="zerrit prefix ")
        self.addCleanup(shutil.rmtree, prefix, True)
        subprocess.run(["cmake", "--install", os.environ["ZERRIT_BUILD_DIR"], "--prefix", prefix],
                       check=True, capture_output=True, timeout=60)
        return prefix

    def test_installed_launcher_starts_from_any_folder(self):
        # Started from a folder with no font in it, the launcher finds the installed one.
        check_launches_the_game(self, (os.path.join(self.install(), "bin", "zerrit"),),
                                "installed")

    def test_menu_entry_validates_and_launches(self):
        prefix = self.install()
        entry = os.path.join(prefix, "share", "applications", "org.zerrit.Zerrit.desktop")
        with open(entry) as f:
            self.assertIn('Exec="%s/bin/zerrit"' % prefix, f.read())
        check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True,
                               timeout=30)
        self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""))
        # gio starts the entry's command and returns; the game is found by its window.
        check_launches_the_game(self, ("gio", "launch", entry), "menu-entry", detached=True)


if __name__ == "__main__":
    unittest.main()
