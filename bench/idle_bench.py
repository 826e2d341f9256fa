"""How little a game left alone costs: the real game in a real X window (Xvfb with openbox),
with its sound going to a real sound server (PulseAudio with a null sink, as a player's
desktop has one), measured while two players who never miss play it, then lost with nobody
playing, paused with P, and minimised, for the same time each.

Prints, for each state: the game's CPU, the X server's and the sound server's as % of one
core, and the game's wake-ups a second (voluntary context switches of all its threads, SDL's
own included). Asserts nothing.

    python3 bench/idle_bench.py --seconds 20   # with ZERRIT_* as the window tests set them
"""

import argparse
import glob
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from pictures import lost  # noqa: E402
from sound_server import SoundServer  # noqa: E402
from xgame import XGame  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def wake_ups(pid):
    total = 0
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that has ended since it was listed, as SDL's audio threads do
    return total


def measure(pids, seconds):
    """Each process's CPU as % of one core over the time, and the first's wake-ups a second."""
    start = time.monotonic(), [cpu_seconds(pid) for pid in pids], wake_ups(pids[0])
    time.sleep(seconds)
    wall = time.monotonic() - start[0]
    return ([100 * (cpu_seconds(pid) - before) / wall for pid, before in zip(pids, start[1])],
            (wake_ups(pids[0]) - start[2]) / wall)


class Cleanups(unittest.TestCase):
    """Only for the clean-ups the test helpers register."""

    def runTest(self):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=20)
    seconds = parser.parse_args().seconds
    holder = Cleanups()
    try:
        sound = SoundServer(holder, recorded=False)
        x = XGame(screen="1600x1200", window_manager=True, seed=4, env=sound.game_env)
        holder.addCleanup(x.stop)
        pids = (x.game.pid, x.xvfb.pid, sound.server.pid)
        # Two players who never miss keep the game in play, with its changes at every frame.
        follower = x._start([os.environ["ZERRIT_BALL_FOLLOWER"], x.window], env=x.env)
        time.sleep(1)  # past the start-up
        figures = [("playing", measure(pids, seconds))]
        follower.terminate()
        follower.wait(timeout=10)
        x.key("key", "space")  # a new game, should the players have missed after all
        # Nobody plays it: the blue paddle misses the first ball.
        x.wait_for(lost, "the loss", bound=60)
        time.sleep(1.5)  # past the loss's sweep
        figures.append(("lost", measure(pids, seconds)))
        x.key("key", "space")
        x.key("key", "p")
        time.sleep(1)
        figures.append(("paused", measure(pids, seconds)))
        x.key("key", "p")
        x.run("xdotool", "windowminimize", "--sync", x.window, timeout=10)
        time.sleep(1)
        figures.append(("minimised", measure(pids, seconds)))
    finally:
        holder.doCleanups()
    for state, ((game, server, sound_server), wakes) in figures:
        print("idle %-10s game %.3f %% + X server %.3f %% + sound server %.3f %% = %.3f %% of a"
              " core, %.1f wake-ups/s" % (state + ":", game, server, sound_server,
                                          game + server + sound_server, wakes))


if __name__ == "__main__":
    main()
