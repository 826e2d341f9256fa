"""The checks that hold alike on every display the game runs on (X11, weston, sway, mutter),
written once and taken on by one test class a display."""

from pictures import FIELD, blue_top, check_fresh_game, field_differs, paused


class EveryDisplay:
    """A unittest.TestCase takes these checks on with its display's name, `display` (its cases
    are e2e.<display>.<test>), and start(seed), which starts the game seeded on a display of
    that kind, ended with the test, and returns what these checks drive:

        opening_picture()              the picture the start showed, the ball on its first
                                       diagonal
        key_down(name), key_up(name)   a key, by its X name ("s", "p")
        wait_for(condition, what, bound=20.0)
                                       pictures of the game's 1280 x 720 window until
                                       condition(picture) holds; returns that picture
        game, stderr()                 the game's process and what it has said
        end_display()                  the X server or the compositor gone
        display_words                  how the game's line names the display once it is gone
    """

    display = None

    def start(self, seed):
        raise NotImplementedError

    def test_the_first_frame_is_the_fresh_game_pixel_for_pixel(self):
        played = self.start(seed=1)
        check_fresh_game(self, played.opening_picture(), self.display + "-first-frame", 320, 320)

    def test_keys_steer_and_p_pauses_and_resumes(self):
        # Seed 4's ball is returned by the red paddle where it starts: no loss for a while.
        played = self.start(seed=4)
        played.key_down("s")
        played.wait_for(lambda p: (blue_top(p) or 0) > 230, "blue moving down")
        played.key_up("s")
        played.key_down("p")
        played.key_up("p")
        played.wait_for(paused, "the pause")
        played.key_down("p")
        played.key_up("p")
        first = played.wait_for(lambda p: not paused(p), "the resume")
        played.wait_for(lambda p: field_differs(first, p, FIELD), "play going on", bound=5)

    def test_the_display_going_away_ends_the_game_with_one_line(self):
        played = self.start(seed=1)
        played.end_display()
        self.assertEqual(played.game.wait(timeout=20), 1)
        lines = played.stderr().splitlines()
        self.assertEqual(len(lines), 1, played.stderr())
        self.assertIn(played.display_words, lines[0])
