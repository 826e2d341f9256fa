"""The game's sounds through a real sound server, beside the real window under Xvfb: PulseAudio,
and for what players of a GNOME desktop meet, PipeWire; each with a null sink whose monitor
records what the game played."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from pictures import FIELD, field_differs, lost, paused
from sound_server import PipeWireServer, SoundServer, going_back, moment
from xgame import XGame


def until(condition, what, bound=20):
    """Until condition() holds."""
    deadline = time.monotonic() + bound
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(what + " did not happen")
        time.sleep(0.05)


def plays_a_device(pid):
    """Whether SDL plays an audio device in the process: its audio thread is there."""
    names = []
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                names.append(f.read().strip())
        except FileNotFoundError:
            pass  # a thread that has just ended
    return any(name.startswith("SDLAudioP") for name in names)


def check_a_return_and_the_loss_heard_as_seen(test, x, server):
    """The red return and the loss that follows are heard on their sides, as far apart as the
    picture shows them."""
    returned, return_error = moment(x, going_back(), "the red return")
    lost_at, lost_error = moment(x, lost, "the loss")
    time.sleep(1)  # the whole falling tone
    x.close_request()
    test.assertEqual(x.game.wait(timeout=10), 0, x.stderr())
    bursts = server.bursts()
    red_returns = [b for b in bursts if b[3] > 4 * b[2] and 0.04 <= b[1] <= 0.08]
    test.assertTrue(red_returns, "a blip on the right: %s" % bursts)
    blip = red_returns[0]
    test.assertAlmostEqual(blip[4], 2 * 880, delta=200, msg="the return's pitch")
    sweeps = [b for b in bursts if 0.4 <= b[1] <= 0.6]
    test.assertTrue(sweeps, "the loss's half-second tone: %s" % bursts)
    sweep = sweeps[-1]
    heard, seen = sweep[0] - blip[0], lost_at - returned
    # The picture's moments are known to half a capture each; the sound's to 10 ms.
    test.assertLess(abs(heard - seen), 0.1 + return_error + lost_error + 0.02,
                    "heard %.3f s apart, seen %.3f s apart" % (heard, seen))


class Sounds(unittest.TestCase):
    def check_a_return_and_the_loss_heard_where_and_when_seen(self, server_class):
        server = server_class(self, held_awake=True)
        # The red paddle meets the first ball where it starts; blue, never moved, misses it.
        x = XGame(seed=4, env=server.game_env)
        self.addCleanup(x.stop)
        check_a_return_and_the_loss_heard_as_seen(self, x, server)

    def test_a_return_and_the_loss_are_heard_where_and_when_the_picture_shows_them(self):
        self.check_a_return_and_the_loss_heard_where_and_when_seen(SoundServer)

    def test_on_pipewire_a_return_and_the_loss_are_heard_where_and_when_the_picture_shows_them(
            self):
        self.check_a_return_and_the_loss_heard_where_and_when_seen(PipeWireServer)

    def test_after_a_pause_that_closed_the_sound_the_first_return_is_heard_on_time(self):
        server = SoundServer(self, held_awake=True)
        x = XGame(seed=4, env=server.game_env)
        self.addCleanup(x.stop)
        server.wait_for_streams(1, "the game's sound playing")
        x.key("key", "p")
        x.wait_for(paused, "the pause")
        server.wait_for_streams(0, "the paused game's sound closed")
        x.key("key", "p")
        check_a_return_and_the_loss_heard_as_seen(self, x, server)

    def test_m_silences_the_next_return(self):
        server = SoundServer(self)
        x = XGame(seed=4, env=server.game_env)
        self.addCleanup(x.stop)
        x.key("key", "m")
        moment(x, going_back(), "the red return")
        time.sleep(0.3)
        x.close_request()
        self.assertEqual(x.game.wait(timeout=10), 0, x.stderr())
        self.assertEqual(server.bursts(), [], "muted, nothing is heard")

    def test_a_suspended_sink_or_a_frozen_sound_server_does_not_hold_up_the_close(self):
        for how in ("suspended", "frozen"):
            with self.subTest(how):
                server = SoundServer(self)
                x = XGame(seed=4, env=server.game_env)
                self.addCleanup(x.stop)
                server.wait_for_streams(1, "the game's sound playing")
                if how == "suspended":
                    subprocess.run(["pactl", "suspend-sink", "zerrit", "1"], env=server.env,
                                   check=True, timeout=10)
                else:
                    os.kill(server.server.pid, signal.SIGSTOP)
                    self.addCleanup(os.kill, server.server.pid, signal.SIGCONT)
                x.close_request()
                self.assertEqual(x.game.wait(timeout=10), 0, x.stderr())
                self.assertEqual(x.stderr(), "")

    def test_a_sound_server_that_never_answers_leaves_the_game_playing(self):
        folder = tempfile.mkdtemp(prefix="zerrit-hanging-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "native")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(path)
        listener.listen(8)
        self.addCleanup(listener.close)
        held = []
        threading.Thread(target=lambda: held.extend(iter(lambda: listener.accept()[0], None)),
                         daemon=True).start()
        x = XGame(env={"PULSE_SERVER": "unix:" + path, "SDL_AUDIODRIVER": "pulseaudio"})
        self.addCleanup(x.stop)
        first = x.capture()
        x.wait_for(lambda s: field_differs(first, s, FIELD), "play going on", bound=5)
        x.close_request()
        self.assertEqual(x.game.wait(timeout=10), 0, x.stderr())
        self.assertEqual(x.stderr(), "")

    def check_a_sound_server_restarted_or_started_late_heard_once_up(self, server_class):
        """The game plays on, and its sounds come back once the server it lost, or never had,
        is up: one restarted (as an update does) after the game let go of its lost device,
        and one started only after the game."""
        for how in ("restarted", "started late"):
            with self.subTest(how):
                server = server_class(self, started=how == "restarted")
                x = XGame(seed=4, env=server.game_env)
                self.addCleanup(x.stop)
                # Two players who never miss: returns and bounces sound all along.
                x._start([os.environ["ZERRIT_BALL_FOLLOWER"], x.window], env=x.env)
                if how == "restarted":
                    server.wait_for_streams(1, "the game's sound playing")
                    server.stop()
                    until(lambda: not plays_a_device(x.game.pid),
                          "the game letting go of the device it lost")
                server.start()
                server.wait_for_streams(1, "the game's sound on the server now up", bound=30)
                server.wait_for_sound("a return or a bounce heard", bound=30)
                x.close_request()
                self.assertEqual(x.game.wait(timeout=10), 0, x.stderr())
                self.assertEqual(x.stderr(), "")
                x.stop()

    def test_a_sound_server_restarted_or_started_late_is_heard_once_it_is_up(self):
        self.check_a_sound_server_restarted_or_started_late_heard_once_up(SoundServer)

    def test_on_pipewire_a_sound_server_restarted_or_started_late_is_heard_once_it_is_up(self):
        self.check_a_sound_server_restarted_or_started_late_heard_once_up(PipeWireServer)

    def test_with_few_descriptors_left_the_game_plays_and_says_nothing(self):
        """Left too few descriptors for PulseAudio's client library to reach a server, the
        game plays silently, trying its device again now and then, and nothing is written on
        standard error: not by the library, nor by ALSA's plugin for it, which SDL's hot-plug
        thread for ALSA polls, at any try."""
        silent = XGame(env={"SDL_AUDIODRIVER": "none"})
        own = len(os.listdir("/proc/%d/fd" % silent.game.pid))  # the game's, without sound
        silent.stop()
        server = SoundServer(self)
        home = tempfile.mkdtemp(prefix="zerrit-home-")
        self.addCleanup(shutil.rmtree, home, True)
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")  # a sound card that plays into nothing
        places = {
            "the server": server.game_env,
            "no server": {"XDG_RUNTIME_DIR": home, "HOME": home},
            "ALSA's plugin for the server": dict(server.game_env, HOME=home,
                                                 SDL_AUDIODRIVER="alsa"),
        }
        # Descriptors left beyond the game's own, and where its sound goes. With one to nine
        # the library lacks one for what it opens first (a pipe to wake its loop) to what it
        # opens last (the cookie file).
        cases = [(1, "the server"), (3, "the server"), (5, "the server"), (7, "the server"),
                 (9, "the server"), (3, "no server"), (3, "ALSA's plugin for the server")]
        for left, place in cases:
            with self.subTest(descriptors_left=left, sound=place):
                x = XGame(seed=4, env=places[place], descriptors=own + left)
                self.addCleanup(x.stop)
                # Some seconds of play, to the red return, with tries at the start and after.
                x.wait_for(going_back(), "the red return")
                x.close_request()
                self.assertEqual(x.game.wait(timeout=10), 0, x.stderr())
                self.assertEqual(x.stderr(), "")
                x.stop()


if __name__ == "__main__":
    unittest.main()
