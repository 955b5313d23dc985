#!/usr/bin/env bash
# The answers of two vorn-server binaries side by side: each runs on a demo bed of its own (a
# private Firebird with the demo databases of the current fiscal year, so that the writes of one
# never reach the other, and the stand-in authentication service), both are asked every demo route
# and its error cases, and more (bench/answers-diff.py holds the cases: the list language, ids,
# content negotiation, conditional and compressed answers, writes with bad bodies, the logs, the
# wire), one request to each in turn, and their answers are compared byte for byte: status,
# headers and body. Prints each mismatch and a summary; exits 1 on any.
#   bench/answers-diff.sh OLD_BIN NEW_BIN
#   VORN_BENCH_KEEP   when set, the temporary folder (raw answers, services' output) is kept
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
[ $# -eq 2 ] || { echo "usage: $0 OLD_BIN NEW_BIN" >&2; exit 2; }
for bin in "$@"; do [ -x "$bin" ] || { echo "no executable at $bin" >&2; exit 2; }; done

vorn_install_packages python3
work=$(mktemp -d)
if [ -n "${VORN_BENCH_KEEP:-}" ]; then vorn_at_exit echo "kept: $work"; else vorn_at_exit rm -rf "$work"; fi
year=$(date +%Y)
taken=()
free_port() { vorn_free_port "$1" "${taken[@]}"; }  # BASE: a free port not handed out yet

docs=""
[ -d "$(dirname "$1")/docs" ] && docs=$(cd "$(dirname "$1")/docs" && pwd)
sides=()
start_side() {  # NAME BINARY: the bed in $work/NAME (the names are as long as each other)
  local name=$1 bin=$2 dir=$work/$1 fb_port auth_port port
  fb_port=$(free_port 3096); taken+=("$fb_port")
  auth_port=$(free_port 9496); taken+=("$auth_port")
  port=$(free_port 9495); taken+=("$port")
  vorn_demo_bed "$dir" "$fb_port" "$auth_port" '["http://localhost:3000"]' >/dev/null
  # Its logs go beside the executable, and it serves the reference page from there: both serve
  # the files built beside OLD_BIN, whose times are in the ETags of file answers.
  mkdir -p "$dir/bin"
  cp "$bin" "$dir/bin/vorn-server"
  [ -z "$docs" ] || ln -s "$docs" "$dir/bin/docs"
  "$dir/bin/vorn-server" --listen "127.0.0.1:$port" >"$dir/server.out" 2>&1 &
  vorn_at_exit vorn_stop $!
  sides+=("$name:$port:$dir:$fb_port:$!")
  echo "$name: $bin on port $port (Firebird on $fb_port)"
}
start_side A "$1"
start_side B "$2"

# Up when it accepts a connection: a request here would show in the answers counted by /metrics.
for side in "${sides[@]}"; do
  IFS=: read -r name port _ _ pid <<<"$side"
  for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { echo "$name stopped:" >&2; cat "$work/$name/server.out" >&2; exit 1; }
    sleep 0.1
  done
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$name does not listen on $port" >&2; exit 1; }
done
python3 "$root/bench/answers-diff.py" "$work/answers" "$year" "${sides[0]%:*}" "${sides[1]%:*}"
