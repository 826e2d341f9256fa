#!/usr/bin/env bash
# Sets up and builds the game for the browser: build-web/zerrit-<version>-web/ to put on any
# static web host, the same as build-web/zerrit-<version>-web.zip, and build-web/zerrit.html,
# one page holding everything, which plays when opened from a disk.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
source "$ROOT/scripts/cross_deps.sh"

need_packages "${WEB_PACKAGES[@]}"
cross_deps web
web_tree "$ROOT/build-web"
ls -d "$ROOT"/build-web/zerrit-*-web "$ROOT"/build-web/zerrit-*-web.zip "$ROOT/build-web/zerrit.html"
