#!/usr/bin/env bash
# What the game says to an input method while a player presses keys, as on a GNOME desktop,
# which runs IBus: Xvfb, a session bus, ibus-daemon, then each game named, focused and sent
# ten presses of W with xdotool; every message each game writes is counted, and those that
# ask IBus what a key is. Needs ibus, strace, xdotool and dbus (dbus-run-session).
#     bash bench/input_method_messages.sh build/zerrit [other/zerrit ...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 zerrit [zerrit ...]" >&2; exit 2; }
games=()
for game in "$@"; do games+=("$(readlink -f "$game")"); done
work="$(mktemp -d)"
number=80
while [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1600x1000x24 -r -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do xwininfo -root -display ":$number" >/dev/null 2>&1 && break; sleep 0.1; done
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$work/SigmaFive.otf"

export DISPLAY=":$number" WORK="$work"
dbus-run-session -- bash -s "${games[@]}" 2>/dev/null <<'EOF'
set -u
ibus-daemon --daemonize --replace --panel=disable --emoji-extension=disable
for _ in $(seq 50); do
  address="$(ibus address 2>/dev/null || true)"
  [ -n "$address" ] && [ "$address" != "(null)" ] && break
  sleep 0.2
done
sleep 1  # its engine
cd "$WORK"
for game in "$@"; do
  SDL_AUDIODRIVER=dummy "$game" >/dev/null 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 100); do
    window="$(xdotool search --pid "$pid" --name Zerrit 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "$game: no window" >&2; kill "$pid"; continue; }
  xdotool windowfocus --sync "$window"
  strace -f -s 512 -p "$pid" -e trace=sendmsg,sendto,writev,write -o "$WORK/writes" 2>/dev/null &
  tracer=$!
  sleep 1
  for _ in $(seq 10); do xdotool key w; sleep 0.1; done
  sleep 0.5
  kill "$tracer"
  wait "$tracer" 2>/dev/null || true
  # Each key IBus is asked about is a D-Bus call naming the method.
  to_ibus=$(grep -c 'ProcessKeyEvent' "$WORK/writes" || true)
  echo "$game: 10 presses of W, $(grep -cE '^[0-9]+ +[a-z]+\(' "$WORK/writes") messages written, $to_ibus of them asking IBus about a key"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
ibus exit >/dev/null 2>&1 || true
EOF
