"""Replays of the real game: recorded in a real X window as it is played by keys, checked with
--verify, shown again with --replay; a killed game's replay; and files that are no replay."""
import array
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest
import zlib

from pictures import BLUE_COLUMNS, FIELD, FPS_LABEL, RED_COLUMNS, lost, paused
from waiting import wait_until
from xgame import BLUE, FONT, RED, WHITE, ZERRIT, Screen, XGame

VERIFIED = re.compile(r"^(\S+): (\d+) frames, (\d+) games?, best score (\d+), checksum [0-9a-f]{16}$")


def verify(path):
    return subprocess.run([ZERRIT, "--verify", path], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=20)


class Recorded(unittest.TestCase):
    def folder(self):
        folder = tempfile.mkdtemp(prefix="zerrit-replays-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", folder], check=True))
        return folder

    def test_a_game_played_by_keys_is_recorded_verifies_and_shows_again(self):
        path = os.path.join(self.folder(), "played.zrp")
        x = XGame(command=(ZERRIT, "--record", path), seed=4)
        self.addCleanup(x.stop)
        # Both paddles, a pause, a loss and a new game.
        for key in ("w", "Down"):
            x.key("keydown", key)
        x.key("key", "p")
        x.key("key", "p")
        x.key("keyup", "w")
        x.key("keyup", "Down")
        x.wait_for(lost, "the loss", bound=60)
        x.key("key", "space")
        x.wait_for(lambda s: not lost(s), "a new game")
        x.close_request()
        self.assertEqual(x.game.wait(timeout=20), 0, x.stderr())
        self.assertEqual(x.stderr(), "")

        checked = verify(path)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        (line,) = checked.stdout.splitlines()
        found = VERIFIED.match(line)
        self.assertTrue(found, line)
        self.assertGreater(int(found.group(2)), 240)
        self.assertGreaterEqual(int(found.group(3)), 2, "the lost game and the next")

        shown = XGame(command=(ZERRIT, "--replay", path), seed=99)
        self.addCleanup(shown.stop)
        shown.key("keydown", "s")  # steers nothing
        self.assertEqual(shown.game.wait(timeout=120), 0, shown.stderr())
        self.assertEqual(shown.stderr(), "")
        self.assertEqual(shown.stdout(), "", "a whole replay says nothing of its end")

    def test_a_killed_game_leaves_a_replay_that_verifies_to_its_last_whole_second(self):
        path = os.path.join(self.folder(), "killed.zrp")
        x = XGame(command=(ZERRIT, "--record", path), seed=5)
        self.addCleanup(x.stop)
        # The header, and at least two seconds' runs and checksums.
        x.wait_for(lambda s: os.path.getsize(path) > 60, "two seconds recorded", bound=30)
        x.game.send_signal(signal.SIGKILL)
        x.game.wait(timeout=10)
        checked = verify(path)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        lines = checked.stdout.splitlines()
        self.assertEqual(len(lines), 2, checked.stdout)
        frames = int(VERIFIED.match(lines[0]).group(2))
        self.assertEqual(frames % 120, 0)
        self.assertGreaterEqual(frames, 120)
        self.assertEqual(lines[1], "%s ends early: its game is kept up to frame %d, its last "
                                   "whole second" % (path, frames))

    def test_a_replay_that_cannot_be_written_is_told_and_the_game_plays_on(self):
        folder = self.folder()
        path = os.path.join(folder, "no such folder", "game.zrp")
        x = XGame(command=(ZERRIT, "--record", path), seed=4)
        self.addCleanup(x.stop)
        x.key("key", "Up")
        x.close_request()
        self.assertEqual(x.game.wait(timeout=20), 0, x.stderr())
        self.assertEqual(x.stderr().splitlines(), [
            "zerrit: recording the replay %s: No such file or directory; the game plays on "
            "without it" % path])


# A game played by keys to level 2, kept for the tests that show it again: the replay, and the
# recording window's picture at each of its stops, which are this many steps of play apart.
STOP_EVERY = 120


class Stops:
    """A game run with ZERRIT_STOP_EVERY, which stops itself after showing each such step:
    each stop is waited for as the kernel tells it to the game's parent, once."""

    def __init__(self, game):
        self.game = game

    def next(self, bound=60):
        """True once the game has stopped, False where it has ended instead."""
        pid = self.game.pid

        def told():
            # Without consuming an end, which Popen's wait is then told.
            found = os.waitid(os.P_PID, pid, os.WSTOPPED | os.WEXITED | os.WNOHANG | os.WNOWAIT)
            if found is None:
                return None
            if found.si_code != os.CLD_STOPPED:
                return "ended"
            os.waitid(os.P_PID, pid, os.WSTOPPED | os.WNOHANG)  # this stop is told only once
            return "stopped"

        return wait_until(told, "the game stopping or ending", bound=bound) == "stopped"

    def go_on(self):
        os.kill(self.game.pid, signal.SIGCONT)


def level_2_folder():
    return os.environ["ZERRIT_LEVEL_2_GAME"]


def picture_path(folder, number):
    return os.path.join(folder, "stop-%03d.xrgb.z" % number)


def keep_picture(folder, number, screen):
    with open(picture_path(folder, number), "wb") as f:
        f.write(zlib.compress(array.array("I", screen.values).tobytes(), 1))


def kept_picture(folder, number):
    with open(picture_path(folder, number), "rb") as f:
        values = array.array("I")
        values.frombytes(zlib.decompress(f.read()))
    return Screen(1280, 720, values)


def first_difference(a, b, left_out):
    """The first pixel (x, y) where two captures differ outside the area left out, or None."""
    lx, ly, lw, lh = left_out
    for y in range(a.height):
        row_a = a.values[y * a.width:(y + 1) * a.width]
        row_b = b.values[y * b.width:(y + 1) * b.width]
        if row_a == row_b:
            continue
        for x in range(a.width):
            if row_a[x] != row_b[x] and not (lx <= x < lx + lw and ly <= y < ly + lh):
                return x, y
    return None


def ball_count(screen, disc):
    """How many balls the field shows, by their white: each disc's pixels, none hidden."""
    white = screen.count(WHITE, FIELD)
    return white // disc if white % disc == 0 else None


class LevelTwo(unittest.TestCase):
    """A game played by real keys to level 2 and past, recorded with the window looked at every
    so many steps, then shown again by --replay and looked at the same steps."""

    def test_a_game_to_level_2_played_by_real_keys_is_recorded_and_verifies(self):
        folder = level_2_folder()
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        path = os.path.join(folder, "level-2.zrp")
        x = XGame(command=(ZERRIT, "--record", path), seed=7,
                  env={"ZERRIT_STOP_EVERY": str(STOP_EVERY)})
        self.addCleanup(x.stop)
        x._start([os.environ["ZERRIT_BALL_FOLLOWER"], x.window, "--leave-lost"], env=x.env)
        stops = Stops(x.game)
        seen = dict(paused=False, moved=set(), two_balls=0, lost=0, lost_at_level_2=0,
                    next_game=False)
        disc = None
        count = 0
        while stops.next():
            count += 1
            screen = x.capture()
            keep_picture(folder, count, screen)
            if disc is None:
                disc = screen.count(WHITE, FIELD)  # the one ball of the first game
            level_2 = "level 2" in x.stdout()
            for colour, columns in ((BLUE, BLUE_COLUMNS), (RED, RED_COLUMNS)):
                if screen.bounds(colour, columns)[1] != 200:
                    seen["moved"].add(colour)
            if lost(screen):
                seen["lost"] += 1
                if level_2:
                    seen["lost_at_level_2"] += 1
                x.key("key", "space")  # for the next game
            elif seen["lost_at_level_2"]:
                seen["next_game"] = True
            elif level_2 and ball_count(screen, disc) == 2:
                seen["two_balls"] += 1
            if not seen["paused"]:
                # P, P: the pause is its own steps, between two stops.
                x.key("key", "p")
                stops.go_on()
                x.wait_for(paused, "the pause")
                x.key("key", "p")
                seen["paused"] = True
                continue
            if seen["next_game"]:
                x.close_request()
            self.assertLess(count, 200, "no level 2 and a loss after it within 200 s of play: %s"
                            % seen)
            stops.go_on()
        self.assertEqual(x.game.wait(timeout=20), 0, x.stderr())
        self.assertEqual(x.stderr(), "")
        self.assertIn("level 2", x.stdout().splitlines())
        self.assertEqual(seen["moved"], {BLUE, RED}, "both paddles played")
        self.assertGreaterEqual(seen["two_balls"], 2, seen)
        self.assertTrue(seen["next_game"], seen)

        checked = verify(path)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        (line,) = checked.stdout.splitlines()
        found = VERIFIED.match(line)
        self.assertTrue(found, line)
        self.assertEqual(int(found.group(2)) // STOP_EVERY, count, "a stop at every %d steps"
                         % STOP_EVERY)
        self.assertGreaterEqual(int(found.group(3)), 2, "the game to level 2 and the next")
        self.assertGreaterEqual(int(found.group(4)), 11, "a score of level 2")
        with open(os.path.join(folder, "level-2.json"), "w") as f:
            json.dump({"seed": 7, "stop_every": STOP_EVERY, "stops": count,
                       "verified": line.split(": ", 1)[1], "said": x.stdout()}, f)

    def test_its_replay_shows_the_recording_windows_picture_at_every_stop(self):
        folder = level_2_folder()
        with open(os.path.join(folder, "level-2.json")) as f:
            recorded = json.load(f)
        shown = XGame(command=(ZERRIT, "--replay", os.path.join(folder, "level-2.zrp")),
                      seed=99, env={"ZERRIT_STOP_EVERY": str(recorded["stop_every"])})
        self.addCleanup(shown.stop)
        stops = Stops(shown.game)
        count = 0
        while stops.next():
            count += 1
            self.assertLessEqual(count, recorded["stops"], "more stops than the recording made")
            screen = shown.capture()
            was = kept_picture(folder, count)
            # The frame-rate label is the machine's, not the game's.
            differs = first_difference(was, screen, FPS_LABEL)
            if differs:
                self.fail("step %d differs from the recording window's at %s: %s against %s"
                          % (count * recorded["stop_every"], differs,
                             screen.save("replayed-%d" % count), was.save("recorded-%d" % count)))
            stops.go_on()
        self.assertEqual(shown.game.wait(timeout=20), 0, shown.stderr())
        self.assertEqual(count, recorded["stops"])
        self.assertEqual(shown.stderr(), "")
        self.assertEqual(shown.stdout(), recorded["said"], "the same level-ups")


def good_replay(folder):
    """A short recorded game, made by the game without a window: a second or more of it."""
    path = os.path.join(folder, "good.zrp")
    shutil.copy(FONT, os.path.join(folder, "SigmaFive.otf"))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", ZERRIT_SEED="3")
    game = subprocess.Popen([ZERRIT, "--record", path], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL)

    def a_second_recorded():
        if game.poll() is not None:
            raise AssertionError("the recording game ended with %s" % game.returncode)
        return os.path.exists(path) and os.path.getsize(path) > 40

    try:
        wait_until(a_second_recorded, "a second recorded", bound=30)
    finally:
        game.send_signal(signal.SIGTERM)
        game.wait(timeout=20)
    with open(path, "rb") as f:
        return f.read()


def spoiled(at, value):
    def spoil(data):
        data = bytearray(data)
        data[at] = value
        return bytes(data)
    return spoil


# Each case: what the file is, how it is made from a good replay's bytes (None: not a file of
# bytes), what its one line says.
BAD_REPLAYS = [
    ("not a replay", lambda data: b"level 2\n", "not a Zerrit replay"),
    ("empty", lambda data: b"", "empty, not a replay"),
    ("a future format", spoiled(8, 9), "a replay of format 9, newer than this game reads (2)"),
    ("rules that differ", spoiled(9, 200), "whose rules differ from this version's"),
    ("a header that claims an absurd size", spoiled(10, 255),
     "its header claims a version of 255 bytes"),
    ("a byte changed in a checksum", lambda data: data[:-3] + bytes([data[-3] ^ 1]) + data[-2:],
     "the game played differs from the recorded one by frame"),
    ("bytes after its end", lambda data: data + b"\0", "bytes past the game's end"),
]


class BadReplays(unittest.TestCase):
    def check_refused(self, path, told):
        """Refused by --verify, and by --replay from a folder with the game's font."""
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(FONT, os.path.join(folder, "SigmaFive.otf"))
            for option in ("--verify", "--replay"):
                self.check_refused_by(option, path, told, folder)

    def check_refused_by(self, option, path, told, folder):
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        # The bound is a test's, not a measure: a bad replay is told at once.
        result = subprocess.run([ZERRIT, option, path], capture_output=True, text=True,
                                stdin=subprocess.DEVNULL, env=env, cwd=folder, timeout=20)
        self.assertEqual(result.returncode, 1, "%s: %s" % (option, result.stderr))
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith("zerrit: %s: " % path), lines[0])
        self.assertIn(told, lines[0])

    def test_each_is_refused_with_status_1_and_one_line_naming_the_file(self):
        with tempfile.TemporaryDirectory() as folder:
            good = good_replay(folder)
            for what, make, told in BAD_REPLAYS:
                with self.subTest(what):
                    path = os.path.join(folder, "bad.zrp")
                    with open(path, "wb") as f:
                        f.write(make(good))
                    self.check_refused(path, told)

    def test_a_folder_a_fifo_and_a_file_of_gigabytes_are_refused_at_once(self):
        with tempfile.TemporaryDirectory() as folder:
            fifo = os.path.join(folder, "fifo")
            os.mkfifo(fifo)  # opening it for reading would wait for a writer forever
            huge = os.path.join(folder, "huge")
            with open(huge, "wb") as f:
                f.truncate(4 << 30)  # of zeros, taking no disk
            for path, told in [(folder, "not a regular file"), (fifo, "not a regular file"),
                               (huge, "not a Zerrit replay")]:
                with self.subTest(path):
                    self.check_refused(path, told)


if __name__ == "__main__":
    unittest.main()
