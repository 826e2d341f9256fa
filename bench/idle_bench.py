"""How little a paused or minimised game costs: the real game in a real X window (Xvfb with
openbox), measured while two players who never miss play it, paused with P, and minimised,
for the same time each.

Prints, for each state: the game's CPU and the X server's as % of one core, and the game's
wake-ups a second (voluntary context switches of all its threads). Asserts nothing.

    python3 bench/idle_bench.py --seconds 20   # with ZERRIT_* as the window tests set them
"""

import argparse
import glob
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from xgame import XGame  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def wake_ups(pid):
    total = 0
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        with open(status) as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
    return total


def measure(x, seconds):
    game, server = x.game.pid, x.xvfb.pid
    start = (time.monotonic(), cpu_seconds(game), cpu_seconds(server), wake_ups(game))
    time.sleep(seconds)
    wall = time.monotonic() - start[0]
    return (100 * (cpu_seconds(game) - start[1]) / wall,
            100 * (cpu_seconds(server) - start[2]) / wall,
            (wake_ups(game) - start[3]) / wall)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=20)
    seconds = parser.parse_args().seconds
    x = XGame(screen="1600x1200", window_manager=True, seed=4)
    try:
        # Two players who never miss keep the game in play, with its changes at every frame.
        follower = x._start([os.environ["ZERRIT_BALL_FOLLOWER"], x.window], env=x.env)
        time.sleep(1)  # past the start-up
        figures = [("playing", measure(x, seconds))]
        follower.terminate()
        follower.wait(timeout=10)
        x.key("key", "space")  # a new game, should the players have missed after all
        x.key("key", "p")
        time.sleep(0.5)
        figures.append(("paused", measure(x, seconds)))
        x.key("key", "p")
        x.run("xdotool", "windowminimize", "--sync", x.window, timeout=10)
        time.sleep(0.5)
        figures.append(("minimised", measure(x, seconds)))
    finally:
        x.stop()
    for state, (game, server, wakes) in figures:
        print("idle %-9s game %.3f %% + X server %.3f %% = %.3f %% of a core, %.1f wake-ups/s"
              % (state + ":", game, server, game + server, wakes))


if __name__ == "__main__":
    main()
