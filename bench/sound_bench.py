"""What the sound costs: the real game in Xvfb played by two players who never miss, with its
sound going to a real PulseAudio (a null sink), first heard and then muted with M; then the
same game, played alike, with no sound device at all; for the same time each. Prints the
game's CPU and the sound server's as % of one core, and the game's wake-ups a second (all its
threads). Asserts nothing.

    python3 bench/sound_bench.py --seconds 20   # with the window tests' ZERRIT_* settings
"""

import argparse
import os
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
    if then_muted:
        x.key("key", "m")
        time.sleep(0.5)
        figures.append(measure(pids, seconds))
    follower.terminate()
    follower.wait(timeout=10)
    x.stop()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=20)
    seconds = parser.parse_args().seconds
    holder = Cleanups()
    try:
        server = SoundServer(holder)
        heard, muted = played(holder, server, seconds, {}, then_muted=True)
        # A driver that is not there: SDL finds no sound device, and the game plays silent.
        (none,) = played(holder, server, seconds, {"SDL_AUDIODRIVER": "none"})
    finally:
        holder.doCleanups()
    for name, ((game, sound_server), wakes) in (("heard", heard), ("muted", muted),
                                                 ("no device", none)):
        print("sound %-10s game %.3f %% + sound server %.3f %% = %.3f %% of a core, %.1f"
              " wake-ups/s" % (name + ":", game, sound_server, game + sound_server, wakes))
    print("sound cost: %.3f %% of a core heard, %.3f %% muted, beside no device"
          % (sum(heard[0]) - sum(none[0]), sum(muted[0]) - sum(none[0])))


if __name__ == "__main__":
    main()
