# Sourced by play.sh and test.sh: installs what is missing from Debian's packages and builds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
DEFAULT_FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs each named Debian package that is not installed yet.
need_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  # Another install in progress (an update run by the desktop) is waited for.
  as_root apt-get -o DPkg::Lock::Timeout=600 update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends "${missing[@]}"
}

# Configures and builds one build tree: folder, then extra CMake arguments.
build_tree() {
  local folder="$1"
  shift
  cmake -S "$ROOT" -B "$folder" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$folder" -j "$(nproc)"
}

# Puts the free default font in place under the game's font name, never over a user's file.
place_font() {
  local folder="$1"
  if [ ! -e "$folder/SigmaFive.otf" ] && [ ! -L "$folder/SigmaFive.otf" ]; then
    cp "$DEFAULT_FONT" "$folder/SigmaFive.otf"
  fi
}

# ENet is the network of online play.
GAME_PACKAGES=(g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev libx11-dev libwayland-dev fonts-dejavu-core
  libdecor-0-plugin-1-cairo libenet-dev)
# The package's icons are rendered at build time, and its dependencies found by dpkg-shlibdeps.
PACKAGE_PACKAGES=(librsvg2-bin dpkg-dev)

# The Windows cross-build's own needs, beside those cross_deps installs: the icon's tools,
# the font it ships and the zip.
WINDOWS_PACKAGES=(cmake make librsvg2-bin icoutils fonts-dejavu-core zip)

# Configures and builds a Windows tree with the libraries cross_deps made: folder, then extra
# CMake arguments.
windows_tree() {
  local folder="$1"
  shift
  build_tree "$folder" -DCMAKE_TOOLCHAIN_FILE="$DEPS_TOOLCHAIN" -DZERRIT_DEPS_PREFIX="$DEPS_PREFIX" "$@"
}

# The browser build's own needs, beside those cross_deps installs: the font it ships, the
# icon's renderer and the single page's maker.
WEB_PACKAGES=(cmake ninja-build fonts-dejavu-core librsvg2-bin python3)

# Configures and builds the browser's tree with the libraries cross_deps made: folder, then
# extra CMake arguments.
web_tree() {
  local folder="$1"
  shift
  build_tree "$folder" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$DEPS_TOOLCHAIN" \
    -DZERRIT_DEPS_PREFIX="$DEPS_PREFIX" -DZERRIT_TESTS=OFF -DZERRIT_BENCH=OFF "$@"
}
