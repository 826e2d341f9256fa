"""The command line: answers and errors on the right streams, and no window for them."""

import glob
import os
import re
import subprocess
import unittest

from sessions import pipe_whose_reader_has_gone

ZERRIT = os.environ["ZERRIT_BINARY"]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Where the game's code reads the environment by name: getenv("NAME"), SDL_getenv("NAME"),
# is_set("NAME"), or a name kept in a constant (kSeedVariable = "ZERRIT_SEED").
READS = re.compile(r'(?:getenv|is_set)\("([A-Z0-9_]+)"\)|Variable = "([A-Z0-9_]+)"')
# Read by SDL for the game, and told to players.
READ_BY_SDL = {"SDL_GAMECONTROLLERCONFIG"}


def variables_the_game_reads():
    found = set()
    for path in glob.glob(os.path.join(SOURCE, "src", "**", "*.cpp"), recursive=True) + glob.glob(
            os.path.join(SOURCE, "src", "**", "*.h"), recursive=True):
        with open(path) as f:
            found.update(a or b for a, b in READS.findall(f.read()))
    return found | READ_BY_SDL


def section(text, heading, next_heading):
    return text[text.index(heading):text.index(next_heading)]

# Each case: arguments, exit status, what stdout starts with, the stderr lines.
CASES = [
    (["--help"], 0, "Usage: zerrit [-h | --help | --version]", 0),
    (["-h"], 0, "Usage: zerrit [-h | --help | --version]", 0),
    (["--version"], 0, "zerrit 1.0\n", 0),
    (["--bogus"], 2, "", 2),
    (["play"], 2, "", 2),
    (["--help", "--version"], 2, "", 2),
    (["--version", "extra"], 2, "", 2),
    # A replay's option without its file, or with one too many.
    (["--record"], 2, "", 2),
    (["--verify"], 2, "", 2),
    (["--replay", "game.zrp", "extra"], 2, "", 2),
    (["--record", "a.zrp", "--record", "b.zrp"], 2, "", 2),
    # Online play's options: a port out of range, the two roles at once, a replay beside them.
    (["--host", "0"], 2, "", 2),
    (["--host", "65536"], 2, "", 2),
    (["--join"], 2, "", 2),
    (["--host", "--join", "10.0.0.1"], 2, "", 2),
    (["--replay", "game.zrp", "--host"], 2, "", 2),
    (["--verify", "game.zrp", "--join", "10.0.0.1"], 2, "", 2),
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
        # A full disk, and a pipe whose reader has gone (zerrit --help | true), where the
        # default SIGPIPE the game starts with would end it without a word.
        outputs = ((lambda: os.open("/dev/full", os.O_WRONLY), "No space left on device"),
                   (pipe_whose_reader_has_gone, "Broken pipe"))
        for opened, told in outputs:
            for argument in ("--help", "--version"):
                with self.subTest(told=told, argument=argument):
                    stdout = opened()
                    try:
                        result = subprocess.run([ZERRIT, argument], stdout=stdout,
                                                stderr=subprocess.PIPE, text=True, timeout=10)
                    finally:
                        os.close(stdout)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertIn(told, result.stderr)

    def test_help_tells_the_controls_the_sounds_the_high_score_and_the_font(self):
        text = subprocess.run([ZERRIT, "--help"], capture_output=True, text=True,
                              timeout=10).stdout
        for needed in ("W / S", "Up / Down", "Space", "  M ", "F11", "close the window",
                       "P does nothing then", "Sounds:", "without a sound device",
                       "The high score", "nothing is saved", "SigmaFive.otf"):
            self.assertIn(needed, text)

    def test_help_and_the_manual_list_every_environment_variable_the_game_reads(self):
        variables = variables_the_game_reads()
        # The reading of the source finds what it should.
        self.assertLessEqual({"ZERRIT_SEED", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                              "SDL_VIDEODRIVER"}, variables)
        text = subprocess.run([ZERRIT, "--help"], capture_output=True, text=True,
                              timeout=10).stdout
        listed = re.findall(r"^  ([A-Z0-9_]+) ", section(text, "Environment:", "Options:"),
                            re.MULTILINE)
        with open(os.path.join(SOURCE, "packaging", "zerrit.6")) as f:
            manual = section(f.read(), ".SH ENVIRONMENT", ".SH EXIT STATUS")
        in_manual = re.findall(r"^\.B ([A-Z0-9_]+)$", manual, re.MULTILINE)
        for variable in sorted(variables):
            with self.subTest(variable):
                self.assertIn(variable, listed, "--help's Environment")
                self.assertIn(variable, in_manual, "the manual's ENVIRONMENT")

if __name__ == "__main__":
    unittest.main()
