"""Ctrl+C (SIGINT) and SIGTERM end the real program in every state: in play and paused as the
window's close does, with status 0; and where the display never answers (a server that takes
the connection and says nothing, an X server frozen mid-game), soon all the same: with
128 + the signal's number where the display held up play, or 0 where play had heard the
request and only the shutdown waits on the display."""

import os
import select
import signal
import socket
import subprocess
import tempfile
import unittest

from pictures import paused
from xgame import (FONT, ZERRIT, XGame, as_from_a_terminal, check_no_session_bus_left_on, end,
                   hold_free_display_number, ticks_since_boot)

# Within a second, and time to spare on a busy machine.
BOUND = 5

SIGNALS = (signal.SIGINT, signal.SIGTERM)


class SilentServer:
    """A Unix socket that takes connections and never answers, as a hung display would."""

    def __init__(self, test, path):
        self.listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        test.addCleanup(self.listening.close)
        self.listening.bind(path)
        test.addCleanup(os.unlink, path)
        self.listening.listen()
        self.connections = []
        test.addCleanup(lambda: [c.close() for c in self.connections])

    def wait_for_a_client(self, bound=20):
        ready, _, _ = select.select([self.listening], [], [], bound)
        if not ready:
            raise AssertionError("the game never connected to the display")
        self.connections.append(self.listening.accept()[0])


def silent_x_server(test):
    """A silent server on an X display number no one uses, held by its lock as Xvfb holds its
    own; returns the server and the settings that name it."""
    os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
    since = ticks_since_boot()
    number = hold_free_display_number(500, test.addCleanup)
    server = SilentServer(test, "/tmp/.X11-unix/X%d" % number)
    # Once the game has ended, and before the server lets go of whatever connected to it.
    test.addCleanup(check_no_session_bus_left_on, ":%d" % number, since)
    return server, {"DISPLAY": ":%d" % number}


def silent_wayland_display(test):
    """A silent server as a Wayland display in a runtime folder of its own; returns the server
    and the settings that name it."""
    runtime = tempfile.mkdtemp(prefix="zerrit-runtime-")
    test.addCleanup(os.rmdir, runtime)
    os.chmod(runtime, 0o700)
    server = SilentServer(test, os.path.join(runtime, "wayland-silent"))
    return server, {"XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": "wayland-silent"}


class DisplaysThatNeverAnswer(unittest.TestCase):
    def start_game(self, settings):
        folder = tempfile.mkdtemp(prefix="zerrit-e2e-")
        self.addCleanup(os.rmdir, folder)
        os.symlink(FONT, os.path.join(folder, "SigmaFive.otf"))
        self.addCleanup(os.unlink, os.path.join(folder, "SigmaFive.otf"))
        unset = ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER")
        env = {k: v for k, v in os.environ.items() if k not in unset}
        env.update(settings)
        game = subprocess.Popen([ZERRIT], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                preexec_fn=lambda: as_from_a_terminal(signal.SIGKILL))
        self.addCleanup(end, game, signal.SIGKILL)
        self.addCleanup(game.stdout.close)
        self.addCleanup(game.stderr.close)
        return game

    def check_signals_end_a_start_up_held_by(self, display):
        for ending in SIGNALS:
            with self.subTest(signal=ending.name):
                server, settings = display(self)
                game = self.start_game(settings)
                server.wait_for_a_client()
                game.send_signal(ending)
                try:
                    status = game.wait(timeout=BOUND)
                except subprocess.TimeoutExpired:
                    self.fail("%s left the game waiting on its display" % ending.name)
                self.assertEqual((status, game.stdout.read(), game.stderr.read()),
                                 (128 + ending, "", ""))

    def test_signals_end_a_start_up_held_by_an_x_server_that_never_answers(self):
        self.check_signals_end_a_start_up_held_by(silent_x_server)

    def test_signals_end_a_start_up_held_by_a_wayland_display_that_never_answers(self):
        self.check_signals_end_a_start_up_held_by(silent_wayland_display)


def in_play(x):
    """As the game starts: its first frame shown, the ball on its way."""


def paused_by_p(x):
    x.key("key", "p")
    x.wait_for(paused, "the pause")


class SignalsInPlay(unittest.TestCase):
    def test_signals_end_the_game_as_its_close_does_in_play_and_paused(self):
        for state in (in_play, paused_by_p):
            for ending in SIGNALS:
                with self.subTest(state=state.__name__, signal=ending.name):
                    x = XGame()
                    self.addCleanup(x.stop)
                    state(x)
                    x.game.send_signal(ending)
                    self.assertEqual(x.game.wait(timeout=BOUND), 0, x.stderr())
                    self.assertEqual(x.stderr(), "")

    def test_signals_end_the_game_while_its_x_server_is_frozen(self):
        for ending in SIGNALS:
            with self.subTest(signal=ending.name):
                x = XGame()
                self.addCleanup(x.stop)
                os.kill(x.xvfb.pid, signal.SIGSTOP)
                # Runs before the server is ended, which it must be for SIGTERM to end it.
                self.addCleanup(os.kill, x.xvfb.pid, signal.SIGCONT)
                x.game.send_signal(ending)
                try:
                    status = x.game.wait(timeout=BOUND)
                except subprocess.TimeoutExpired:
                    self.fail("%s left the game waiting on its frozen server" % ending.name)
                # Held in a frame, or in the shutdown after play heard the request.
                self.assertIn(status, (0, 128 + ending), x.stderr())


if __name__ == "__main__":
    unittest.main()
