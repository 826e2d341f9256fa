#!/usr/bin/env bash
# Sets up, builds in Release and starts the game in the project's folder.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

need_packages "${GAME_PACKAGES[@]}"
build_tree "$BUILD" -DZERRIT_TESTS=OFF -DZERRIT_BENCH=OFF
place_font "$ROOT"
cd "$ROOT"
exec "$BUILD/zerrit"
