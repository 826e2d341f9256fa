#!/usr/bin/env bash
# Sets up, builds and runs every test: unit, headless drawing, the real program under Xvfb,
# and the sanitizer build.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

need_packages "${GAME_PACKAGES[@]}" libgtest-dev googletest xvfb xdotool x11-utils x11-apps \
  python3 clang libclang-rt-14-dev
# The sanitizer build is lean only with clang; tests run uncapped against the dummy driver.
build_tree "$BUILD"
build_tree "$ROOT/build-sanitize" -DZERRIT_SANITIZE=ON -DZERRIT_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++

status=0
echo "== tests =="
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" || status=1
echo "== tests with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer =="
ctest --test-dir "$ROOT/build-sanitize" --output-on-failure -j "$(nproc)" || status=1
exit $status
