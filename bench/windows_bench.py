"""The frame benchmark of the Windows build under Wine beside the Linux build's, in turns, in
one real X display with openbox; prints each run's pacing and CPU and the medians.

    python3 bench/windows_bench.py build/bench/frame_bench build-windows/bench/frame_bench.exe

Under Wine the benchmark takes what Windows lets a program read of itself: the pacing at the
presents and the process's CPU (Wine's X server share and allocations are not counted)."""

import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from wine import Prefix  # noqa: E402

FIGURES = {
    "mean fps at the presents": r"game clock at the presents: mean ([\d.]+) fps",
    "p99 ms at the presents": r"game clock at the presents: .*p99 ([\d.]+) ms",
    "shortest ms at the presents": r"game clock at the presents: .*min ([\d.]+) ms",
    "game cpu % of a core": r"game clock: cpu [\d.]+ ms/frame, ([\d.]+) %",
}


def start_display():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1920x1080x24", "-nolisten", "tcp", "-r", "-noreset"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = ":" + pipe.readline().strip()
    env = dict(os.environ, DISPLAY=display)
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    while "window id" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                            env=env, capture_output=True, text=True).stdout:
        time.sleep(0.05)
    return env, [manager, server]


def figures(output):
    found = {}
    for name, pattern in FIGURES.items():
        match = re.search(pattern, output)
        found[name] = float(match.group(1)) if match else float("nan")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("linux")
    parser.add_argument("windows")
    parser.add_argument("--frames", default="2400")
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    env, processes = start_display()
    prefix = Prefix()
    wine_env = dict(env, **prefix.env)
    # No sound card here: Wine's ALSA driver would only say so.
    wine_env["WINEDLLOVERRIDES"] += ";winealsa.drv=d"
    runs = {"linux": [], "windows": []}
    try:
        for _ in range(options.rounds):
            for build, command, run_env in [
                    ("linux", [options.linux], env),
                    ("windows", ["wine", options.windows], wine_env)]:
                output = subprocess.run(command + ["--frames", options.frames], env=run_env,
                                        capture_output=True, text=True, timeout=600).stdout
                runs[build].append(figures(output))
                print(build, runs[build][-1], flush=True)
    finally:
        prefix.stop()
        for process in processes:
            process.send_signal(signal.SIGTERM)
            process.wait()
    for name in FIGURES:
        print("%-28s linux %9.3f   windows under Wine %9.3f" % (
            name, statistics.median(r[name] for r in runs["linux"]),
            statistics.median(r[name] for r in runs["windows"])))


if __name__ == "__main__":
    main()
