#!/usr/bin/env bash
# Sets up, builds and runs every test: unit, headless drawing, the real program under Xvfb,
# the sanitizer build, and the Windows build under Wine.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
source "$ROOT/scripts/cross_deps.sh"

# dbus-x11 as a bare X session has it: there a program that finds no session bus named gets one
# started through its display, and the window tests must neither wait on it nor leave it behind.
need_packages "${GAME_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" libgtest-dev googletest xvfb xdotool x11-utils x11-apps \
  mutter xwayland pipewire wireplumber pipewire-pulse gstreamer1.0-tools gstreamer1.0-pipewire gstreamer1.0-plugins-base python3-gi dbus dbus-x11 \
  python3 strace xauth libxtst-dev wayland-protocols clang libclang-rt-14-dev clang-format desktop-file-utils libglib2.0-bin openbox wmctrl weston pulseaudio pulseaudio-utils x11-xkb-utils sway grim libxkbcommon-dev appstream lintian man-db \
  iproute2 vde2 nftables \
  "${WINDOWS_PACKAGES[@]}" wine wine64 "${WEB_PACKAGES[@]}" chromium
# Node's own npm where Node came with it, else Debian's.
command -v npm >/dev/null || need_packages npm
# The Windows build first: the Linux tree's window tests play its zip under Wine.
cross_deps windows
windows_tree "$ROOT/build-windows" -DZERRIT_TESTS=ON -DZERRIT_BENCH=ON
(cd "$ROOT/build-windows" && cpack -G ZIP >/dev/null)
WINDOWS_ZIP="$(ls "$ROOT"/build-windows/zerrit-*-windows-x64.zip)"
# The browser build, which the Linux tree's tests play in chromium through Playwright.
cross_deps web
web_tree "$ROOT/build-web"
WEB_FOLDER="$(ls -d "$ROOT"/build-web/zerrit-*-web)"
(cd "$ROOT/tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
build_tree "$BUILD" -DZERRIT_TESTS=ON -DZERRIT_BENCH=ON -DZERRIT_WINDOWS_ZIP="$WINDOWS_ZIP" \
  -DZERRIT_WEB_FOLDER="$WEB_FOLDER"
# The sanitizer build is lean only with clang; tests run uncapped against the dummy driver.
build_tree "$ROOT/build-sanitize" -DZERRIT_SANITIZE=ON -DZERRIT_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang

status=0
echo "== format =="
(cd "$ROOT" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror) || status=1
echo "== tests =="
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" || status=1
echo "== the Windows build's tests under Wine =="
ctest --test-dir "$ROOT/build-windows" --output-on-failure -j "$(nproc)" || status=1
echo "== tests with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer =="
ctest --test-dir "$ROOT/build-sanitize" --output-on-failure -j "$(nproc)" || status=1
# The figures that the soak, the fuzzer and the benchmark printed, for readers of the log.
echo "== figures =="
for tree in "$BUILD" "$ROOT/build-windows" "$ROOT/build-sanitize"; do
  echo "-- $(basename "$tree")"
  grep -h -E '^(idle [a-z]+|web [A-Za-z +/]+|sound [a-z ]+|sound [a-z]+ (floor )?at [^:]+|replay|play state|lost standing still|playing beside it|soak|game clock|whole-ms reference|uncapped|after a 100 ms stall|peak resident memory|start-up to first presented frame|ratios game/reference|allocations in frames whose labels did not change|not counted there|stat::number_of_executed_units|stat::new_units_added):|DONE ' \
    "$tree/Testing/Temporary/LastTest.log" || true
done
exit $status
