"""The command line: answers and errors on the right streams, and no window for them."""

import os
import subprocess
import unittest

ZERRIT = os.environ["ZERRIT_BINARY"]

# Each case: arguments, exit status, what stdout starts with, the stderr lines.
CASES = [
    (["--help"], 0, "Usage: zerrit [-h | --help | --version]", 0),
    (["-h"], 0, "Usage: zerrit [-h | --help | --version]", 0),
    (["--version"], 0, "zerrit 1.0\n", 0),
    (["--bogus"], 2, "", 2),
    (["play"], 2, "", 2),
    (["--help", "--version"], 2, "", 2),
    (["--version", "extra"], 2, "", 2),
]


class CommandLine(unittest.TestCase):
    def test_answers_and_errors(self):
        # No display at all: a case that tried to open a window would fail with status 1.
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        for arguments, status, out, error_lines in CASES:
            with self.subTest(arguments):
                result = subprocess.run([ZERRIT] + arguments, capture_output=True, text=True,
                                        env=env, stdin=subprocess.DEVNULL, timeout=10)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertTrue(result.stdout.startswith(out), result.stdout)
                self.assertEqual(len(result.stderr.splitlines()), error_lines, result.stderr)
                if status == 2:
                    self.assertEqual(result.stdout, "")
                    self.assertIn("unexpected argument", result.stderr.splitlines()[0])
                    self.assertIn("zerrit --help", result.stderr.splitlines()[1])

    def test_an_answer_that_cannot_be_written_fails(self):
        for argument in ("--help", "--version"):
            with self.subTest(argument), open("/dev/full", "w") as full:
                result = subprocess.run([ZERRIT, argument], stdout=full, stderr=subprocess.PIPE,
                                        text=True, timeout=10)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn("No space left on device", result.stderr)

    def test_help_tells_the_controls_the_font_and_the_environment(self):
        text = subprocess.run([ZERRIT, "--help"], capture_output=True, text=True,
                              timeout=10).stdout
        for needed in ("W / S", "Up / Down", "Space", "  M ", "F11", "SigmaFive.otf", "ZERRIT_SEED",
                       "SDL_GAMECONTROLLERCONFIG", "close the window"):
            self.assertIn(needed, text)


if __name__ == "__main__":
    unittest.main()
