"""Replays of the real game: recorded in a real X window as it is played by keys, checked with
--verify, shown again with --replay; a killed game's replay; and files that are no replay."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from pictures import lost
from waiting import wait_until
from xgame import FONT, ZERRIT, XGame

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
