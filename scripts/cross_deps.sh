# Sourced: `cross_deps <target>` makes sure static FreeType, HarfBuzz, SDL2 and SDL2_ttf for a
# cross-build exist and sets DEPS_PREFIX to them, and DEPS_TOOLCHAIN to the CMake toolchain
# file that finds them. They are built once from Debian's source packages of the versions the
# Linux build uses, and kept in a cache outside the clone.
# Targets: windows (x86_64-w64-mingw32).
# shellcheck shell=bash

CROSS_DEPS_SCRIPT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"
CROSS_DEPS_ROOT="$(cd "$(dirname "$CROSS_DEPS_SCRIPT")/.." && pwd)"
# The source packages follow the -dev packages the Linux build is made with, and the HarfBuzz
# that Debian's SDL2_ttf shapes text with: without it, glyphs stand a pixel apart here and there.
CROSS_DEPS_DEV_PACKAGES=(libsdl2-dev libsdl2-ttf-dev libfreetype-dev libharfbuzz0b)
CROSS_DEPS_TOOLS=(cmake ninja-build dpkg-dev)

# Per target: a name for the cache, its Debian packages, its toolchain file, how to run CMake,
# and any flags of its own for SDL2.
_cross_deps_target_windows() {
  CD_NAME=windows-x64
  CD_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
  CD_TOOLCHAIN="$CROSS_DEPS_ROOT/cmake/x86_64-w64-mingw32.cmake"
  CD_CMAKE=(cmake)
  CD_SDL_FLAGS=()
}

cross_deps() {
  local target="$1"
  if ! declare -F "_cross_deps_target_$target" >/dev/null; then
    echo "cross_deps: unknown target '$target'" >&2
    return 1
  fi
  "_cross_deps_target_$target"
  declare -F need_packages >/dev/null || source "$CROSS_DEPS_ROOT/scripts/setup.sh"
  need_packages "${CROSS_DEPS_DEV_PACKAGES[@]}" "${CROSS_DEPS_TOOLS[@]}" "${CD_PACKAGES[@]}"

  local sources=() names=(sdl2 ttf freetype harfbuzz) key="$CD_NAME" i package version
  for i in "${!CROSS_DEPS_DEV_PACKAGES[@]}"; do
    package="$(dpkg-query -W -f='${source:Package}' "${CROSS_DEPS_DEV_PACKAGES[$i]}")"
    version="$(dpkg-query -W -f='${source:Version}' "${CROSS_DEPS_DEV_PACKAGES[$i]}")"
    sources+=("$package=$version")
    # The Debian revision counts: a security fix changes the library.
    key+="-${names[$i]}-$version"
  done
  # A change to how the libraries are built is a miss too.
  key+="-$(cat "$CROSS_DEPS_SCRIPT" "$CD_TOOLCHAIN" | sha256sum | cut -c1-8)"
  # shellcheck disable=SC2034 # for the scripts that source this one
  DEPS_PREFIX="${XDG_CACHE_HOME:-$HOME/.cache}/zerrit/deps/$key"
  # shellcheck disable=SC2034
  DEPS_TOOLCHAIN="$CD_TOOLCHAIN"
  [ -e "$DEPS_PREFIX/.complete" ] && return 0

  _cross_deps_sources "${sources[@]}"
  echo "Building the $target libraries (a few minutes, once) into $DEPS_PREFIX"
  # Its own process, so that its errexit and traps hold however cross_deps is called.
  bash "$CROSS_DEPS_SCRIPT" build "$target" "$DEPS_PREFIX" "${sources[@]}"
}

# Makes Debian's source packages of the given package=version visible to apt-get source.
_cross_deps_sources() {
  local wanted
  for wanted in "$@"; do
    # Not grep -q: apt-cache would end on a broken pipe, which pipefail counts.
    apt-cache showsrc --only-source "${wanted%%=*}" 2>/dev/null |
      grep -Fx "Version: ${wanted#*=}" >/dev/null || { _cross_deps_add_deb_src; return; }
  done
}

# Adds a deb-src entry beside each of the system's deb entries, in a file of its own.
_cross_deps_add_deb_src() {
  local list=/etc/apt/sources.list.d/zerrit-deb-src.sources new
  new="$(mktemp)"
  if [ -e /etc/apt/sources.list.d/debian.sources ]; then
    awk -v RS= '/(^|\n)Types: deb(\n|$)/ { sub(/Types: deb/, "Types: deb-src"); if (n++) print ""; print }' \
      /etc/apt/sources.list.d/debian.sources >"$new"
  else
    list=/etc/apt/sources.list.d/zerrit-deb-src.list
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$new"
  fi
  if ! cmp -s "$new" "$list"; then
    as_root install -m 644 "$new" "$list"
  fi
  rm -f "$new"
  echo "Fetching Debian's list of source packages"
  as_root apt-get update -q -o DPkg::Lock::Timeout=600 >/dev/null
}

# Builds into a temporary folder beside the cache entry, then moves it into place whole.
_cross_deps_build() {
  local target="$1" prefix="$2"
  shift 2
  "_cross_deps_target_$target"
  local cache
  cache="$(dirname "$prefix")"
  mkdir -p "$cache"
  # One build of an entry at a time; a second waits for the first and takes its result.
  exec 9>"$prefix.lock"
  flock 9
  [ -e "$prefix/.complete" ] && return 0
  rm -rf "$prefix" "$prefix".tmp.*

  local tmp
  tmp="$(mktemp -d "$prefix.tmp.XXXXXX")"
  CD_LOG="$tmp/build.log"
  # shellcheck disable=SC2064 # the folder's name is fixed now; the local is gone at exit
  trap "_cross_deps_done \$? $(printf %q "$tmp")" EXIT

  mkdir "$tmp/src"
  (cd "$tmp/src" && apt-get source -q "$@") >>"$CD_LOG" 2>&1
  local sdl ttf ft hb stage="$tmp/stage"
  sdl="$(_cross_deps_unpacked "$tmp/src" libsdl2-2.*)"
  ttf="$(_cross_deps_unpacked "$tmp/src" libsdl2-ttf-*)"
  ft="$(_cross_deps_unpacked "$tmp/src" freetype-*)"
  hb="$(_cross_deps_unpacked "$tmp/src" harfbuzz-*)"

  # Installed with DESTDIR, so whatever holds an absolute path names the final prefix. The
  # temporary folder's random name stays out of the libraries' file names (asserts keep them).
  CD_COMMON=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_TOOLCHAIN_FILE="$CD_TOOLCHAIN" -DZERRIT_DEPS_PREFIX="$stage$prefix"
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="-ffile-prefix-map=$tmp/src/="
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$tmp/src/=")
  CD_STAGE="$stage"
  _cross_deps_cmake "$ft" "$tmp/build-freetype" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  # Shaping through FreeType's fonts alone, as SDL2_ttf uses it.
  _cross_deps_cmake "$hb" "$tmp/build-harfbuzz" \
    -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GRAPHITE2=OFF \
    -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF
  _cross_deps_cmake "$sdl" "$tmp/build-sdl2" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL2_DISABLE_SDL2MAIN=OFF -DSDL_TEST=OFF \
    -DSDL_TESTS=OFF -DSDL2_DISABLE_UNINSTALL=ON -DSDL_CCACHE=OFF "${CD_SDL_FLAGS[@]}"
  _cross_deps_cmake "$ttf" "$tmp/build-sdl2-ttf" \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF

  local done="$stage$prefix"
  mkdir -p "$done/licenses"
  cp "$sdl/LICENSE.txt" "$done/licenses/SDL2.txt"
  cp "$ttf/LICENSE.txt" "$done/licenses/SDL2_ttf.txt"
  # FreeType is under the FTL or the GPLv2; the FTL is the one that suits a game.
  cp "$ft/docs/FTL.TXT" "$done/licenses/FreeType.txt"
  cp "$hb/COPYING" "$done/licenses/HarfBuzz.txt"
  # sdl2-config would give the flags of the machine it runs on, not the target's.
  rm -f "$done/bin/sdl2-config"
  rmdir --ignore-fail-on-non-empty "$done/bin"
  # HarfBuzz's CMake package names FreeType where it found it, in the staging folder.
  grep -rlIF "$stage" "$done" | xargs -r sed -i "s|$stage||g"
  if grep -rlIF "$tmp" "$done" >>"$CD_LOG"; then
    echo "The build folder's path is left in the files above" >>"$CD_LOG"
    return 1
  fi
  printf '%s\n' "$@" >"$done/.complete"
  mv -T "$done" "$prefix"
}

# The one folder apt-get source unpacked for a package.
_cross_deps_unpacked() {
  local folder
  for folder in "$1"/$2; do
    [ -d "$folder" ] && echo "$folder" && return 0
  done
  echo "No unpacked sources for $2" >>"$CD_LOG"
  return 1
}

# Configures, builds and stages one library: source, build folder, its own flags.
_cross_deps_cmake() {
  local source="$1" build="$2"
  shift 2
  {
    echo "== $source"
    "${CD_CMAKE[@]}" -S "$source" -B "$build" "${CD_COMMON[@]}" "$@"
    cmake --build "$build" -j "$(nproc)"
    DESTDIR="$CD_STAGE" cmake --install "$build"
  } >>"$CD_LOG" 2>&1
}

# Removes the temporary folder, or on failure keeps it and shows the end of the log.
_cross_deps_done() {
  local status="$1" tmp="$2"
  if [ "$status" -eq 0 ]; then
    rm -rf "$tmp"
  else
    tail -n 40 "$CD_LOG" >&2
    echo "cross_deps: the build failed; its log is $CD_LOG" >&2
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = build ]; then
  set -euo pipefail
  shift
  _cross_deps_build "$@"
fi
