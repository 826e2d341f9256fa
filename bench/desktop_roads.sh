#!/usr/bin/env bash
# The two roads a GNOME or KDE desktop offers the game, measured on its compositor (mutter, or
# kwin where it is installed; headless, compositing in software, each with its Xwayland): the
# native Wayland road and the X11 road through Xwayland. Prints frame_bench's figures for
# each, its "display server" being the compositor and Xwayland together, and each one's share
# over the whole of the road's run.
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
export HOME="$work" GSETTINGS_BACKEND=memory

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The road's figures, named; then the environment the benchmark runs in.
road() {
  local name="$1"
  shift
  local c0 x0 c1 x1 start end
  c0=$(cpu_ticks "$compositor") x0=$(cpu_ticks "$xwayland") start=$(date +%s.%N)
  env "$@" ZERRIT_BENCH_SERVER_PID="$compositor,$xwayland" "$bench" --frames "$frames" \
    | sed "s/^/$name: /"
  c1=$(cpu_ticks "$compositor") x1=$(cpu_ticks "$xwayland") end=$(date +%s.%N)
  awk -v n="$name" -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v s="$start" -v e="$end" \
    -v hz="$(getconf CLK_TCK)" 'BEGIN {
      printf "%s: over the whole run, the compositor %.2f %% and Xwayland %.2f %% of one core\n",
             n, 100 * c / hz / (e - s), 100 * x / hz / (e - s) }'
}
# A session bus of its own in a runtime folder of its own, for one compositor.
start_session() {
  export XDG_RUNTIME_DIR="$work/$1"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  exec 3>"$XDG_RUNTIME_DIR/bus"
  dbus-daemon --session --nofork --print-address=3 >/dev/null 2>&1 &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 100); do [ -s "$XDG_RUNTIME_DIR/bus" ] && break; sleep 0.1; done
  DBUS_SESSION_BUS_ADDRESS="$(head -1 "$XDG_RUNTIME_DIR/bus")"
  export DBUS_SESSION_BUS_ADDRESS
}
# The compositor's Xwayland, once it and the Wayland socket are up.
wait_for_xwayland() {
  xwayland=""
  for _ in $(seq 300); do
    xwayland="$(ps -o pid=,comm= --ppid "$compositor" | awk '$2 == "Xwayland" {print $1}' || true)"
    [ -S "$XDG_RUNTIME_DIR/zerrit-bench" ] && [ -n "$xwayland" ] && [ -s "$XDG_RUNTIME_DIR/x" ] &&
      break
    sleep 0.1
  done
}
end_session() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}
both_roads() {
  read -r display authority <"$XDG_RUNTIME_DIR/x"
  echo "== $1, Xwayland on $display"
  road "$1, wayland road" -u DISPLAY SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=zerrit-bench
  road "$1, xwayland road" -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 DISPLAY="$display" \
    XAUTHORITY="$authority"
}

start_session mutter
mutter --headless --wayland --virtual-monitor 1920x1080 --wayland-display=zerrit-bench \
  >"$XDG_RUNTIME_DIR/mutter.log" 2>&1 &
compositor=$!
pids=("$compositor" "${pids[@]}")
for _ in $(seq 300); do
  display="$(grep -o 'Using public X11 display :[0-9]*' "$XDG_RUNTIME_DIR/mutter.log" |
    grep -o ':[0-9]*' || true)"
  authority="$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1 || true)"
  [ -n "$display" ] && [ -n "$authority" ] && break
  sleep 0.1
done
echo "$display $authority" >"$XDG_RUNTIME_DIR/x"
wait_for_xwayland
both_roads "mutter $(mutter --version | head -1 | awk '{print $2}')"
end_session

if command -v kwin_wayland >/dev/null; then
  start_session kwin
  # A copy: the installed binary's file capability keeps it from starting here.
  cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
  printf '#!/bin/sh\necho "$DISPLAY ${XAUTHORITY:-}" >"%s/x"\n' "$XDG_RUNTIME_DIR" >"$work/tell"
  chmod +x "$work/tell"
  "$work/kwin_wayland" --virtual --width 1920 --height 1080 --socket zerrit-bench --xwayland \
    --no-lockscreen --no-global-shortcuts --no-kactivities "$work/tell" \
    >"$XDG_RUNTIME_DIR/kwin.log" 2>&1 &
  compositor=$!
  pids=("$compositor" "${pids[@]}")
  wait_for_xwayland
  both_roads "kwin $("$work/kwin_wayland" --version 2>/dev/null | awk '{print $2}')"
  end_session
fi
