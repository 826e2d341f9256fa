"""The real program started badly: status 1, one clear line on stderr, nothing on stdout,
within seconds. No stray line from a library's probe may reach stderr."""

import atexit
import os
import random
import shutil
import subprocess
import tempfile
import unittest

from xgame import hold_free_display_number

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
    # Opening a FIFO for reading would wait for a writer forever.
    ("a FIFO", os.mkfifo),
    ("a device", lambda path: os.symlink("/dev/zero", path)),
]

RUNTIME_FOLDER = tempfile.mkdtemp(prefix="zerrit-runtime-")
atexit.register(os.rmdir, RUNTIME_FOLDER)


def display_with_no_server():
    """A display number no X server has, held so that no server started meanwhile takes it."""
    return ":%d" % hold_free_display_number(90, atexit.register)


# Each case: settings on top of an environment with no display, no Wayland and no driver
# chosen; None removes a variable. The last line names what the player must fix.
START_UP_CASES = [
    ("no DISPLAY", {}, "DISPLAY"),
    ("no DISPLAY, a runtime folder without Wayland", {"XDG_RUNTIME_DIR": RUNTIME_FOLDER},
     "DISPLAY"),
    ("a DISPLAY with no server", {"DISPLAY": display_with_no_server()}, "DISPLAY"),
    ("a Wayland display named by a path with no compositor there",
     {"WAYLAND_DISPLAY": os.path.join(RUNTIME_FOLDER, "wayland-9")},
     "the Wayland display " + os.path.join(RUNTIME_FOLDER, "wayland-9")),
    ("X11 chosen, no display", {"SDL_VIDEODRIVER": "x11"}, "zerrit: "),
    ("no usable video driver", {"SDL_VIDEODRIVER": "no-such-driver"}, "zerrit: "),
    ("a seed that is not a number", {"SDL_VIDEODRIVER": "dummy", "ZERRIT_SEED": "12abc"},
     "ZERRIT_SEED"),
    ("a seed out of range", {"SDL_VIDEODRIVER": "dummy", "ZERRIT_SEED": "4294967296"},
     "ZERRIT_SEED"),
    ("stops every 0 steps", {"SDL_VIDEODRIVER": "dummy", "ZERRIT_STOP_EVERY": "0"},
     "ZERRIT_STOP_EVERY"),
]


class BadInputs(unittest.TestCase):
    def run_game(self, folder, env):
        return subprocess.run([ZERRIT], cwd=folder, env=env, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=10)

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
                result = self.run_game(folder, env)
                self.check_failure(result, "SigmaFive.otf")
                if what == "missing":
                    # Where the game looked, and what the player may put there.
                    self.assertIn("in %s (the folder the game was started in)" % folder,
                                  result.stderr)
                    self.assertIn("any OpenType or TrueType font file", result.stderr)

    def test_bad_start_ups(self):
        unset = ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER", "ZERRIT_SEED")
        for what, settings, names in START_UP_CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                shutil.copy(FONT, os.path.join(folder, "SigmaFive.otf"))
                env = {k: v for k, v in os.environ.items() if k not in unset}
                env.update(settings)
                self.check_failure(self.run_game(folder, env), names)

    def test_an_x_server_that_wants_an_authorisation_the_player_lacks(self):
        # libxcb and Xlib write the server's refusal on stderr; the game's own line is enough.
        with tempfile.TemporaryDirectory() as folder:
            cookies = os.path.join(folder, "cookies")
            subprocess.run(["xauth", "-f", cookies, "add", ":0", ".", "5a" * 16], check=True,
                           capture_output=True)
            read_end, write_end = os.pipe()
            server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-auth", cookies,
                                       "-nolisten", "tcp", "-screen", "0", "800x600x24"],
                                      pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(server.wait)
            self.addCleanup(server.terminate)
            os.close(write_end)
            with os.fdopen(read_end) as pipe:
                number = pipe.readline().strip()
            shutil.copy(FONT, os.path.join(folder, "SigmaFive.otf"))
            env = {k: v for k, v in os.environ.items()
                   if k not in ("WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER")}
            env.update(DISPLAY=":" + number, XAUTHORITY=os.path.join(folder, "no-cookies"))
            self.check_failure(self.run_game(folder, env), "DISPLAY=:" + number)


if __name__ == "__main__":
    unittest.main()
