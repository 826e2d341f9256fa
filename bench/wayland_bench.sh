#!/usr/bin/env bash
# The benchmark on Wayland (weston with its pixman renderer, inside Xvfb) and on Xvfb alone,
# one after the other in the same run. Prints frame_bench's figures for each; on Wayland its
# "display server" is weston.
#     bash bench/wayland_bench.sh build/bench/frame_bench 2400
set -euo pipefail
bench="$(readlink -f "$1")"
frames="${2:-2400}"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
chmod 700 "$work"
number=70
while [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1920x1200x24 -r -nolisten tcp -noreset >/dev/null 2>&1 &
for _ in $(seq 100); do xwininfo -root -display ":$number" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=":$number" XDG_RUNTIME_DIR="$work" weston --backend=x11-backend.so --use-pixman \
  --socket=zerrit-bench --width=1600 --height=1000 --idle-time=0 >"$work/weston.log" 2>&1 &
weston=$!
for _ in $(seq 100); do [ -S "$work/zerrit-bench" ] && break; sleep 0.1; done
echo "== Wayland (weston, pixman renderer)"
env -u DISPLAY XDG_RUNTIME_DIR="$work" WAYLAND_DISPLAY=zerrit-bench ZERRIT_BENCH_SERVER_PID=$weston \
  "$bench" --frames "$frames"
kill $weston
echo "== X11 (Xvfb)"
DISPLAY=":$number" "$bench" --frames "$frames"
