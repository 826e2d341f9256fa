"""The real program on sway: the first frame, keys, the compositor's close, resizes and
fullscreen, another window taking the keyboard, the compositor going away; and the focus that
sway hands round when a keyboard joins or the layout changes, which is no reason to pause."""

import unittest

from displays import EveryDisplay
from pictures import FIELD, blue_top, field_differs, letterboxed, paused
from sway import OTHER_WINDOW, OUTPUT, Sway
from xgame import WHITE

ID = "org.zerrit.Zerrit"


def shown_at(width, height):
    """The picture fills a window of this size, letterboxed as the game scales it."""
    return lambda p: (p.width, p.height) == (width, height) and letterboxed(p)


def unscaled(p):
    """The window at the picture's own size, the separator where it is drawn."""
    return (p.width, p.height) == (1280, 720) and p.count(WHITE, (0, 96, 1280, 2)) == 2560


class OnSway(EveryDisplay, unittest.TestCase):
    display = "sway"

    def start(self, seed):
        return Sway(self, seed=seed)

    def test_on_sway_the_compositors_close_ends_the_game_with_status_0(self):
        s = Sway(self)
        s.on_game("kill")
        self.assertEqual(s.game.wait(timeout=20), 0, s.stderr())
        self.assertEqual(s.stderr(), "")

    def test_on_sway_floating_and_tiled_the_picture_is_letterboxed_at_the_new_size(self):
        s = Sway(self)
        s.on_game("resize set 1000 700")
        first = s.wait_for(shown_at(1000, 700), "a floating window of 1000 x 700")
        s.wait_for(lambda p: field_differs(first, p, FIELD), "play going on at 1000 x 700",
                   bound=5)
        # Tiled as sway draws its windows, a title bar above: not the picture's shape.
        s.on_game("floating disable, border normal")
        node = s.window_of(s.game)
        tiled = node["window_rect"]["width"], node["window_rect"]["height"]
        self.assertGreater(tiled[0], 1280, "a tiled window takes the output's width")
        self.assertNotEqual(tiled[0] * 9, tiled[1] * 16, "the tiled window is not 16:9")
        s.wait_for(shown_at(*tiled), "the tiled window of %d x %d" % tiled)

    def test_on_sway_the_compositors_fullscreen_and_f11_and_escape(self):
        s = Sway(self)
        s.on_game("fullscreen enable")
        s.wait_for(shown_at(*OUTPUT), "the compositor's fullscreen, letterboxed")
        s.on_game("fullscreen disable")
        s.wait_for(unscaled, "the window again")
        s.key("F11")
        s.wait_for(shown_at(*OUTPUT), "F11's fullscreen, letterboxed")
        self.assertEqual(s.window_of(s.game)["fullscreen_mode"], 1, "sway holds it fullscreen")
        s.key("Escape")
        s.wait_for(unscaled, "the window after Escape")
        self.assertEqual(s.window_of(s.game)["fullscreen_mode"], 0)

    def test_on_sway_another_window_taking_the_keyboard_pauses(self):
        s = Sway(self)
        other = s.start([OTHER_WINDOW], env=s.env)
        s.wait_for_tree(lambda t: (s.window_of(other, t) or {}).get("focused"),
                        "the other window taking the keyboard")
        s.wait_for(paused, "the pause when another window took the keyboard")
        s.on_game("focus")
        s.wait_for_tree(lambda t: s.window_of(s.game, t)["focused"], "the game's window focused")
        s.key("p")
        first = s.wait_for(lambda p: not paused(p), "the resume")
        s.wait_for(lambda p: field_differs(first, p, FIELD), "play going on", bound=5)

    def test_on_sway_a_layout_change_or_a_keyboard_joining_does_not_pause(self):
        # sway takes the keyboard from the window and gives it back at once for each of them.
        # Sent after it, a paddle's key steers only if that did not pause the game: presses
        # wait while paused. Seed 4's ball meets no paddle for seconds.
        causes = [("the layout changed to German",
                   lambda s: s.command("input type:keyboard xkb_layout de")),
                  ("a second keyboard joining", lambda s: s.add_keyboard()),
                  ("sway reloading its configuration", lambda s: s.command("reload"))]
        for what, cause in causes:
            with self.subTest(what):
                s = Sway(self, seed=4)
                cause(s)
                s.key_down("s")
                s.wait_for(lambda p: (blue_top(p) or 0) > 230 and not paused(p),
                           "blue steered after " + what)
                s.key_up("s")
                s.stop()

    def test_on_sway_another_window_pauses_after_the_layout_changed(self):
        # The same game that a layout change left playing still pauses for another window.
        s = Sway(self, seed=4)
        s.command("input type:keyboard xkb_layout de")
        s.key_down("s")
        s.wait_for(lambda p: (blue_top(p) or 0) > 230, "blue steered after the layout change")
        s.key_up("s")
        s.start([OTHER_WINDOW], env=s.env)
        s.wait_for(paused, "the pause when another window took the keyboard")

    def test_on_sway_the_window_carries_the_menu_entrys_id(self):
        s = Sway(self)
        self.assertEqual(s.window_of(s.game)["app_id"], ID)


if __name__ == "__main__":
    unittest.main()
