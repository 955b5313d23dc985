#!/usr/bin/env bash
# Private Firebird 3 SuperServer for tests and the demo: its own root, port, lock and data folders,
# and a SYSDBA password of its own. It neither uses nor disturbs a Firebird the machine may run.
#   firebird-server.sh start DIR PORT PASSWORD   (prints nothing; returns when the port answers)
#   firebird-server.sh stop DIR
set -euo pipefail

FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0

fb_root_setup() {
  local dir=$1 port=$2
  mkdir -p "$dir/root" "$dir/lock" "$dir/tmp" "$dir/data"
  local r
  for r in plugins UDF lib firebird.msg; do ln -sfn "$FB_LIB/$r" "$dir/root/$r"; done
  # The character-set module must be a real file under the root (a symbolic link to the packaged
  # one loads, yet WIN1252 and the other non-builtin sets then stay "not installed").
  [ -L "$dir/root/intl" ] && rm "$dir/root/intl"
  mkdir -p "$dir/root/intl"
  ln -sfn "$FB_LIB/intl/fbintl.conf" "$dir/root/intl/fbintl.conf"
  rm -f "$dir/root/intl/libfbintl.so"
  cp "$FB_LIB/intl/libfbintl.so" "$dir/root/intl/libfbintl.so"
  cat >"$dir/root/firebird.conf" <<CONF
ServerMode = Super
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
IpcName = VORN_FB_$port
SecurityDatabase = $dir/security3.fdb
DatabaseAccess = Full
TempDirectories = $dir/tmp
AuthServer = Srp, Legacy_Auth
AuthClient = Srp, Legacy_Auth
UserManager = Srp
WireCrypt = Enabled
CONF
  printf 'security.db = %s/security3.fdb\n{\n  RemoteAccess = false\n}\n' "$dir" >"$dir/root/databases.conf"
  printf 'Plugin = UDR {\n  Module = $(dir_plugins)/udr_engine\n  Config = UDR_config\n}\nConfig = UDR_config {\n  path = $(dir_plugins)/udr\n}\n' >"$dir/root/plugins.conf"
}

fb_env() {
  export FIREBIRD="$1/root" FIREBIRD_LOCK="$1/lock" FIREBIRD_TMP="$1/tmp"
}

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start() {
  local dir=$1 port=$2 password=$3
  [ -f "$dir/firebird.pid" ] && stop "$dir"
  fb_root_setup "$dir" "$port"
  fb_env "$dir"
  if [ ! -f "$dir/security3.fdb" ]; then
    # A fresh security database, made embedded from the server's own script.
    printf "create database '%s/security3.fdb'; input /usr/share/firebird/3.0/security.sql; exit;\n" "$dir" \
      | isql-fb -q -user SYSDBA >/dev/null
  fi
  printf "create or alter user SYSDBA password '%s' using plugin Srp; commit; exit;\n" "$password" \
    | isql-fb -q -user SYSDBA "$dir/security3.fdb" >/dev/null
  if port_open "$port"; then
    echo "firebird-server: port $port is already taken" >&2
    return 1
  fi
  /usr/sbin/firebird >"$dir/firebird.out" 2>&1 &
  echo $! >"$dir/firebird.pid"
  local i
  for i in $(seq 1 100); do
    port_open "$port" && return 0
    kill -0 "$(cat "$dir/firebird.pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "firebird-server: the server did not come up on port $port; see $dir/firebird.out" >&2
  return 1
}

stop() {
  local dir=$1 pid
  [ -f "$dir/firebird.pid" ] || return 0
  pid=$(cat "$dir/firebird.pid")
  # A pid file left from another boot may name an unrelated process by now.
  if kill -0 "$pid" 2>/dev/null && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/sbin/firebird ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/firebird.pid"
}

# The server resolves its folders from its own working directory: always hand it absolute paths.
absolute() { mkdir -p "$1" && (cd "$1" && pwd); }

case "${1:-}" in
  start) start "$(absolute "$2")" "$3" "$4" ;;
  stop) stop "$(absolute "$2")" ;;
  *) echo "usage: $0 start DIR PORT PASSWORD | stop DIR" >&2; exit 2 ;;
esac
