"""What the sound costs: the real game in Xvfb played by two players who never miss, with its
sound going to a real PulseAudio (a null sink), first heard and then muted with M, for the
same time each. Prints the game's CPU and the sound server's as % of one core, and the
game's presents a second from its wake-ups. Asserts nothing.

    python3 bench/sound_bench.py --seconds 20   # with the window tests' ZERRIT_* settings
"""

import argparse
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from idle_bench import cpu_seconds, wake_ups  # noqa: E402
from sound_test import SoundServer  # noqa: E402
from xgame import XGame  # noqa: E402


class Cleanups(unittest.TestCase):
    """Only for the clean-ups the test helpers register."""

    def runTest(self):
        pass


def measure(x, server, seconds):
    pids = (x.game.pid, server.server.pid)
    start = time.monotonic(), [cpu_seconds(pid) for pid in pids], wake_ups(x.game.pid)
    time.sleep(seconds)
    wall = time.monotonic() - start[0]
    return ([100 * (cpu_seconds(pid) - before) / wall for pid, before in zip(pids, start[1])],
            (wake_ups(x.game.pid) - start[2]) / wall)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=20)
    seconds = parser.parse_args().seconds
    holder = Cleanups()
    try:
        server = SoundServer(holder)
        x = XGame(seed=4, env={"XDG_RUNTIME_DIR": server.folder,
                               "PULSE_SERVER": "unix:" + server.socket})
        holder.addCleanup(x.stop)
        follower = x._start([os.environ["ZERRIT_BALL_FOLLOWER"], x.window], env=x.env)
        time.sleep(1)
        heard = measure(x, server, seconds)
        x.key("key", "m")
        muted = measure(x, server, seconds)
        follower.terminate()
        follower.wait(timeout=10)
    finally:
        holder.doCleanups()
    for name, ((game, sound_server), wakes) in (("heard", heard), ("muted", muted)):
        print("sound %-6s game %.3f %% + sound server %.3f %% = %.3f %% of a core, %.1f wake-ups/s"
              % (name + ":", game, sound_server, game + sound_server, wakes))
    print("sound cost: %.3f %% of a core"
          % (sum(heard[0]) - sum(muted[0])))


if __name__ == "__main__":
    main()
