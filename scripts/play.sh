#!/usr/bin/env bash
# Sets up, builds in Release and starts the game in the project's folder.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

need_packages "${GAME_PACKAGES[@]}"
# The build's own lines go to a log, shown only when the build fails.
mkdir -p "$BUILD"
log="$BUILD/play-build.log"
echo "Building Zerrit into build/ (a minute the first time; its output in build/play-build.log)"
if ! build_tree "$BUILD" -DZERRIT_TESTS=OFF -DZERRIT_BENCH=OFF >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "play.sh: the build failed; the whole output is in $log" >&2
  exit 1
fi
place_font "$ROOT"
cd "$ROOT"
echo "Starting Zerrit"
exec "$BUILD/zerrit"
