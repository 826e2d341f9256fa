#!/usr/bin/env bash
# Sets up and cross-builds the game for 64-bit Windows: build-windows/zerrit-<version>-windows-x64.zip,
# holding zerrit.exe, its font, README.txt and the licences.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
source "$ROOT/scripts/cross_deps.sh"

need_packages "${WINDOWS_PACKAGES[@]}"
cross_deps windows
windows_tree "$ROOT/build-windows" -DZERRIT_TESTS=OFF -DZERRIT_BENCH=OFF
(cd "$ROOT/build-windows" && cpack -G ZIP >/dev/null)
ls "$ROOT"/build-windows/zerrit-*-windows-x64.zip
