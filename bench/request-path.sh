#!/usr/bin/env bash
# The project's own source files on the path of one request, and the calls that cross from one file
# to another (between query/ and platform/db in both directions too): the service runs under
# callgrind (valgrind) on the demo bed of a private Firebird and the stand-in authentication
# service; each route is asked twice untimed (the year's database opened, statements prepared),
# then the counts are zeroed, the route is asked once more and the counts are dumped, one file a
# thread. bench/request-path.py reads the dumps and prints a table per route.
#   bench/request-path.sh [ROUTE...]   (a target below /api/vorn, or a full /api/... target;
#                                       default /empenhos/5 and a list with one filter and one sort,
#                                       both for the current year)
#   VORN_SERVER_BIN      the vorn-server to trace (default build/bin/vorn-server; build it first)
#   REQUEST_PATH_LIST    when set, the files and the file pairs crossed are listed too
#   REQUEST_PATH_CALLERS callers named in a callgrind context (default 4): how far a call through
#                        library code (std::function, Boost handlers) is followed back
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
server_bin=${VORN_SERVER_BIN:-$root/build/bin/vorn-server}
[ -x "$server_bin" ] || { echo "no vorn-server at $server_bin (VORN_SERVER_BIN)" >&2; exit 2; }
year=$(date +%Y)
routes=("$@")
[ ${#routes[@]} -gt 0 ] ||
  routes=("/empenhos/5?exercicio=$year" "/contratos?exercicio=$year&fields=C.EMPRESA,eq,1&sort=C.CODIGO")

vorn_install_packages python3 valgrind
work=$(mktemp -d)
vorn_at_exit rm -rf "$work"
fb_port=$(vorn_free_port 3086)
auth_port=$(vorn_free_port 9486 "$fb_port")
port=$(vorn_free_port 9485 "$fb_port" "$auth_port")
vorn_demo_bed "$work/bed" "$fb_port" "$auth_port"

# The service writes its logs beside its executable: a copy of its own keeps them in the bed.
mkdir -p "$work/bed/bin"
cp "$server_bin" "$work/bed/bin/vorn-server"
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" --separate-threads=yes \
  --separate-callers="${REQUEST_PATH_CALLERS:-4}" --dump-instr=no --compress-strings=no \
  --compress-pos=no "$work/bed/bin/vorn-server" --listen "127.0.0.1:$port" >"$work/server.out" 2>&1 &
server_pid=$!
vorn_at_exit vorn_stop "$server_pid"
for _ in $(seq 600); do
  [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/api/vorn/ping")" = 200 ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.out" >&2; exit 1; }
  sleep 0.2
done

echo "binary: $server_bin"
echo "$(nproc) cores; callgrind $(valgrind --version | sed 's/valgrind-//'), contexts of ${REQUEST_PATH_CALLERS:-4} callers"
ask() { curl -s -o /dev/null -w '%{http_code} %{size_download}\n' -H 'Authorization: Bearer path' "$url"; }
part=0
for route in "${routes[@]}"; do
  [[ $route == /api/* ]] || route=/api/vorn$route
  url=http://127.0.0.1:$port$route
  ask >/dev/null
  ask >/dev/null
  callgrind_control --zero "$server_pid" >/dev/null 2>&1
  read -r status size < <(ask)
  sleep 1  # the access log line is written a moment after the answer
  callgrind_control --dump "$server_pid" >/dev/null 2>&1
  part=$((part + 1))
  echo
  python3 "$root/bench/request-path.py" ${REQUEST_PATH_LIST:+--list} \
    "GET $route: $status, $size bytes" "$work/callgrind.out.$part"-*
done
