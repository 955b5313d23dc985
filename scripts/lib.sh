# Shared shell helpers of scripts/test, scripts/demo and scripts/scale-out.

VORN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

VORN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
  firebird-dev libfbclient2 firebird3.0-server firebird3.0-utils
  libcurl4-openssl-dev libspdlog-dev zlib1g-dev curl
)

# What each script installs beside VORN_PACKAGES.
# GoogleTest; the format check; a browser for the cross-origin test; the OpenAPI check; promtool for
# the metrics and deploy/prometheus. The tests' configure step requires each of them.
VORN_TEST_PACKAGES=(libgtest-dev clang-format chromium python3-jsonschema prometheus)
VORN_DEMO_PACKAGES=(python3)
VORN_SCALE_OUT_PACKAGES=(python3 nginx openssl)

# Prints, one a line, the given packages that are not installed. dpkg-query exits 1 and complains
# on stderr about packages it has never heard of (all of them, on a fresh machine): those are
# missing too, as is a package in any state but installed ("ii").
vorn_missing_packages() {
  local status p
  status=" $(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "$@" 2>/dev/null |
    awk '$2 == "ii" { printf "%s ", $1 }' || true)"
  for p in "$@"; do [[ $status == *" $p "* ]] || echo "$p"; done
}

# Runs apt-get with ARGS as root (through sudo when not root); a failure ends the script with a
# message naming STEP.
_vorn_apt_get() {
  local step=$1 sudo=()
  shift
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "vorn: $step needs root, and sudo is not installed" >&2; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" ||
    { echo "vorn: $step failed (apt-get $*)" >&2; exit 1; }
}

# Installs what is missing of VORN_PACKAGES and the packages given, saying what; does nothing when
# everything is there.
vorn_install_packages() {
  local missing
  mapfile -t missing < <(vorn_missing_packages "${VORN_PACKAGES[@]}" "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing with apt-get: ${missing[*]}"
  _vorn_apt_get "updating the package lists" update -qq
  _vorn_apt_get "installing ${missing[*]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Node.js and npm for the tools and pages that come from npm, from apt when the machine has no npm.
vorn_install_node() {
  command -v npm >/dev/null && command -v node >/dev/null && return 0
  echo "Installing with apt-get: nodejs npm"
  _vorn_apt_get "updating the package lists" update -qq
  _vorn_apt_get "installing nodejs npm" install -y -qq --no-install-recommends nodejs npm >/dev/null
}

# SOURCE TARGET: the npm packages pinned by SOURCE/package.json and SOURCE/package-lock.json,
# installed into TARGET/node_modules (npm ci). Does nothing when TARGET holds that lock already.
vorn_npm_install() {
  local source=$1 target=$2
  vorn_install_node
  mkdir -p "$target"
  if cmp -s "$source/package-lock.json" "$target/package-lock.json" && [ -d "$target/node_modules" ]; then
    return 0
  fi
  cp "$source/package.json" "$source/package-lock.json" "$target/"
  (cd "$target" && npm ci --no-audit --no-fund --loglevel=error) ||
    { echo "vorn: installing the npm packages of $source failed" >&2; exit 1; }
}

# A build folder configured for another source tree (a copied or moved checkout) is configured
# afresh: CMake refuses to reuse its cache.
_vorn_forget_foreign_cache() {
  local cache=$1/CMakeCache.txt home
  [ -f "$cache" ] || return 0
  home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
  [ "$home" = "$VORN_ROOT" ] && return 0
  echo "Configuring $1 afresh: it was configured for ${home:-another tree}"
  rm -rf "$cache" "$1/CMakeFiles" "$1/build.ninja"
}

# Configures and builds into build/ (or $VORN_BUILD_DIR), tests included. The build installs the
# reference page's npm packages, so Node.js comes first.
vorn_build() {
  local dir=${VORN_BUILD_DIR:-$VORN_ROOT/build}
  vorn_install_node
  _vorn_forget_foreign_cache "$dir"
  cmake -S "$VORN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=${VORN_BUILD_TYPE:-RelWithDebInfo} \
    -DVORN_BUILD_TESTS=ON ${VORN_CMAKE_ARGS:-} >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# Builds vorn-server alone (with its reference page), configuring only a build folder that has
# never been configured, and then without the tests, whose tools only scripts/test installs.
vorn_build_server() {
  local dir=${VORN_BUILD_DIR:-$VORN_ROOT/build}
  vorn_install_node
  _vorn_forget_foreign_cache "$dir"
  [ -f "$dir/build.ninja" ] ||
    cmake -S "$VORN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=${VORN_BUILD_TYPE:-RelWithDebInfo} \
      -DVORN_BUILD_TESTS=OFF ${VORN_CMAKE_ARGS:-} >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target vorn-server
}

# Commands run when the script ends (also on failure or interruption), the last added first.
VORN_AT_EXIT=()
vorn_run_at_exit() {
  local i
  for ((i = ${#VORN_AT_EXIT[@]} - 1; i >= 0; i--)); do eval "${VORN_AT_EXIT[i]}" || true; done
}
vorn_at_exit() {
  VORN_AT_EXIT+=("$(printf '%q ' "$@")")
  trap vorn_run_at_exit EXIT
  trap 'exit 130' INT TERM
}

# Waits until URL answers STATUS (at most 20 s); further arguments go to curl.
vorn_wait_for() {
  local url=$1 status=$2 i
  shift 2
  for i in $(seq 200); do
    [ "$(curl -s -o /dev/null -w '%{http_code}' "$@" "$url")" = "$status" ] && return 0
    sleep 0.1
  done
  echo "no answer $status from $url" >&2
  return 1
}

# Stops a process this script started: SIGTERM, then SIGKILL after 30 s (said on stderr). Returns
# the process's exit status.
vorn_stop() {
  local pid=$1 i status=0
  kill "$pid" 2>/dev/null || return 0
  for i in $(seq 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null || status=$?
      return "$status"
    fi
    sleep 0.1
  done
  echo "process $pid did not stop within 30 s of SIGTERM; killed" >&2
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return 137
}

# Places the built vorn-server in DIR/bin (a hard link where possible), so that its logs go to
# DIR/bin/logs and its default settings file is DIR/files/setup.json, and beside it a link to the
# built reference page's folder, DIR/bin/docs. Prints the executable's path.
vorn_place_server() {
  local from=${VORN_BUILD_DIR:-$VORN_ROOT/build}/bin/vorn-server
  mkdir -p "$1/bin"
  rm -f "$1/bin/vorn-server"
  ln "$from" "$1/bin/vorn-server" 2>/dev/null || cp "$from" "$1/bin/vorn-server"
  rm -rf "$1/bin/docs"
  [ -d "$(dirname "$from")/docs" ] && ln -s "$(dirname "$from")/docs" "$1/bin/docs"
  echo "$1/bin/vorn-server"
}

# The demo bed in DIR: a private Firebird on FB_PORT with the demo databases of the current fiscal
# year (made again when a schema or demo file changed since), the stand-in authentication service
# on AUTH_PORT, and DIR/files/setup.json naming both and ORIGINS (a JSON array) as the allowed
# browser origins, and VORN_DEMO_TOKEN_CACHE (default 0) as the seconds a confirmed token is kept.
# Everything it starts stops when the script ends.
vorn_demo_bed() {
  local dir=$1 fb_port=$2 auth_port=$3 origins=${4:-[]} year password
  year=$(date +%Y)
  mkdir -p "$dir/data/ARQ$year" "$dir/files"
  [ -f "$dir/sysdba.password" ] ||
    (umask 077; head -c 12 /dev/urandom | base64 | tr -d '/+=' >"$dir/sysdba.password")
  password=$(cat "$dir/sysdba.password")
  # The stand-in comes up while Firebird does.
  python3 "$VORN_ROOT/scripts/demo-auth.py" "$auth_port" &
  vorn_at_exit vorn_stop $!
  "$VORN_ROOT/scripts/firebird-server.sh" start "$dir/firebird" "$fb_port" "$password"
  vorn_at_exit "$VORN_ROOT/scripts/firebird-server.sh" stop "$dir/firebird"

  _vorn_demo_database "$dir/data/ARQ$year/VORN$year.FDB" WIN1252 accounting "$fb_port" "$password"
  _vorn_demo_database "$dir/data/DICIONARIO.FDB" UTF8 dictionary "$fb_port" "$password"

  vorn_wait_for "http://127.0.0.1:$auth_port/api/auth/authorize" 204 -H "Authorization: Bearer demo"

  (umask 077; cat >"$dir/files/setup.json" <<JSON
{
  "servidorVorn": "127.0.0.1",
  "portaVorn": $fb_port,
  "bancoVorn": "$dir/data",
  "usuarioVorn": "SYSDBA",
  "senhaVorn": "$password",
  "servidorFluxo": "127.0.0.1",
  "portaFluxo": $fb_port,
  "bancoFluxo": "$dir/data/DICIONARIO.FDB",
  "usuarioFluxo": "SYSDBA",
  "senhaFluxo": "$password",
  "urlBase": "http://127.0.0.1:$auth_port/",
  "urlBaseExterna": "http://127.0.0.1:$auth_port/",
  "integraEmpenhoFlow": false,
  "segundosCacheToken": ${VORN_DEMO_TOKEN_CACHE:-0},
  "origensPermitidas": $origins
}
JSON
  )
}

# FILE CHARSET KIND FB_PORT PASSWORD: db/KIND/schema.sql and db/demo/KIND.sql in a new database,
# unless FILE is newer than both. Demo databases are throwaway: they are written without forced
# writes, which makes creating them many times faster.
_vorn_demo_database() {
  local file=$1 schema=$VORN_ROOT/db/$3/schema.sql rows=$VORN_ROOT/db/demo/$3.sql
  local at="127.0.0.1/$4:$1"
  [ "$file" -nt "$schema" ] && [ "$file" -nt "$rows" ] && return 0
  rm -f "$file"
  printf "create database '%s' user SYSDBA password '%s' default character set %s;\nexit;\n" \
    "$at" "$5" "$2" | isql-fb -q -bail
  gfix -write async -user SYSDBA -password "$5" "$at"
  printf "connect '%s' user SYSDBA password '%s';\ninput %s;\ninput %s;\ncommit;\nexit;\n" \
    "$at" "$5" "$schema" "$rows" | isql-fb -q -bail
}

# The first port from BASE on that nothing listens on at 127.0.0.1, skipping the ports given after.
vorn_free_port() {
  local port=$1 taken
  shift
  taken=" $* "
  while [[ $taken == *" $port "* ]] || (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    port=$((port + 1))
  done
  echo "$port"
}
