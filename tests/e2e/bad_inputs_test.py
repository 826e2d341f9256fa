"""The real program given a bad font file or no display: status 1 and one clear line."""

import os
import random
import shutil
import subprocess
import tempfile
import unittest

ZERRIT = os.environ["ZERRIT_BINARY"]
FONT = os.environ["ZERRIT_FONT"]


def truncated(path):
    with open(FONT, "rb") as source, open(path, "wb") as out:
        out.write(source.read(4096))


def random_bytes(path):
    with open(path, "wb") as out:
        out.write(random.Random(5).randbytes(200_000))


def empty(path):
    open(path, "wb").close()


FONT_CASES = [
    ("missing", lambda path: None),
    ("empty", empty),
    ("truncated", truncated),
    ("random bytes", random_bytes),
    ("a folder", os.mkdir),
    ("a dangling link", lambda path: os.symlink("/nonexistent/font.otf", path)),
]

DISPLAY_CASES = [
    ("no display", {"SDL_VIDEODRIVER": "x11"}),
    ("no usable video driver", {"SDL_VIDEODRIVER": "no-such-driver"}),
]


class BadInputs(unittest.TestCase):
    def run_game(self, folder, env):
        return subprocess.run([ZERRIT], cwd=folder, env=env, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=30)

    def check_failure(self, result, names):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertIn(names, lines[0])

    def test_bad_font_files(self):
        for what, make in FONT_CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                make(os.path.join(folder, "SigmaFive.otf"))
                env = dict(os.environ, SDL_VIDEODRIVER="dummy")
                self.check_failure(self.run_game(folder, env), "SigmaFive.otf")

    def test_no_display(self):
        for what, settings in DISPLAY_CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                shutil.copy(FONT, os.path.join(folder, "SigmaFive.otf"))
                env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
                env.update(settings)
                self.check_failure(self.run_game(folder, env), "zerrit: ")


if __name__ == "__main__":
    unittest.main()
