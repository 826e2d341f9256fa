# Sourced: `cross_deps <target>` makes sure static FreeType, HarfBuzz, SDL2 and SDL2_ttf (and
# for Windows, ENet) for a cross-build exist and sets DEPS_PREFIX to them, and DEPS_TOOLCHAIN
# to the CMake toolchain file that finds them. They are built once from Debian's source packages of the versions the
# Linux build uses, and kept in a cache outside the clone.
# Targets: windows (x86_64-w64-mingw32), web (WebAssembly, through Debian's emscripten).
# shellcheck shell=bash

CROSS_DEPS_SCRIPT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"
CROSS_DEPS_ROOT="$(cd "$(dirname "$CROSS_DEPS_SCRIPT")/.." && pwd)"
# The source packages follow the -dev packages the Linux build is made with, and the HarfBuzz
# that Debian's SDL2_ttf shapes text with: without it, glyphs stand a pixel apart here and there.
CROSS_DEPS_DEV_PACKAGES=(libsdl2-dev libsdl2-ttf-dev libfreetype-dev libharfbuzz0b)
CROSS_DEPS_TOOLS=(cmake ninja-build dpkg-dev)

# Per target: a name for the cache, its Debian packages, its toolchain file, how to run CMake,
# any flags of its own for SDL2, and the function that builds the libraries. A target with
# libraries of its own beside the four names their -dev packages (whose source packages give
# them) and their names in the cache, and builds each with a helper of its own.
_cross_deps_target_windows() {
  CD_NAME=windows-x64
  CD_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
  CD_TOOLCHAIN="$CROSS_DEPS_ROOT/cmake/x86_64-w64-mingw32.cmake"
  CD_CMAKE=(cmake)
  CD_SDL_FLAGS=()
  CD_LIBRARIES=_cross_deps_libraries_cmake
  CD_HELPERS=(_cross_deps_enet)
  # The network of online play; the browser has no UDP.
  CD_OWN_DEV_PACKAGES=(libenet-dev)
  CD_OWN_NAMES=(enet)
}

# SDL's own build spends minutes in trial links with emcc; its sources are compiled directly
# against the configuration SDL keeps for emscripten instead, and SDL_ttf's and HarfBuzz's
# single files so too. FreeType's CMake asks little. All of them are built for size: the page
# downloads them.
_cross_deps_target_web() {
  CD_NAME=web-wasm
  CD_PACKAGES=(emscripten)
  CD_TOOLCHAIN="$CROSS_DEPS_ROOT/cmake/emscripten.cmake"
  CD_CMAKE=(cmake)
  CD_SDL_FLAGS=()
  CD_LIBRARIES=_cross_deps_libraries_web
  CD_HELPERS=(_cross_deps_compile _cross_deps_package _cross_deps_freetype_formats)
  # SDL's browser joystick tells a controller's state only as it changes.
  CD_SDL_PATCHES=("$CROSS_DEPS_ROOT/packaging/web/sdl_joystick_state.patch")
}

# What a target's libraries are told as, with about how long they take to build here.
_cross_deps_building() {
  case "$1" in
    windows) echo "for Windows (about a minute)" ;;
    web) echo "for the browser (under a minute)" ;;
  esac
}

cross_deps() {
  local target="$1"
  if ! declare -F "_cross_deps_target_$target" >/dev/null; then
    echo "cross_deps: unknown target '$target'" >&2
    return 1
  fi
  # A target with patches or libraries of its own sets them.
  CD_SDL_PATCHES=() CD_OWN_DEV_PACKAGES=() CD_OWN_NAMES=()
  "_cross_deps_target_$target"
  local dev_packages=("${CROSS_DEPS_DEV_PACKAGES[@]}"
    ${CD_OWN_DEV_PACKAGES[@]+"${CD_OWN_DEV_PACKAGES[@]}"})
  declare -F need_packages >/dev/null || source "$CROSS_DEPS_ROOT/scripts/setup.sh"
  need_packages "${dev_packages[@]}" "${CROSS_DEPS_TOOLS[@]}" "${CD_PACKAGES[@]}"

  local sources=() names=(sdl2 ttf freetype harfbuzz ${CD_OWN_NAMES[@]+"${CD_OWN_NAMES[@]}"})
  local key="$CD_NAME" i package version
  for i in "${!dev_packages[@]}"; do
    package="$(dpkg-query -W -f='${source:Package}' "${dev_packages[$i]}")"
    version="$(dpkg-query -W -f='${source:Version}' "${dev_packages[$i]}")"
    sources+=("$package=$version")
    # The Debian revision counts: a security fix changes the library.
    key+="-${names[$i]}-$version"
  done
  # A change to how the libraries are built is a miss too; another target's changes are not.
  key+="-$(_cross_deps_recipe "$target" | sha256sum | cut -c1-8)"
  # shellcheck disable=SC2034 # for the scripts that source this one
  DEPS_PREFIX="${XDG_CACHE_HOME:-$HOME/.cache}/zerrit/deps/$key"
  # shellcheck disable=SC2034
  DEPS_TOOLCHAIN="$CD_TOOLCHAIN"
  [ -e "$DEPS_PREFIX/.complete" ] && return 0

  _cross_deps_sources "${sources[@]}"
  echo "Building the libraries $(_cross_deps_building "$target"), once, into $DEPS_PREFIX"
  # Its own process, so that its errexit and traps hold however cross_deps is called.
  bash "$CROSS_DEPS_SCRIPT" build "$target" "$DEPS_PREFIX" "${sources[@]}"
}

# What the libraries of a target are built by: the functions that build them, its toolchain
# and its patches.
_cross_deps_recipe() {
  declare -f _cross_deps_build _cross_deps_cmake _cross_deps_unpacked "_cross_deps_target_$1" \
    "$CD_LIBRARIES" "${CD_HELPERS[@]}"
  cat "$CD_TOOLCHAIN" ${CD_SDL_PATCHES[@]+"${CD_SDL_PATCHES[@]}"}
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
  "$CD_LIBRARIES" "$sdl" "$ttf" "$ft" "$hb" "$tmp"

  local done="$stage$prefix"
  mkdir -p "$done/licenses"
  cp "$sdl/LICENSE.txt" "$done/licenses/SDL2.txt"
  cp "$ttf/LICENSE.txt" "$done/licenses/SDL2_ttf.txt"
  # FreeType is under the FTL or the GPLv2; the FTL is the one that suits a game.
  cp "$ft/docs/FTL.TXT" "$done/licenses/FreeType.txt"
  cp "$hb/COPYING" "$done/licenses/HarfBuzz.txt"
  # sdl2-config would give the flags of the machine it runs on, not the target's.
  rm -f "$done/bin/sdl2-config"
  [ ! -d "$done/bin" ] || rmdir --ignore-fail-on-non-empty "$done/bin"
  # HarfBuzz's CMake package names FreeType where it found it, in the staging folder.
  { grep -rlIF "$stage" "$done" || true; } | xargs -r sed -i "s|$stage||g"
  if grep -rlIF "$tmp" "$done" >>"$CD_LOG"; then
    echo "The build folder's path is left in the files above" >>"$CD_LOG"
    return 1
  fi
  printf '%s\n' "$@" >"$done/.complete"
  mv -T "$done" "$prefix"
}

# The four libraries through their own CMake builds, and ENet: SDL2, SDL2_ttf, FreeType and
# HarfBuzz sources, then the temporary folder.
_cross_deps_libraries_cmake() {
  local sdl="$1" ttf="$2" ft="$3" hb="$4" tmp="$5"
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
  local enet
  enet="$(_cross_deps_unpacked "$tmp/src" enet-*)"
  _cross_deps_enet "$enet"
}

# ENet for Windows: its C files (win32.c its sockets, unix.c empty there) compiled straight
# into a static library, as its own CMake build would after trial compiles that Windows needs
# none of; its headers, a pkg-config file and its licence.
_cross_deps_enet() {
  local enet="$1" build="$tmp/build-enet" done="$CD_STAGE$prefix" version source
  # 1.3.17+ds: Debian's repacking of 1.3.17.
  version="${enet##*/enet-}"
  version="${version%%+*}"
  {
    echo "== $enet"
    mkdir -p "$build" "$done/lib/pkgconfig" "$done/include" "$done/licenses"
    for source in "$enet"/*.c; do
      x86_64-w64-mingw32-gcc-posix -O2 -DNDEBUG -ffile-prefix-map="$tmp/src/=" -I"$enet/include" \
        -c "$source" -o "$build/$(basename "${source%.c}").o"
    done
    x86_64-w64-mingw32-ar rcs "$done/lib/libenet.a" "$build"/*.o
    cp -r "$enet/include/enet" "$done/include/"
    # Static only, so Winsock and the multimedia timer it calls go with it.
    cat >"$done/lib/pkgconfig/libenet.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libenet
Description: ENet, built by zerrit's cross_deps.sh for Windows
Version: $version
Cflags: -I\${includedir}
Libs: -L\${libdir} -lenet -lws2_32 -lwinmm
PC
    cp "$enet/LICENSE" "$done/licenses/ENet.txt"
  } >>"$CD_LOG" 2>&1
}

# For the browser: FreeType through its CMake, the others compiled file by file into static
# libraries, each with a CMake package of the targets the game links.
_cross_deps_libraries_web() {
  local sdl="$1" ttf="$2" ft="$3" hb="$4" tmp="$5"
  local done="$CD_STAGE$prefix" sources
  _cross_deps_freetype_formats "$ft"
  _cross_deps_cmake "$ft" "$tmp/build-freetype" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DCMAKE_C_FLAGS_RELEASE="-Oz -DNDEBUG"
  local ft_include="$done/include/freetype2"
  {
    local patch
    for patch in "${CD_SDL_PATCHES[@]}"; do patch -d "$sdl" -p1 <"$patch"; done
    # Every subsystem SDL_config_emscripten.h turns on, and the generic parts of each.
    sources=("$sdl"/src/*.c)
    local part
    for part in atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file \
      filesystem/emscripten haptic haptic/dummy hidapi joystick joystick/emscripten libm \
      loadso/dlopen locale locale/emscripten misc misc/emscripten power power/emscripten render \
      render/software render/opengles2 sensor sensor/dummy stdlib thread thread/generic timer timer/unix video \
      video/yuv2rgb video/emscripten; do
      sources+=("$sdl/src/$part"/*.c)
    done
    # The game blits each label's 8-bit picture once to convert it, then run-length copies of
    # it, and blended sprites: SDL's other specialised blitters stay out (its generic one does
    # the window icon's conversion, which a page never shows).
    _cross_deps_compile "$tmp/build-sdl2" "$done/lib/libSDL2.a" "${sources[@]}" -- \
      -I"$sdl/include" -DSDL_HAVE_BLIT_0=0 -DSDL_HAVE_BLIT_N=0 -DSDL_HAVE_BLIT_AUTO=0
    mkdir -p "$done/include/SDL2"
    cp "$sdl"/include/*.h "$done/include/SDL2/"
    _cross_deps_package SDL2 SDL2 "" "include/SDL2"

    # Shaping through FreeType's fonts alone, as SDL2_ttf uses it: one line of text at a time,
    # left to right, in no script or language of its own. HarfBuzz's own font functions (which
    # FreeType's replace), drawing, colour, vertical text, the tables and calls shaping never
    # reads, and the fallbacks of scripts that SDL2_ttf never names stay out; OpenType and
    # Apple layout, kerning tables, hinting and variations stay. Its traces' function names
    # would be 130 KB of strings that nothing prints.
    _cross_deps_compile "$tmp/build-harfbuzz" "$done/lib/libharfbuzz.a" "$hb/src/harfbuzz.cc" -- \
      -std=c++11 -fno-exceptions -fno-rtti -DHAVE_FREETYPE=1 -DHAVE_FT_GET_VAR_BLEND_COORDINATES=1 \
      -DHAVE_FT_SET_VAR_BLEND_COORDINATES=1 -DHAVE_FT_DONE_MM_VAR=1 -DHAVE_FT_GET_TRANSFORM=1 \
      -DHB_NO_OT_FONT -DHB_NO_BITMAP -DHB_NO_CFF -DHB_NO_COLOR -DHB_NO_DRAW -DHB_NO_VERTICAL \
      -DHB_NO_MATH -DHB_NO_META -DHB_NO_METRICS -DHB_NO_NAME -DHB_NO_STYLE \
      -DHB_NO_OT_FONT_GLYPH_NAMES -DHB_NO_FACE_COLLECT_UNICODES -DHB_NO_LAYOUT_COLLECT_GLYPHS \
      -DHB_NO_LAYOUT_FEATURE_PARAMS -DHB_NO_LAYOUT_RARELY_USED -DHB_NO_LAYOUT_UNUSED \
      -DHB_NO_BUFFER_MESSAGE -DHB_NO_BUFFER_SERIALIZE -DHB_NO_BUFFER_VERIFY -DHB_DISABLE_DEPRECATED \
      -DHB_NO_OPEN -DHB_NO_MMAP -DHB_NO_GETENV -DHB_NO_SETLOCALE -DHB_NO_ERRNO -DHB_NO_ATEXIT \
      -DHB_NO_MT -DHB_NO_LANGUAGE_LONG -DHB_NO_LANGUAGE_PRIVATE_SUBTAG -DHB_NO_UCD_UNASSIGNED \
      -DHB_NO_OT_SHAPE_FRACTIONS -DHB_NO_OT_SHAPER_ARABIC_FALLBACK -DHB_NO_OT_SHAPER_HEBREW_FALLBACK \
      -DHB_NO_OT_SHAPER_THAI_FALLBACK -DHB_NO_OT_SHAPER_VOWEL_CONSTRAINTS \
      -DHB_NO_OT_SHAPER_MYANMAR_ZAWGYI -DHB_OPTIMIZE_SIZE '-D__PRETTY_FUNCTION__=""' \
      -I"$ft_include"
    mkdir -p "$done/include/harfbuzz"
    cp "$hb"/src/hb.h "$hb"/src/hb-*.h "$done/include/harfbuzz/"

    _cross_deps_compile "$tmp/build-sdl2-ttf" "$done/lib/libSDL2_ttf.a" "$ttf/SDL_ttf.c" -- \
      -DTTF_USE_HARFBUZZ=1 -I"$sdl/include" -I"$ft_include" -I"$done/include/harfbuzz"
    cp "$ttf/SDL_ttf.h" "$done/include/SDL2/"
    # As SDL2_ttf's own static package: the -static target alone, SDL2 not in its interface.
    _cross_deps_package SDL2_ttf SDL2_ttf "libfreetype.a;libharfbuzz.a" "include/SDL2"
  } >>"$CD_LOG" 2>&1
}

# Compiles C or C++ files with emcc, all at once, into one static library: build folder,
# library, sources, then -- and the flags.
_cross_deps_compile() {
  local build="$1" library="$2" sources=() flags=()
  shift 2
  while [ "$1" != -- ]; do sources+=("$1"); shift; done
  shift
  flags=(-Oz -DNDEBUG -ffile-prefix-map="$tmp/src/=" "$@")
  mkdir -p "$build" "$(dirname "$library")"
  echo "== $build: ${#sources[@]} files"
  local source objects=()
  for source in "${sources[@]}"; do objects+=("$build/$(basename "${source%.*}").o"); done
  # Names are unique within each library's list.
  printf '%s\n' "${sources[@]}" |
    xargs -P "$(nproc)" -I{} sh -c \
      'source="$0" build="$1"; shift; exec emcc "$@" -c "$source" -o "$build/$(basename "${source%.*}").o"' \
      {} "$build" "${flags[@]}"
  rm -f "$library"
  emar rcs "$library" "${objects[@]}"
}

# FreeType for the fonts the game opens, OpenType and TrueType files (CFF or TrueType outlines),
# hinted or auto-hinted as on the desktop: its drivers for other formats (Type 1, CID, Type 42,
# PFR, Windows FNT, PCF, BDF), its SDF and SVG renderers, compressed streams and Mac resource
# forks stay out of the library's list of modules and options.
_cross_deps_freetype_formats() {
  local config="$1/include/freetype/config"
  cat >"$config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
MODULES
  local option
  for option in USE_LZW USE_ZLIB SVG MAC_FONTS GUESSING_EMBEDDED_RFORK INCREMENTAL; do
    grep -qx "#define FT_CONFIG_OPTION_$option" "$config/ftoption.h"
    sed -i "s|^#define FT_CONFIG_OPTION_$option\$|/* & */|" "$config/ftoption.h"
  done
}

# Writes a CMake package for a library made here: package and library name, the libraries it
# needs beside it (in lib), and its include folder.
_cross_deps_package() {
  local name="$1" library="$2" needs="$3" include="$4" folder="$CD_STAGE$prefix/lib/cmake/$1"
  mkdir -p "$folder"
  local target="$name::$name-static" needed="" each
  for each in ${needs//;/ }; do needed+="\${_zerrit_lib}/$each;"; done
  cat >"$folder/${name}Config.cmake" <<CONFIG
# Made by zerrit's cross_deps.sh for the browser build.
get_filename_component(_zerrit_lib "\${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
if(NOT TARGET $target)
  add_library($target STATIC IMPORTED)
  set_target_properties($target PROPERTIES
    IMPORTED_LOCATION "\${_zerrit_lib}/lib$library.a"
    INTERFACE_INCLUDE_DIRECTORIES "\${_zerrit_lib}/../$include"
    INTERFACE_LINK_LIBRARIES "$needed")
endif()
CONFIG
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
