"""The real program on desktops as players have them: window managers or none, small
screens, other colour depths and layouts, other windows taking the keyboard."""

import os
import subprocess
import unittest

from e2e_test import BLUE_COLUMNS, FIELD, check_fresh_game
from window_test import field_differs
from xgame import BLACK, BLUE, WHITE, XGame, centred, shows_text, text_picture

PAUSE_AREA = (200, 380, 880, 60)
ID = "org.zerrit.Zerrit"


def scale_for(width, height):
    """Where the 1280 × 720 picture lands in a window of this size, as the game puts it."""
    if width * 720 <= height * 1280:
        w, h = width, width * 720 // 1280
    else:
        w, h = height * 1280 // 720, height
    return (width - w) // 2, (height - h) // 2, w, h


def letterboxed(screen):
    """The picture is scaled for the capture's size: the separator's first row white across
    the picture, black bars around it, nothing white above the separator's rows."""
    x, y, w, h = scale_for(screen.width, screen.height)
    # The first scaled row that shows row 96: each shows the row under its centre.
    first_row = y + next(r for r in range(h) if (2 * r + 1) * 720 // (2 * h) >= 96)
    bars = [(0, 0, screen.width, y), (0, y + h, screen.width, screen.height - y - h),
            (0, 0, x, screen.height), (x + w, 0, screen.width - x - w, screen.height)]
    return (screen.count(WHITE, (x, first_row, w, 1)) == w and
            screen.count(WHITE, (0, first_row, screen.width, 1)) == w and
            all(screen.count(BLACK, bar) == bar[2] * bar[3] for bar in bars if bar[2] * bar[3]))


def paused(screen):
    _, _, rows = text_picture("Paused, press [P] to resume")
    return screen.count(WHITE, PAUSE_AREA) >= sum(row.count("1") for row in rows)


def blue_top(screen):
    found = screen.bounds(BLUE, BLUE_COLUMNS)
    return found[1] if found else None


def check_another_window_taking_the_keyboard_pauses(x):
    """A clock in the corner takes the keyboard: the game pauses, and P resumes it."""
    x._start(["xclock", "-geometry", "100x100+0+0"], env=x.env, stdout=subprocess.DEVNULL,
             stderr=subprocess.DEVNULL)
    found = x.run("xdotool", "search", "--sync", "--classname", "xclock",
                  timeout=30).stdout.split()
    x.run("xdotool", "windowfocus", "--sync", found[0], timeout=30)
    x.wait_for(paused, "the pause when the clock took the keyboard")
    x.run("xdotool", "windowactivate", "--sync", x.window)
    x.key("key", "p")
    first = x.wait_for(lambda s: not paused(s), "the resume")
    x.wait_for(lambda s: field_differs(first, s, FIELD), "play going on", bound=5)


class UnderOpenbox(unittest.TestCase):
    def test_maximised_and_resized_the_picture_is_letterboxed_at_the_new_size(self):
        x = XGame(screen="1600x1200", window_manager=True)
        self.addCleanup(x.stop)
        x.run("wmctrl", "-i", "-r", x.window, "-b", "add,maximized_vert,maximized_horz")
        screen = x.wait_for(lambda s: s.width > 1500 and letterboxed(s), "a maximised window")
        first = screen
        x.wait_for(lambda s: field_differs(first, s, (0, 0, s.width, s.height)),
                   "play going on maximised", bound=5)
        x.run("wmctrl", "-i", "-r", x.window, "-b", "remove,maximized_vert,maximized_horz")
        x.run("wmctrl", "-i", "-r", x.window, "-e", "0,10,10,900,700")
        x.wait_for(lambda s: (s.width, s.height) == (900, 700) and letterboxed(s),
                   "a window of 900 x 700")
        x.run("wmctrl", "-i", "-r", x.window, "-e", "0,10,10,300,200")
        self.assertEqual(x.size(), (640, 360), "no smaller than half size")

    def test_on_a_small_screen_the_whole_window_opens_on_it(self):
        x = XGame(screen="1024x600", window_manager=True, window_size="1008x567")
        self.addCleanup(x.stop)
        info = x.run("xwininfo", "-id", x.window).stdout
        left = int(info.split("Absolute upper-left X:")[1].split()[0])
        top = int(info.split("Absolute upper-left Y:")[1].split()[0])
        extents = x.run("xprop", "-id", x.window, "_NET_FRAME_EXTENTS").stdout
        frame_left, frame_right, frame_top, frame_bottom = (
            int(v) for v in extents.split("=")[1].split(","))
        self.assertGreater(frame_top, 0, "openbox put a title bar on it")
        self.assertGreaterEqual(left - frame_left, 0)
        self.assertGreaterEqual(top - frame_top, 0, "the title bar is on-screen")
        self.assertLessEqual(left + 1008 + frame_right, 1024)
        self.assertLessEqual(top + 567 + frame_bottom, 600)
        x.wait_for(letterboxed, "the picture at 1008 x 567")

    def test_another_window_taking_the_keyboard_pauses(self):
        x = XGame(screen="1600x1200", window_manager=True)
        self.addCleanup(x.stop)
        check_another_window_taking_the_keyboard_pauses(x)


class WithoutAWindowManager(unittest.TestCase):
    def test_f11_twice_shows_the_picture_for_the_windows_real_size(self):
        x = XGame(screen="1920x1080")
        self.addCleanup(x.stop)
        for press in range(2):
            before = x.capture()
            x.key("key", "F11")
            # Some frames after the key: the ball has moved on.
            x.wait_for(lambda s: s.bounds(WHITE, FIELD) != before.bounds(WHITE, FIELD),
                       "frames after F11")
            self.assertEqual(x.size(), (1280, 720), "nothing makes the window fullscreen")
            screen = x.capture()
            self.assertTrue(letterboxed(screen), screen.save("f11-%d" % press))
            self.assertEqual(screen.count(WHITE, (0, 96, 1280, 2)), 2560)

    def test_the_first_frame_has_exact_colours_at_15_16_and_30_bits(self):
        for depth in (15, 16, 30):
            with self.subTest(depth=depth):
                x = XGame(depth=depth)
                self.addCleanup(x.stop)
                check_fresh_game(self, x.capture(), "depth-%d" % depth, 320, 320)
                x.close_request()
                self.assertEqual(x.game.wait(timeout=10), 0, x.stderr())

    def test_a_screen_of_8_bits_is_told_in_one_line(self):
        x = XGame(depth=8, wait_for_window=False)
        self.addCleanup(x.stop)
        self.assertEqual(x.game.wait(timeout=20), 1)
        lines = x.stderr().splitlines()
        self.assertEqual(len(lines), 1, x.stderr())
        self.assertIn("8-bit", lines[0])

    def test_the_window_class_is_the_menu_entrys_id(self):
        x = XGame()
        self.addCleanup(x.stop)
        self.assertIn('"%s", "%s"' % (ID, ID), x.run("xprop", "-id", x.window, "WM_CLASS").stdout)

    def test_a_key_held_across_the_pause_steers_after_p(self):
        x = XGame(seed=4)  # returned by the red paddle where it starts: no loss for a while
        self.addCleanup(x.stop)
        x.key("key", "p")
        x.wait_for(paused, "the pause")
        x.key("keydown", "s")
        start = blue_top(x.capture())
        x.key("key", "p")
        x.wait_for(lambda s: (blue_top(s) or 0) > start + 20, "blue moving down after P")
        x.key("keyup", "s")

    def test_p_pauses_by_its_place_on_a_russian_layout(self):
        x = XGame()
        self.addCleanup(x.stop)
        layout = x.run("setxkbmap", "-layout", "ru")
        self.assertEqual(layout.returncode, 0, layout.stderr)
        x.key("key", "Cyrillic_ze")  # the letter the key in P's place types there
        x.wait_for(paused, "the pause on a Russian layout")


def pipe_whose_reader_has_gone():
    """The write end of a pipe whose reader has gone, as in zerrit | true."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


def full_pipe_nobody_reads(test):
    """The write end of a pipe that is full, whose reader stays open and never reads."""
    read_end, write_end = os.pipe()
    test.addCleanup(os.close, read_end)
    os.set_blocking(write_end, False)
    try:
        while True:
            os.write(write_end, b"\0" * 4096)
    except BlockingIOError:
        pass
    os.set_blocking(write_end, True)
    return write_end


def check_plays_past_the_level_up(test, x, stdout):
    """Two players who never miss take the game to level 2, whose line goes to stdout, the
    game's standard output; the game goes on playing and ends as asked with nothing to say."""
    os.close(stdout)
    follower = x._start([os.environ["ZERRIT_BALL_FOLLOWER"], x.window], env=x.env)
    level_two = centred("Level: 2", (200, 50))
    x.wait_for(lambda s: shows_text(s, "Level: 2", level_two), "level 2", bound=170)
    follower.terminate()
    follower.wait(timeout=10)
    first = x.capture()
    x.wait_for(lambda s: field_differs(first, s, FIELD), "play going on after level 2", bound=5)
    x.close_request()
    test.assertEqual(x.game.wait(timeout=20), 0, x.stderr())
    test.assertEqual(x.stderr(), "")


class OutputThatGoesNowhere(unittest.TestCase):
    """The level-up line into a pipe nobody reads, or one nobody will ever read."""

    def play_past_the_level_up(self, stdout):
        x = XGame(stdout=stdout)
        self.addCleanup(x.stop)
        check_plays_past_the_level_up(self, x, stdout)

    def test_a_pipe_whose_reader_has_gone(self):
        self.play_past_the_level_up(pipe_whose_reader_has_gone())

    def test_a_full_pipe_nobody_reads(self):
        self.play_past_the_level_up(full_pipe_nobody_reads(self))


if __name__ == "__main__":
    unittest.main()
