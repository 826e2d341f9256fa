"""The real program on desktops as players have them: window managers or none, small
screens, other colour depths and layouts, other windows taking the keyboard."""

import subprocess
import unittest

from pictures import (FIELD, FPS_LABEL, blue_top, check_fresh_game, field_differs,
                      first_row_not_scaled_from, letterboxed, paused, size_is)
from sessions import (check_another_window_taking_the_keyboard_pauses,
                      check_plays_past_the_level_up, full_pipe_nobody_reads,
                      pipe_whose_reader_has_gone)
from waiting import wait_until
from xgame import WHITE, XGame

ID = "org.zerrit.Zerrit"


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
        # wmctrl returns once it has asked; the window manager resizes after.
        x.wait_for(lambda s: (s.width, s.height) == (640, 360), "no smaller than half size")
        self.assertEqual(x.size(), (640, 360), "and no smaller after")

    def test_on_a_small_screen_the_whole_window_opens_on_it(self):
        # Openbox's frame: 1 pixel left and right, a title bar of 20 and a bottom edge of 5.
        for screen, window in [("1024x600", (1008, 567)),  # smaller than the picture
                               ("1300x730", (1248, 702)),  # no room for the title bar
                               ("1281x900", (1264, 711))]:  # no room for the side edges
            with self.subTest(screen=screen):
                x = XGame(screen=screen, window_manager=True, window_size="%dx%d" % window)
                self.addCleanup(x.stop)
                check_wholly_on_screen(self, x, tuple(int(v) for v in screen.split("x")),
                                       window)
                x.wait_for(letterboxed, "the picture at %d x %d" % window)

    def test_another_window_taking_the_keyboard_pauses(self):
        x = XGame(screen="1600x1200", window_manager=True)
        self.addCleanup(x.stop)
        check_another_window_taking_the_keyboard_pauses(x)

    def test_at_30_bits_the_picture_is_letterboxed_fullscreen_and_resized(self):
        # A screen whose pixels SDL cannot draw into: the picture goes through a renderer.
        x = XGame(depth=30, screen="1600x1200", window_manager=True)
        self.addCleanup(x.stop)
        x.key("key", "F11")
        x.wait_for(size_is(1600, 1200, letterboxed), "the picture letterboxed fullscreen")
        x.key("key", "F11")
        x.wait_for(size_is(1280, 720, letterboxed), "the window again")
        for width, height in [(900, 700), (1500, 700)]:
            x.run("wmctrl", "-i", "-r", x.window, "-e", "0,10,10,%d,%d" % (width, height))
            x.wait_for(size_is(width, height, letterboxed),
                       "the picture letterboxed at %d x %d" % (width, height))


def check_wholly_on_screen(test, x, screen, window):
    """The window and the frame its window manager put around it are wholly on the screen."""
    info = x.run("xwininfo", "-id", x.window).stdout
    left = int(info.split("Absolute upper-left X:")[1].split()[0])
    top = int(info.split("Absolute upper-left Y:")[1].split()[0])
    extents = x.run("xprop", "-id", x.window, "_NET_FRAME_EXTENTS").stdout
    frame_left, frame_right, frame_top, frame_bottom = (
        int(v) for v in extents.split("=")[1].split(","))
    test.assertGreater(frame_top, 0, "openbox put a title bar on it")
    test.assertGreaterEqual(left - frame_left, 0)
    test.assertGreaterEqual(top - frame_top, 0, "the title bar is on-screen")
    test.assertLessEqual(left + window[0] + frame_right, screen[0])
    test.assertLessEqual(top + window[1] + frame_bottom, screen[1])


def standing_still(x):
    """A capture that the next one shows again, apart from the frame-rate label."""
    previous = x.capture()

    def same_again(screen):
        nonlocal previous
        same = first_row_not_scaled_from(previous, screen, FPS_LABEL) is None
        previous = screen
        return same
    return x.wait_for(same_again, "the picture standing still")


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

    def test_at_15_and_16_bits_other_sizes_show_the_picture_scaled_exactly(self):
        # Two bytes a pixel: the scaler copies pixels its own way for them.
        for depth in (15, 16):
            with self.subTest(depth=depth):
                x = XGame(depth=depth, screen="1920x1080")
                self.addCleanup(x.stop)
                x.key("key", "p")  # a picture that stands still, to compare with
                x.wait_for(paused, "the pause")
                picture = standing_still(x)
                x.run("xdotool", "windowmove", x.window, "0", "0")  # wholly on-screen
                for width, height in [(800, 600), (1920, 1080)]:
                    x.run("xdotool", "windowsize", x.window, str(width), str(height))
                    x.wait_for(size_is(width, height, lambda s: first_row_not_scaled_from(
                        picture, s, FPS_LABEL) is None),
                        "the paused picture scaled exactly to %d x %d at %d bits"
                        % (width, height, depth))

    def test_a_screen_of_8_bits_is_told_in_one_line(self):
        x = XGame(depth=8, wait_for_window=False)
        self.addCleanup(x.stop)
        self.assertEqual(x.game.wait(timeout=20), 1)
        lines = x.stderr().splitlines()
        self.assertEqual(len(lines), 1, x.stderr())
        self.assertIn("8-bit", lines[0])

    def test_the_window_class_is_the_menu_entrys_id_or_the_players_own(self):
        for own, expected in [(None, ID), ("player.Own", "player.Own")]:
            with self.subTest(own=own):
                x = XGame(env={"SDL_VIDEO_X11_WMCLASS": own} if own else None)
                self.addCleanup(x.stop)
                self.assertIn('"%s", "%s"' % (expected, expected),
                              x.run("xprop", "-id", x.window, "WM_CLASS").stdout)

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


class OnTheSecondScreen(unittest.TestCase):
    def test_the_window_opens_on_the_screen_display_names_fitted_for_it(self):
        # The first screen holds the whole window and the second does not: a window opened
        # on the first, or sized for it, would show.
        for manager, window in [(False, (1024, 576)), (True, (1008, 567))]:
            with self.subTest(window_manager=manager):
                x = XGame(first_screen="1920x1080", screen="1024x600", window_manager=manager,
                          window_size="%dx%d" % window)
                self.addCleanup(x.stop)
                on_first = subprocess.run(["xwininfo", "-root", "-tree"],
                                          env=dict(x.env, DISPLAY=x.display.rsplit(".", 1)[0]),
                                          capture_output=True, text=True, timeout=10).stdout
                self.assertNotIn('"Zerrit"', on_first, "a window on the first screen")
                if manager:
                    check_wholly_on_screen(self, x, (1024, 600), window)
                    x.key("key", "F11")
                    x.wait_for(size_is(1024, 600, letterboxed), "fullscreen on the second screen")
                else:
                    # Resized, then moved: the two may reach the server a moment apart.
                    centred = "%dx%d+0+12" % window
                    wait_until(lambda: any('"Zerrit"' in line and centred in line for line in
                                           x.run("xwininfo", "-root", "-tree").stdout.splitlines()),
                               "the window centred at " + centred, bound=20)
                    x.wait_for(letterboxed, "the picture at %d x %d" % window)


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
