#!/usr/bin/env bash
# Per-route cost of a request, one route at a time, against a private Firebird with the demo rows:
# wrk's requests/s and p50/p99 latency after a 2 s warm-up; the CPU time of the service and of the Firebird server per
# request (utime+stime from /proc/<pid>/stat over the timed run); and the database round trips per
# request, counted in a separate, untimed run of a fixed number of keep-alive requests under strace
# as the service's sendto calls on its sockets to the Firebird port. The driver's fuel refill list
# is first given 100,000 more items and asked whole (ignore-pagination=S): its answer size, the time
# of one request and the growth of the service's peak resident memory (VmHWM) are reported too.
#   bench/routes.sh [SECONDS] [CONNECTIONS]   (default 15 32; ports: VORN_BENCH_PORT, VORN_BENCH_FB_PORT)
#   ROUTES_BIG_ROWS         items added to the big list (default 100000)
#   ROUTES_BIG_CONNECTIONS  wrk connections on the big list (default 1: each answer takes seconds)
#   ROUTES_TRACED           requests of each traced run (default 200; 3 on the big list)
set -euo pipefail
source "$(dirname "$0")/service-bed.sh"
seconds=${1:-15}
connections=${2:-32}
big_rows=${ROUTES_BIG_ROWS:-100000}
big_connections=${ROUTES_BIG_CONNECTIONS:-1}
traced=${ROUTES_TRACED:-200}
year="?exercicio=$(date +%Y)"
auth="Authorization: Bearer routes"
big_path=$bed_big_path

vorn_install_packages strace
bed_start
fb_pid=$(cat "$bed_fb_dir/firebird.pid")

# The same over the Firebird server and any process it started.
fb_ticks() {
  local sum=0 pid
  for pid in "$fb_pid" $(pgrep -P "$fb_pid" || true); do sum=$((sum + $(cpu_ticks "$pid"))); done
  echo "$sum"
}

# The service's descriptors that are sockets to the Firebird port, one a line.
fb_fds() {
  local rem inodes fd target
  rem=$(printf ':%04X' "$bed_fb_port")
  inodes=$(awk -v rem="$rem" 'substr($3, length($3) - 4) == rem {print $10}' \
    "/proc/$bed_server_pid/net/tcp" "/proc/$bed_server_pid/net/tcp6")
  for fd in "/proc/$bed_server_pid/fd/"*; do
    target=$(readlink "$fd" 2>/dev/null) || continue
    [[ $target == socket:* ]] || continue
    grep -qx "${target//[^0-9]/}" <<<"$inodes" && echo "${fd##*/}"
  done
  return 0
}

# N keep-alive requests of PATH on one connection while strace counts the service's socket calls;
# prints the sendto and recvfrom calls on Firebird sockets per request.
round_trips() {  # path n
  local url=$bed_url$1 n=$2 args=() i trace=$bed_work/strace.out
  for ((i = 0; i < n; i++)); do args+=(-o /dev/null "$url"); done
  strace -f -qq -e trace=sendto,recvfrom -o "$trace" -p "$bed_server_pid" &
  local strace_pid=$!
  sleep 1  # strace attaches to every thread before the first request
  curl -s -H "$auth" -w '%{http_code}\n' "${args[@]}" | grep -vc '^200$' >"$bed_work/traced-bad" || true
  sleep 0.5
  kill -INT "$strace_pid"
  wait "$strace_pid" 2>/dev/null || true
  fb_fds | awk -v n="$n" -v trace="$trace" '
    {fb[$1] = 1}
    END {
      while ((getline line < trace) > 0)
        if (match(line, /(sendto|recvfrom)\([0-9]+,/)) {
          call = substr(line, RSTART, RLENGTH - 1); split(call, p, "(")
          if (p[2] in fb) count[p[1]]++
        }
      printf "%.1f %.1f", count["sendto"] / n, count["recvfrom"] / n
    }'
}

rows=()
measure() {  # name path connections traced-requests [warm-up seconds]
  local name=$1 url=$bed_url$2 c=$3 out s0 s1 f0 f1 requests rps p50 p99 bad trips
  # A short untimed run first, so the pools and statement caches are filled when timing starts; a
  # request wrk leaves unanswered goes on in the service, so routes of long answers skip it.
  [ "${5:-2}" = 0 ] || wrk -t1 -c"$c" -d"${5:-2}s" --timeout 30s -H "$auth" "$url" >/dev/null
  s0=$(cpu_ticks "$bed_server_pid") f0=$(fb_ticks)
  out=$(wrk -t1 -c"$c" -d"${seconds}s" --timeout 30s --latency -H "$auth" "$url")
  s1=$(cpu_ticks "$bed_server_pid") f1=$(fb_ticks)
  requests=$(awk '/ requests in / {print $1}' <<<"$out")
  rps=$(awk '/^Requests\/sec/ {print $2}' <<<"$out")
  p50=$(awk '$1 == "50%" {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  bad=$(awk '/Non-2xx/ {print $NF} /Socket errors/ {print}' <<<"$out")
  trips=$(round_trips "$2" "$4")
  rows+=("$(printf '%-14s %5s %9s %9s %9s %10s %9s %8s %8s' "$name" "$c" "$rps" "$p50" "$p99" \
    "$(per_request_ms $((s1 - s0)) "$requests")" "$(per_request_ms $((f1 - f0)) "$requests")" $trips)")
  echo "$name: $requests requests in ${seconds}s; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  [ -n "$bad" ] && echo "  not 200: $bad"
  [ "$(cat "$bed_work/traced-bad")" = 0 ] || echo "  traced run: $(cat "$bed_work/traced-bad") answers not 200"
  return 0
}

bed_add_refill_items "$big_rows"

echo "$(nproc) cores; load average at start $(cut -d' ' -f1-3 /proc/loadavg); service pid $bed_server_pid, Firebird pid $fb_pid"

# One whole answer of the big list on a fresh service, after one small request of the same route
# has opened the year's database.
curl -s -o /dev/null -H "$auth" "$bed_url/abastecimentos/987.654.321-00$year&limit=1"
hwm0=$(status_kib VmHWM) rss0=$(status_kib VmRSS) s0=$(cpu_ticks "$bed_server_pid") f0=$(fb_ticks)
read -r big_status big_bytes big_seconds < <(curl -s -o "$bed_work/big.json" -H "$auth" \
  -w '%{http_code} %{size_download} %{time_total}\n' "$bed_url$big_path")
hwm1=$(status_kib VmHWM) big_svc=$(per_request_ms $(($(cpu_ticks "$bed_server_pid") - s0)) 1)
big_fb=$(per_request_ms $(($(fb_ticks) - f0)) 1)
big_records=$(grep -o '"records":[0-9]*' "$bed_work/big.json" | head -1 | cut -d: -f2)
rm -f "$bed_work/big.json"

measure web/params "/web/params$year" "$connections" "$traced"
measure empenhos/1 "/empenhos/1$year" "$connections" "$traced"
# The demo commitment with three liquidations, two payments and one open instalment.
measure empenhos/5 "/empenhos/5$year" "$connections" "$traced"
measure empenhos "/empenhos$year" "$connections" "$traced"
measure "big list" "$big_path" "$big_connections" 3 0

echo
echo "wrk -t1 -d${seconds}s --latency; CPU from /proc/<pid>/stat (utime+stime) over the timed run ÷ requests;"
echo "DB send/recv: the service's sendto/recvfrom calls on its Firebird sockets per request, strace -f"
echo "over a separate keep-alive run of $traced requests (3 on the big list), not timed."
printf '%-14s %5s %9s %9s %9s %10s %9s %8s %8s\n' route conns req/s p50 p99 "svc ms/req" "fb ms/req" \
  "DB send" "DB recv"
printf '%s\n' "${rows[@]}"
echo "big list: $big_path"
echo "  status $big_status, $big_records records, $big_bytes bytes in ${big_seconds}s (one request);" \
  "VmHWM $hwm0 -> $hwm1 KiB (+$((hwm1 - hwm0)) KiB; VmRSS before $rss0 KiB);" \
  "CPU of that request: service $big_svc ms, Firebird $big_fb ms"
echo "load average at end $(cut -d' ' -f1-3 /proc/loadavg)"
kill -0 "$bed_server_pid" 2>/dev/null || { echo "the service is gone; see $bed_work/server.out"; exit 1; }
