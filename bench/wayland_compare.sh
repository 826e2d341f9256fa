#!/usr/bin/env bash
# The game on Wayland against the least a client can do, on weston (pixman renderer, its X11
# backend inside Xvfb; weston and Xvfb counted) and on headless sway (pixman; sway counted), in
# one run. On each, for the same seconds each: the compositor idle with no client; shm_ball,
# a minimal wl_shm client committing a 40 px ball at 120 Hz, and the same standing still; the
# game in play and its lost picture standing still (frame_bench --lost-and-playing, which
# counts the compositor over its own chunks); and, to tell where the game's extra cost lies,
# shm_ball with a paddle at the far edge, on the window's surface and on a sub-surface as the
# game's picture is. The minimal client runs just before the game and just after it, and the
# ratio takes the two together. CPU is every thread's, from the scheduler's counts in
# /proc/<pid>/task/*/schedstat; each figure is the median of the rounds.
#     bash bench/wayland_compare.sh build 10 3      # build tree, seconds a state, rounds
set -euo pipefail
build="$(readlink -f "$1")"
seconds="${2:-10}"
rounds="${3:-3}"
frame_bench="$build/bench/frame_bench"
ball="$build/bench/shm_ball"
work="$(mktemp -d)"
chmod 700 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Nanoseconds on a CPU, all threads of all the processes named.
cpu_ns() {
  local total=0 pid stat ns
  for pid in "$@"; do
    for stat in /proc/"$pid"/task/*/schedstat; do
      read -r ns _ <"$stat" 2>/dev/null && total=$((total + ns))
    done
  done
  echo "$total"
}
now_ns() { date +%s%N; }
# % of one core each of the processes named spends over the seconds.
measure() {
  local before=() after=() start end pid
  for pid in "$@"; do before+=("$(cpu_ns "$pid")"); done
  start=$(now_ns)
  sleep "$seconds"
  for pid in "$@"; do after+=("$(cpu_ns "$pid")"); done
  end=$(now_ns)
  for i in "${!before[@]}"; do
    awk -v c=$((after[i] - before[i])) -v w=$((end - start)) 'BEGIN {printf "%.3f ", 100 * c / w}'
  done
  echo
}
median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
sum() { awk '{s = 0; for (i = 1; i <= NF; ++i) s += $i; printf "%.3f\n", s}'; }

# A client on the compositor, until it has drawn and settled.
start_client() {
  env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$display" "$@" &
  client=$!
  sleep 1
}
stop_client() {
  kill "$client" 2>/dev/null || { echo "wayland_compare: $* ended before it was measured" >&2; exit 1; }
  wait "$client" 2>/dev/null || true
  sleep 1  # the compositor's last repaints for it
}
# shm_ball with the options given, measured beside the compositor: the client's figure first.
measure_ball() {
  start_client "$ball" "$@"
  measure "$client" "${servers[@]}"
  stop_client "shm_ball $*"
}

# Fills the figures of one compositor: its pids in $server (commas between).
rounds_on() {
  local name="$1" round out servers figures
  IFS=, read -r -a servers <<<"$server"
  for round in $(seq "$rounds"); do
    idle=$(measure "${servers[@]}" | sum)
    ball_still+=" $(measure_ball --still | sum)"
    paddle_total+=" $(measure_ball --paddle | sum)"
    sub_total+=" $(measure_ball --paddle --subsurface | sum)"
    # The minimal client just before the game and just after it, taken together: the
    # machine's speed drifts over a round, and the ratio compares these two.
    figures=$(measure_ball)  # not within the read: a client that ended early ends the script
    read -r -a before <<<"$figures"
    out=$(env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$display" \
      ZERRIT_BENCH_SERVER_PID="$server" "$frame_bench" --lost-and-playing \
      --frames $((seconds * 120)))
    figures=$(measure_ball)
    read -r -a after <<<"$figures"
    parts=()
    for i in "${!before[@]}"; do
      parts+=("$(awk -v a="${before[i]}" -v b="${after[i]}" 'BEGIN {printf "%.3f", (a + b) / 2}')")
    done
    ball_client+=" ${parts[0]}"
    ball_total+=" $(echo "${parts[@]}" | sum)"
    # "<state>: game G % + display server S % = T % of one core, ..."
    read -r pg ps pt < <(echo "$out" | sed -n 's/^playing beside it: game \([0-9.]*\) % + display server \([0-9.]*\) % = \([0-9.]*\) %.*/\1 \2 \3/p')
    read -r lg ls lt lp < <(echo "$out" | sed -n 's/^lost standing still: game \([0-9.]*\) % + display server \([0-9.]*\) % = \([0-9.]*\) % of one core, \([0-9.]*\) presents.*/\1 \2 \3 \4/p')
    idles+=" $idle"
    play_game+=" $pg" play_server+=" $ps" play_total+=" $pt"
    lost_game+=" $lg" lost_server+=" $ls" lost_total+=" $lt" lost_presents+=" $lp"
    echo "wayland $name round $round: idle $idle %, minimal client $(echo "${parts[@]}" | sum) %" \
      "(standing still $(echo "$ball_still" | awk '{print $NF}') %, with a paddle" \
      "$(echo "$paddle_total" | awk '{print $NF}') %, and on a sub-surface" \
      "$(echo "$sub_total" | awk '{print $NF}') %), game playing $pt %," \
      "lost standing still $lt % ($lp presents a second)"
    sleep 1
  done
}

report() {
  local name="$1" m_idle m_ball m_ball_client m_still m_pt m_pg m_ps m_lt m_lg m_ls m_lp
  m_idle=$(echo "$idles" | median)
  m_ball=$(echo "$ball_total" | median) m_ball_client=$(echo "$ball_client" | median)
  m_still=$(echo "$ball_still" | median)
  m_pt=$(echo "$play_total" | median) m_pg=$(echo "$play_game" | median)
  m_ps=$(echo "$play_server" | median)
  m_lt=$(echo "$lost_total" | median) m_lg=$(echo "$lost_game" | median)
  m_ls=$(echo "$lost_server" | median) m_lp=$(echo "$lost_presents" | median)
  m_paddle=$(echo "$paddle_total" | median) m_sub=$(echo "$sub_total" | median)
  awk -v n="$name" -v t="$m_pt" -v g="$m_pg" -v s="$m_ps" -v b="$m_ball" -v c="$m_ball_client" \
    'BEGIN {printf "wayland %s: game + compositor %.2f %% of one core (game %.2f %%), minimal client %.2f %% (client %.2f %%), ratio %.2f (target 1.3)\n", n, t, g, b, c, t / b}'
  awk -v n="$name" -v t="$m_lt" -v g="$m_lg" -v s="$m_ls" -v i="$m_idle" -v st="$m_still" \
    -v p="$m_lp" \
    'BEGIN {printf "wayland %s lost standing still: compositor %.2f %% against compositor idle %.2f %% (+0.3 %% target); game + compositor %.2f %% (game %.2f %%, %.1f presents a second); minimal client standing still %.2f %%\n", n, s, i, t, g, p, st}'
  awk -v n="$name" -v b="$m_ball" -v p="$m_paddle" -v s="$m_sub" -v t="$m_pt" \
    'BEGIN {printf "wayland %s minimal client with a paddle at the far edge: %.2f %% (%.2f x), on a sub-surface %.2f %% (%.2f x); the game %.2f x\n", n, p, p / b, s, s / b, t / b}'
}

reset_figures() {
  paddle_total="" sub_total=""
  idles="" ball_total="" ball_client="" ball_still="" play_total="" play_game="" play_server=""
  lost_total="" lost_game="" lost_server="" lost_presents=""
}

# weston with its pixman renderer on its X11 backend, inside Xvfb, as bench/wayland_bench.sh.
runtime="$work/weston"
mkdir -m 700 "$runtime"
number=70
while [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1920x1200x24 -r -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do xwininfo -root -display ":$number" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=":$number" XDG_RUNTIME_DIR="$runtime" weston --backend=x11-backend.so --use-pixman \
  --socket=zerrit-bench --width=1600 --height=1000 --idle-time=0 >"$work/weston.log" 2>&1 &
weston=$!
pids+=("$weston")
display=zerrit-bench
for _ in $(seq 100); do [ -S "$runtime/$display" ] && break; sleep 0.1; done
sleep 2  # the desktop shell's first drawing
server="$weston,$xvfb"
reset_figures
rounds_on weston
weston_report=$(report weston)
kill "$weston" "$xvfb"
wait "$weston" "$xvfb" 2>/dev/null || true

# sway headless with its pixman renderer, as the Wayland tests start it (tests/e2e/sway.py):
# sway refuses root, and a user namespace with no one mapped in lets it start; unshare
# becomes sway. Every window floats at the size it asks for.
runtime="$work/sway"
mkdir -m 700 "$runtime"
cat >"$runtime/config" <<'EOF'
xwayland disable
swaybg_command -
output HEADLESS-1 mode 1920x1080 position 0 0
focus_follows_mouse no
for_window [app_id=".*"] floating enable, border none
EOF
env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 unshare --user sway -c "$runtime/config" \
  >"$work/sway.log" 2>&1 &
sway=$!
pids+=("$sway")
display=""
for _ in $(seq 600); do
  for socket in "$runtime"/wayland-[0-9]*; do
    [ -S "$socket" ] || continue
    for ipc in "$runtime"/sway-ipc.*.sock; do
      swaymsg -s "$ipc" -t get_outputs >/dev/null 2>&1 && display="$(basename "$socket")"
    done
  done
  [ -n "$display" ] && break
  sleep 0.1
done
[ -n "$display" ] || { cat "$work/sway.log" >&2; exit 1; }
server="$sway"
reset_figures
rounds_on sway
sway_report=$(report sway)
kill "$sway"
wait "$sway" 2>/dev/null || true

echo "$weston_report"
echo "$sway_report"
