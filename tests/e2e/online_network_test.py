"""Online play across a real network: a game hosted in one network host and a game that joins
it from another, each on a display of its own, played by real keys over a link that delays,
loses and cuts. Both windows show one game, each player's own paddle answers after the input
delay alone, and a link cut or a player gone is told over the field and survived."""

import ctypes
import functools
import os
import shutil
import signal
import tempfile
import time
import unittest

from network_bed import start_bed
from pictures import BLUE_COLUMNS, RED_COLUMNS, ball, lost, paused
from replay_reading import Recorded
from replay_test import VERIFIED, verify
from waiting import wait_until
from xgame import BLACK, BLUE, RED, WHITE, ZERRIT, XGame, text_picture

FOLLOWER = os.environ["ZERRIT_BALL_FOLLOWER"]

# The band's top rows hold each machine's own labels, the frame rate and the round trip; the
# rest of the window is the game's.
OWN_ROWS = 24
WAITING = "Waiting for the other player\u2026"
LEFT = "The other player has left"
LOST_TEXT = "You lost!, Press [Space] to restart"
PAUSED_TEXT = "Paused, press [P] to resume"
FIELD_MIDDLE = (640, 410)
NOTICE_GAP = 12  # between a notice and the banner it stands above
# A ball's white disc: a notice's box holds at most the two balls besides its glyphs.
DISC = 1264
# The ball starts each game at x 640, moving right by 2 each frame until a paddle returns it.
BALL_START_X, BALL_STEP = 640, 2
PADDLE_START_Y, PADDLE_STEP = 200, 2
# The main thread's system call while the game sleeps to its next frame (x86-64's number).
CLOCK_NANOSLEEP = 230
# A replay's inputs: ask * 4 + side * 2 + direction, as the replay file holds them.
PRESS = 0


@functools.lru_cache(maxsize=None)
def glyphs(text):
    return text_picture(text)


def notice_tops(text):
    """Where a one-line notice's top may stand: on the field's middle, or above the lost or
    the pause banner."""
    _, h, _ = glyphs(text)
    lost_top = 360 - glyphs(LOST_TEXT)[1] // 2
    paused_top = FIELD_MIDDLE[1] - glyphs(PAUSED_TEXT)[1] // 2
    return (FIELD_MIDDLE[1] - h // 2, lost_top - NOTICE_GAP - h, paused_top - NOTICE_GAP - h)


def shows_notice_at(screen, rows, x0, y0):
    whites = 0
    for y, row in enumerate(rows):
        for x, lit in enumerate(row):
            pixel = screen.at(x0 + x, y0 + y)
            if pixel not in (BLACK, WHITE) or (lit == "1" and pixel != WHITE):
                return False
            whites += lit == "0" and pixel == WHITE
    return whites <= 2 * DISC


def shows_notice(screen, text):
    """The notice's glyphs stand white over the field, centred across it, with black around
    them but for a ball or two passing under."""
    w, _, rows = glyphs(text)
    return any(shows_notice_at(screen, rows, FIELD_MIDDLE[0] - w // 2, top)
               for top in notice_tops(text))


def first_difference(a, b):
    """The first pixel (x, y) of the game's part of the window where two captures differ."""
    for y in range(OWN_ROWS, a.height):
        row_a = a.values[y * a.width:(y + 1) * a.width]
        row_b = b.values[y * b.width:(y + 1) * b.width]
        if row_a != row_b:
            return next(x for x in range(a.width) if row_a[x] != row_b[x]), y
    return None


def frame_shown(screen):
    """How many frames the game had stepped when it drew this picture, told by the ball on its
    first crossing of a game, or None where it is not on it."""
    found = ball(screen)
    if not found or found[2:] != (40, 40) or (found[0] - BALL_START_X) % BALL_STEP:
        return None
    return (found[0] - BALL_START_X) // BALL_STEP


class KeyState:
    """Which keys an X display holds down, as its server knows them."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    def down(self, display, key):
        connection = self.x11.XOpenDisplay(display.encode())
        if not connection:
            raise RuntimeError("no X display " + display)
        try:
            keys = ctypes.create_string_buffer(32)
            self.x11.XQueryKeymap(connection, keys)
            code = self.x11.XKeysymToKeycode(connection, self.x11.XStringToKeysym(key.encode()))
            return bool(keys.raw[code // 8] & (1 << (code % 8)))
        finally:
            self.x11.XCloseDisplay(connection)


def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def stop_between_frames(game):
    """Stops the game while it sleeps to its next frame, so that whatever comes meanwhile is
    heard by the next frame it draws: the one after the frame it shows, where it stepped."""
    pid = game.game.pid

    def asleep():
        os.kill(pid, signal.SIGSTOP)
        wait_until(lambda: process_state(pid) == "T", "the game stopping", bound=10, every=0.001)
        with open("/proc/%d/syscall" % pid) as f:
            if f.read().split()[0] == str(CLOCK_NANOSLEEP):
                return True
        os.kill(pid, signal.SIGCONT)
        return False

    wait_until(asleep, "the game stopped between two frames", bound=20, every=0.001)


class Pair:
    """A game hosted in the bed's host a, on a display of its own, and one on another display
    that joins it from b; each records what they play together."""

    def __init__(self, test, bed, seed):
        self.test = test
        folder = tempfile.mkdtemp(prefix="zerrit-online-")
        test.addCleanup(shutil.rmtree, folder, True)
        self.replays = [os.path.join(folder, name + ".zrp") for name in ("host", "joiner")]
        self.host = XGame(command=bed.command("a", [ZERRIT, "--host", "--record",
                                                    self.replays[0]]), seed=seed)
        test.addCleanup(self.host.stop)
        # Its own seed is another: the game they play is the host's.
        self.joiner = XGame(command=bed.command("b", [ZERRIT, "--join", bed.address("a"),
                                                      "--record", self.replays[1]]),
                            seed=seed + 1)
        test.addCleanup(self.joiner.stop)
        self.games = (self.host, self.joiner)
        for game in self.games:
            game.wait_for(lambda s: (frame_shown(s) or 0) > 0, "play starting", bound=30)

    def follow(self, leave_lost=True):
        """Each machine's player steers their own paddle by its keys, following the ball."""
        for game, colour in ((self.host, "blue"), (self.joiner, "red")):
            game._start([FOLLOWER, game.window, "--only", colour] +
                        (["--leave-lost"] if leave_lost else []), env=game.env)

    def wait_for_both(self, condition, what, bound=20):
        return [game.wait_for(condition, "%s on the %s's window" % (what, name), bound=bound)
                for game, name in zip(self.games, ("host", "joiner"))]

    def same_picture(self, condition, what, bound=20):
        """Waits until both windows meet condition and show the same game, pixel for pixel:
        where the game stands still, one frame."""
        last = []

        def alike():
            pictures = [game.capture() for game in self.games]
            last[:] = pictures
            return (all(condition(p) for p in pictures) and
                    first_difference(*pictures) is None and pictures)

        def saved():
            if not last:
                return "no capture"
            return "first difference at %s; captures saved at %s and %s" % (
                first_difference(*last), last[0].save("host-" + what.replace(" ", "-")),
                last[1].save("joiner-" + what.replace(" ", "-")))

        return wait_until(alike, "both windows showing " + what, bound=bound, every=0.02,
                          detail=saved)

    def end(self):
        """The host closes its window, the joiner is told at once and closes its own; both
        end with status 0 and say nothing amiss."""
        self.host.close_request()
        self.test.assertEqual(self.host.game.wait(timeout=20), 0, self.host.stderr())
        self.joiner.wait_for(lambda s: shows_notice(s, LEFT), "the host's leaving told",
                             bound=5)
        self.joiner.close_request()
        self.test.assertEqual(self.joiner.game.wait(timeout=20), 0, self.joiner.stderr())
        for game in self.games:
            self.test.assertEqual(game.stderr(), "")

    def recorded_alike(self):
        """Both replays are the same bytes, and the game they hold verifies: its line, as
        groups of VERIFIED."""
        with open(self.replays[0], "rb") as host, open(self.replays[1], "rb") as joiner:
            self.test.assertEqual(host.read(), joiner.read(), "the two replays differ")
        checked = verify(self.replays[0])
        self.test.assertEqual(checked.returncode, 0, checked.stderr)
        (line,) = checked.stdout.splitlines()
        found = VERIFIED.match(line)
        self.test.assertTrue(found, line)
        return found


class PlayedTogether(unittest.TestCase):
    def test_online_network_play_over_a_lossy_link_shows_one_game_both_record(self):
        bed = start_bed(self, round_trip=60, jitter=10, loss=2)
        pair = Pair(self, bed, seed=7)
        pair.follow()
        # P on one machine pauses both at one frame; P on the other resumes both.
        pair.host.key("key", "p")
        pair.same_picture(paused, "the pause")
        pair.joiner.key("key", "p")
        pair.wait_for_both(lambda s: not paused(s), "the resume")
        # On to level 2, each loss on the way shown alike and a new game started from the
        # joiner, until a loss at level 2.
        deadline = time.monotonic() + 150
        while True:
            pair.wait_for_both(lost, "a loss", bound=deadline - time.monotonic())
            # Paddles still moving glide to their limit: then the picture stands.
            pair.same_picture(lost, "the loss")
            if all("level 2" in game.stdout() for game in pair.games):
                break
            pair.joiner.key("key", "space")
            pair.wait_for_both(lambda s: not lost(s), "the next game")
        pair.joiner.key("key", "space")
        pair.wait_for_both(lambda s: not lost(s), "the game after level 2")
        pair.end()

        found = pair.recorded_alike()
        self.assertGreaterEqual(int(found.group(3)), 2, "the game to level 2 and the next")
        self.assertGreaterEqual(int(found.group(4)), 11, "a score of level 2")
        for game in pair.games:
            self.assertEqual(game.stdout().splitlines().count("level 2"), 1, game.stdout())
        pressed = {side for _, ask, side, _, _ in Recorded(pair.replays[0]).inputs if ask == PRESS}
        self.assertEqual(pressed, {0, 1}, "both players' keys, each on their own machine")


class OwnPaddle(unittest.TestCase):
    def press_while_watching(self, game, key, colour, columns):
        """Presses key between two frames, and watches the paddle move: the frame that heard
        the key, and the last frame the paddle stood at its start."""
        keys = KeyState()
        stop_between_frames(game)
        try:
            shown = frame_shown(game.capture())
            self.assertIsNotNone(shown, "the ball on its first crossing")
            game.key_down(key)
            wait_until(lambda: keys.down(game.display, key), "the server holding " + key,
                       bound=10)
        finally:
            os.kill(game.game.pid, signal.SIGCONT)

        def moved(screen):
            return frame_shown(screen) and screen.bounds(colour, columns)[1] > PADDLE_START_Y

        screen = game.wait_for(moved, "the paddle moving by " + key, bound=10)
        game.key_up(key)
        travelled = (screen.bounds(colour, columns)[1] - PADDLE_START_Y) // PADDLE_STEP
        return shown + 1, frame_shown(screen) - travelled

    def test_online_network_at_a_200_ms_round_trip_the_own_paddle_moves_after_the_input_delay(self):
        bed = start_bed(self, round_trip=200)
        pair = Pair(self, bed, seed=3)
        # The ball's first crossing, a count of the frames stepped, lasts two and a half
        # seconds: the host presses in its first second, while the input delay is the one
        # play starts with; the joiner in the second, once it has been chosen from the round
        # trip. Either pair of keys steers the paddle of the machine it is pressed on.
        heard, at_rest_until = {}, {}
        heard[0], at_rest_until[0] = self.press_while_watching(pair.host, "Down", BLUE,
                                                               BLUE_COLUMNS)
        pair.joiner.wait_for(lambda s: (frame_shown(s) or 0) > 130, "the second second")
        heard[1], at_rest_until[1] = self.press_while_watching(pair.joiner, "s", RED,
                                                               RED_COLUMNS)
        pair.end()
        pair.recorded_alike()

        recorded = Recorded(pair.replays[0]).inputs
        for side in (0, 1):
            with self.subTest(side=side):
                given = next(f for f, ask, s, _, _ in recorded if ask == PRESS and s == side)
                # A frame's moves come before its inputs: the press moves the paddle from the
                # step after the one it was given to, in the window as in every game.
                self.assertEqual(at_rest_until[side], given + 1)
                # Given to the frame the input delay says: 2 frames after the one that heard
                # it in the first second. Then at 200 ms, 12 frames each way, and up to one
                # more each way for the frame each side waits to read the network, within the
                # 16 frames of guesses: 2, 3 or 4, not the 12 a wait for the other would take.
                delays = (2,) if heard[side] < 120 else (2, 3, 4)
                self.assertIn(given - heard[side], delays, "heard by frame %d" % heard[side])


class OtherGone(unittest.TestCase):
    def test_online_network_cut_for_3_s_holds_the_game_until_the_link_is_back(self):
        bed = start_bed(self, round_trip=60, jitter=10, loss=2)
        pair = Pair(self, bed, seed=5)
        pair.follow(leave_lost=False)
        bed.cut()
        cut_at = time.monotonic()
        held = pair.wait_for_both(lambda s: shows_notice(s, WAITING), "the waiting notice",
                                  bound=5)
        recorded_in_the_cut = Recorded(pair.replays[0]).frames
        # The cut is the scenario's: it lasts its 3 s, and the games hold through it.
        wait_until(lambda: time.monotonic() - cut_at >= 3, "3 s of the cut", bound=5)
        for game, picture in zip(pair.games, held):
            self.assertIsNone(first_difference(picture, game.capture()), "a frame in the cut")
        bed.mend()
        for game, picture in zip(pair.games, held):
            game.wait_for(lambda s: not shows_notice(s, WAITING) and first_difference(s, picture),
                          "play going on", bound=10)
        # Together still: their game goes on being recorded past the cut, for seconds.
        wait_until(lambda: Recorded(pair.replays[0]).frames >= recorded_in_the_cut + 3 * 120,
                   "three seconds of play together after the cut", bound=20)
        pair.end()
        pair.recorded_alike()

    def check_plays_alone(self, game, key, colour, columns):
        """Once the other has gone, the game is this keyboard's: both paddles by its keys. A
        lost game steers nothing: Space starts the next, as often as a loss comes first."""
        def steered():
            if lost(game.capture()):
                game.key("key", "space")
                game.wait_for(lambda s: not lost(s), "a new game of its own")
            top = game.capture().bounds(colour, columns)[1]
            game.key_down(key)
            try:
                screen = game.wait_for(lambda s: lost(s) or s.bounds(colour, columns)[1] < top,
                                       key + " steering here")
            finally:
                game.key_up(key)
            return not lost(screen)

        wait_until(steered, key + " steering the game here", bound=60)

    def test_online_network_cut_for_15_s_leaves_each_side_a_game_of_its_own(self):
        bed = start_bed(self, round_trip=60, jitter=10, loss=2)
        pair = Pair(self, bed, seed=5)
        bed.cut()
        cut_at = time.monotonic()
        for game in pair.games:
            game.wait_for(lambda s: shows_notice(s, WAITING), "the waiting notice", bound=5)
        for game in pair.games:
            game.wait_for(lambda s: shows_notice(s, LEFT), "the other player gone", bound=15)
        wait_until(lambda: time.monotonic() - cut_at >= 15, "15 s of the cut", bound=15)
        bed.mend()
        # The joiner's W steers blue now, and the host's Up red.
        self.check_plays_alone(pair.joiner, "w", BLUE, BLUE_COLUMNS)
        self.check_plays_alone(pair.host, "Up", RED, RED_COLUMNS)
        for game, replay in zip(pair.games, pair.replays):
            game.close_request()
            self.assertEqual(game.game.wait(timeout=20), 0, game.stderr())
            checked = verify(replay)
            self.assertEqual(checked.returncode, 0, checked.stderr)

    def test_online_network_the_other_killed_leaves_a_game_of_its_own(self):
        bed = start_bed(self, round_trip=60, jitter=10, loss=2)
        for killed in ("host", "joiner"):
            with self.subTest(killed=killed):
                pair = Pair(self, bed, seed=5)
                gone, left = ((pair.host, pair.joiner) if killed == "host" else
                              (pair.joiner, pair.host))
                gone.game.send_signal(signal.SIGKILL)
                gone.game.wait(timeout=10)
                key, colour, columns = (("w", BLUE, BLUE_COLUMNS) if left is pair.joiner else
                                        ("Up", RED, RED_COLUMNS))
                left.wait_for(lambda s: shows_notice(s, WAITING), "the waiting notice", bound=5)
                left.wait_for(lambda s: shows_notice(s, LEFT), "the other player gone",
                              bound=15)
                self.check_plays_alone(left, key, colour, columns)
                left.close_request()
                self.assertEqual(left.game.wait(timeout=20), 0, left.stderr())
                checked = verify(pair.replays[pair.games.index(left)])
                self.assertEqual(checked.returncode, 0, checked.stderr)
                left.stop()
                gone.stop()


if __name__ == "__main__":
    unittest.main()
