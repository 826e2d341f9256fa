"""A real sound server for the tests: PulseAudio with a null sink, whose monitor records what
the game played, and the moments the picture shows what is heard."""

import array
import os
import shutil
import signal
import subprocess
import tempfile
import time

from pictures import ball
from xgame import end, end_with_parent

RATE = 48000
WINDOW = RATE // 100  # 10 ms



class SoundServer:
    """PulseAudio in a folder of its own, with a null sink whose monitor is recorded; both end
    with the test's process, even one killed on a timeout. It may be started after the game,
    and stopped and started again on the same socket, as an update restarts one.

    Held awake, the sink also plays a silent stream of 10 ms latency throughout. A sink with
    no stream works ahead by up to two seconds, and the null sink, unlike a device's, does not
    take that back when a stream comes: the stream's first sounds would come that much late.
    Tests that time sounds against the picture hold it awake, as a desktop's device is."""

    def __init__(self, test, held_awake=False, started=True):
        self.test = test
        self.held_awake = held_awake
        self.folder = tempfile.mkdtemp(prefix="zerrit-pulse-")
        os.chmod(self.folder, 0o700)
        test.addCleanup(shutil.rmtree, self.folder, True)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.folder, HOME=self.folder)
        self.socket = os.path.join(self.folder, "pulse", "native")
        self.starts = 0
        self.keepers = 0
        if started:
            self.start()

    def start(self):
        """Starts the server, and records what it plays from then on."""
        self.server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
             "--load=module-null-sink sink_name=zerrit", "--load=module-native-protocol-unix"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=lambda: end_with_parent(signal.SIGTERM))
        self.test.addCleanup(end, self.server, signal.SIGTERM)
        for _ in range(400):
            if os.path.exists(self.socket) and subprocess.run(
                    ["pactl", "list", "short", "sinks"], env=self.env, capture_output=True,
                    timeout=10).returncode == 0:
                break
            time.sleep(0.05)
        else:
            raise RuntimeError("PulseAudio did not start")
        self.starts += 1
        self.recording = os.path.join(self.folder, "recording-%d.raw" % self.starts)
        with open(self.recording, "wb") as out:
            self.recorder = subprocess.Popen(
                ["parec", "-d", "zerrit.monitor", "--format=s16le", "--rate=%d" % RATE,
                 "--channels=2", "--raw"], env=self.env, stdout=out,
                preexec_fn=lambda: end_with_parent(signal.SIGTERM))
        self.test.addCleanup(end, self.recorder, signal.SIGTERM)
        self.keepers = 0
        if self.held_awake:
            with open("/dev/zero", "rb") as silence:
                self.keeper = subprocess.Popen(
                    ["pacat", "--playback", "-d", "zerrit", "--raw", "--format=s16le",
                     "--rate=%d" % RATE, "--channels=2", "--latency-msec=10"],
                    env=self.env, stdin=silence, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, preexec_fn=lambda: end_with_parent(signal.SIGKILL))
            self.test.addCleanup(end, self.keeper, signal.SIGKILL)
            self.keepers = 1
            self.wait_for_streams(0, "the silent stream playing")

    def stop(self):
        """Ends the server as a restart does, with what records it and holds it awake."""
        end(self.recorder, signal.SIGTERM)
        if self.keepers:
            end(self.keeper, signal.SIGKILL)
        end(self.server, signal.SIGTERM)

    @property
    def game_env(self):
        """What a game needs in its environment to play through this server."""
        return {"XDG_RUNTIME_DIR": self.folder, "PULSE_SERVER": "unix:" + self.socket}

    def wait_for_streams(self, count, what, bound=20):
        """Until the server plays this many streams."""
        deadline = time.monotonic() + bound
        while time.monotonic() < deadline:
            listed = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=self.env,
                                    capture_output=True, text=True, timeout=10).stdout
            if len(listed.splitlines()) == count + self.keepers:
                return
            time.sleep(0.05)
        raise AssertionError(what + " did not happen")

    def wait_for_sound(self, what, bound=20):
        """Until the sink has played a sound since the server last started."""
        deadline = time.monotonic() + bound
        read = 0
        while time.monotonic() < deadline:
            with open(self.recording, "rb") as f:
                f.seek(read)
                data = f.read()
            whole = len(data) - len(data) % 4  # whole frames of two samples
            read += whole
            samples = array.array("h", data[:whole])
            if samples and max(map(abs, samples)) > 1000:
                return
            time.sleep(0.05)
        raise AssertionError(what + " did not happen")

    def bursts(self):
        """What the sink played, as bursts of sound: (start s, length s, left peak, right
        peak, sign changes a second), timed from the first sample the game's stream played."""
        end(self.recorder, signal.SIGTERM)
        with open(self.recording, "rb") as f:
            samples = array.array("h", f.read())
        left, right = samples[0::2], samples[1::2]
        found, start = [], None
        for at in range(0, len(left) - WINDOW, WINDOW):
            loud = max(max(map(abs, left[at:at + WINDOW])), max(map(abs, right[at:at + WINDOW])))
            if loud > 1000 and start is None:
                start = at
            elif loud <= 1000 and start is not None:
                found.append(self._burst(left, right, start, at))
                start = None
        return found

    @staticmethod
    def _burst(left, right, start, end):
        louder = right if max(map(abs, right[start:end])) > max(map(abs, left[start:end])) else left
        changes = [i for i in range(start + 1, end) if (louder[i - 1] < 0) != (louder[i] < 0)]
        # Sign changes a second between the first and the last: twice the pitch.
        rate = (len(changes) - 1) / ((changes[-1] - changes[0]) / RATE) if len(changes) > 1 else 0
        return (start / RATE, (end - start) / RATE, max(map(abs, left[start:end])),
                max(map(abs, right[start:end])), rate)


def going_back():
    """A condition on captures: the ball, seen in two captures in a row, moved left."""
    lefts = []

    def condition(screen):
        found = ball(screen)
        lefts.append(found[0] if found else None)
        return len(lefts) > 1 and None not in lefts[-2:] and lefts[-1] < lefts[-2]

    return condition


def moment(x, condition, what, bound=30):
    """When the picture first showed condition: the middle of the last capture without it
    and the first with it, and half the time between them."""
    before = time.monotonic()
    deadline = before + bound
    while time.monotonic() < deadline:
        screen = x.capture()
        now = time.monotonic()
        if condition(screen):
            return (before + now) / 2, (now - before) / 2
        before = now
    raise AssertionError(what + " did not happen")
