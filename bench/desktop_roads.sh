#!/usr/bin/env bash
# The two roads a GNOME desktop offers the game, measured on mutter (headless, software
# compositing, with its Xwayland): the native Wayland road and the X11 road through Xwayland.
# Prints frame_bench's figures for each, its "display server" being mutter and Xwayland
# together, and each one's share over the whole of the road's run.
#     bash bench/desktop_roads.sh build/bench/frame_bench 1200
set -euo pipefail
bench="$(readlink -f "$1")"
frames="${2:-1200}"
work="$(mktemp -d)"
chmod 700 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$work" HOME="$work" GSETTINGS_BACKEND=memory
exec 3>"$work/bus"
dbus-daemon --session --nofork --print-address=3 >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS="$(head -1 "$work/bus")"
mutter --headless --wayland --virtual-monitor 1920x1080 --wayland-display=zerrit-bench \
  >"$work/mutter.log" 2>&1 &
mutter=$!
pids=("$mutter" "${pids[@]}")
xwayland=""
for _ in $(seq 300); do
  xwayland="$(ps -o pid=,comm= --ppid "$mutter" | awk '$2 == "Xwayland" {print $1}' || true)"
  [ -S "$work/zerrit-bench" ] && [ -n "$xwayland" ] && grep -q "X11 display" "$work/mutter.log" && break
  sleep 0.1
done
display="$(grep -o 'Using public X11 display :[0-9]*' "$work/mutter.log" | grep -o ':[0-9]*')"
echo "mutter $(mutter --version | head -1 | awk '{print $2}'), Xwayland on $display"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
road() {
  local name="$1"
  shift
  local m0 x0 m1 x1 start end
  m0=$(cpu_ticks "$mutter") x0=$(cpu_ticks "$xwayland") start=$(date +%s.%N)
  env "$@" ZERRIT_BENCH_SERVER_PID="$mutter,$xwayland" "$bench" --frames "$frames" \
    | sed "s/^/$name: /"
  m1=$(cpu_ticks "$mutter") x1=$(cpu_ticks "$xwayland") end=$(date +%s.%N)
  awk -v n="$name" -v m=$((m1 - m0)) -v x=$((x1 - x0)) -v s="$start" -v e="$end" \
    -v hz="$(getconf CLK_TCK)" 'BEGIN {
      printf "%s: over the whole run, mutter %.2f %% and Xwayland %.2f %% of one core\n",
             n, 100 * m / hz / (e - s), 100 * x / hz / (e - s) }'
}
road "wayland road" -u DISPLAY SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=zerrit-bench
road "xwayland road" -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 DISPLAY="$display" \
  XAUTHORITY="$(ls "$work"/.mutter-Xwaylandauth.* | head -1)"
