#!/usr/bin/env bash
# Sets up and builds the Debian package: build-deb/zerrit_<version>_amd64.deb, or in the
# folder given.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

folder="${1:-$ROOT/build-deb}"
need_packages "${GAME_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
# Debian keeps games' commands in /usr/games.
build_tree "$folder" -DZERRIT_TESTS=OFF -DZERRIT_BENCH=OFF -DCMAKE_INSTALL_BINDIR=games
(cd "$folder" && cpack -G DEB)
