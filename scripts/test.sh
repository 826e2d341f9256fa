#!/usr/bin/env bash
# Sets up, builds and runs every test: unit, headless drawing, the real program under Xvfb,
# and the sanitizer build.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

need_packages "${GAME_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" libgtest-dev googletest xvfb xdotool x11-utils x11-apps \
  python3 strace libxtst-dev clang libclang-rt-14-dev clang-format desktop-file-utils libglib2.0-bin openbox wmctrl weston pulseaudio pulseaudio-utils x11-xkb-utils appstream lintian man-db
# The sanitizer build is lean only with clang; tests run uncapped against the dummy driver.
build_tree "$BUILD" -DZERRIT_TESTS=ON -DZERRIT_BENCH=ON
build_tree "$ROOT/build-sanitize" -DZERRIT_SANITIZE=ON -DZERRIT_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++

status=0
echo "== format =="
(cd "$ROOT" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror) || status=1
echo "== tests =="
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" || status=1
echo "== tests with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer =="
ctest --test-dir "$ROOT/build-sanitize" --output-on-failure -j "$(nproc)" || status=1
# The figures that the soak, the fuzzer and the benchmark printed, for readers of the log.
echo "== figures =="
for tree in "$BUILD" "$ROOT/build-sanitize"; do
  echo "-- $(basename "$tree")"
  grep -h -E '^(idle [a-z]+|sound [a-z]+|soak|game clock|whole-ms reference|uncapped|after a 100 ms stall|peak resident memory|start-up to first presented frame|ratios game/reference|allocations in frames whose labels did not change|not counted there|stat::number_of_executed_units|stat::new_units_added):|DONE ' \
    "$tree/Testing/Temporary/LastTest.log" || true
done
exit $status
