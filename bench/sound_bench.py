"""What the sound costs: the real game in Xvfb played by two players who never miss, with its
sound going to a real PulseAudio (a null sink), first heard and then muted with M; then the
same game, played alike, with no sound device at all, and with a sound server that is not
there, whose device it tries again now and then; for the same time each. Prints the
game's CPU and the sound server's as % of one core, and the game's wake-ups a second (all its
threads), and the latency the server reports for the game's stream. Beside them, the floor:
PulseAudio's own player (pacat) playing silence at the latency the game asks for, and at the
most that a return's blip may come after its frame. Asserts nothing.

    python3 bench/sound_bench.py --seconds 20   # with the window tests' ZERRIT_* settings
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from idle_bench import Cleanups, measure  # noqa: E402
from sound_server import SoundServer  # noqa: E402
from xgame import XGame  # noqa: E402


def played(holder, server, seconds, env, then_muted=False):
    """The game played by two players who never miss: heard, then muted if asked."""
    x = XGame(seed=4, env=dict(server.game_env, **env))
    holder.addCleanup(x.stop)
    follower = x._start([os.environ["ZERRIT_BALL_FOLLOWER"], x.window], env=x.env)
    time.sleep(1)
    pids = (x.game.pid, server.server.pid)
    figures = [measure(pids, seconds)]
    if not env:
        figures.append(stream_latency(server))
    if then_muted:
        x.key("key", "m")
        time.sleep(0.5)
        figures.append(measure(pids, seconds))
    follower.terminate()
    follower.wait(timeout=10)
    x.stop()
    return figures


def stream_latency(server):
    """The ms from a sample's leaving the game to its being played, as the server reports its
    one stream: what it buffers and what its sink does."""
    listed = subprocess.run(["pactl", "list", "sink-inputs"], env=server.env, capture_output=True,
                            text=True, timeout=10).stdout
    usecs = [int(line.split()[2]) for line in listed.splitlines()
             if line.strip().startswith(("Buffer Latency:", "Sink Latency:"))]
    return sum(usecs) / 1000


def silence(holder, server, seconds, latency_ms):
    """PulseAudio's own player playing silence at a latency, as the least any stream costs."""
    player = subprocess.Popen(
        ["pacat", "--latency-msec=%d" % latency_ms, "--format=s16le", "--rate=48000",
         "--channels=2", "--raw", "/dev/zero"], env=server.env, stderr=subprocess.DEVNULL)
    holder.addCleanup(lambda: (player.kill(), player.wait()))
    time.sleep(3)  # past the null sink's first long block, to the latency asked for
    (client, sound_server), _ = measure((player.pid, server.server.pid), seconds)
    player.kill()
    player.wait()
    return client, sound_server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=20)
    seconds = parser.parse_args().seconds
    holder = Cleanups()
    try:
        server = SoundServer(holder)
        heard, latency, muted = played(holder, server, seconds, {}, then_muted=True)
        # A driver that is not there: SDL finds no sound device, and the game plays silent.
        (none,) = played(holder, server, seconds, {"SDL_AUDIODRIVER": "none"})
        # A server that is not there: each try starts SDL's audio, PulseAudio's and ALSA's.
        gone = {"PULSE_SERVER": "unix:" + os.path.join(server.folder, "gone")}
        (retrying,) = played(holder, server, seconds, gone)
        # SDL asks for one buffer of 512 samples (10.7 ms); a blip may come 30 ms late at most.
        floors = [(ms, silence(holder, server, seconds, ms)) for ms in (11, 30)]
    finally:
        holder.doCleanups()
    for name, ((game, sound_server), wakes) in (("heard", heard), ("muted", muted),
                                                 ("no device", none),
                                                 ("no server", retrying)):
        print("sound %-10s game %.3f %% + sound server %.3f %% = %.3f %% of a core, %.1f"
              " wake-ups/s" % (name + ":", game, sound_server, game + sound_server, wakes))
    print("sound cost: %.3f %% of a core heard, %.3f %% muted, %.3f %% trying a server that is"
          " not there, beside no device"
          % (sum(heard[0]) - sum(none[0]), sum(muted[0]) - sum(none[0]),
             sum(retrying[0]) - sum(none[0])))
    print("sound stream latency: %.1f ms as the server reports it while heard" % latency)
    for ms, (client, sound_server) in floors:
        print("sound floor at %d ms: pacat %.3f %% + sound server %.3f %% = %.3f %% of a core"
              % (ms, client, sound_server, client + sound_server))


if __name__ == "__main__":
    main()
