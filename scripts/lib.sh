# Shared shell helpers of scripts/test and scripts/demo.

VORN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

VORN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
  firebird-dev libfbclient2 firebird3.0-server firebird3.0-utils
  libcurl4-openssl-dev libspdlog-dev libgtest-dev curl clang-format
)

# Installs what is missing, quietly; does nothing when everything is there.
vorn_install_packages() {
  local missing=() p
  for p in "${VORN_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  # The server package must not start a system-wide Firebird of its own here.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# Configures and builds into build/ (or $VORN_BUILD_DIR).
vorn_build() {
  local dir=${VORN_BUILD_DIR:-$VORN_ROOT/build}
  cmake -S "$VORN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=${VORN_BUILD_TYPE:-RelWithDebInfo} \
    ${VORN_CMAKE_ARGS:-} >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
