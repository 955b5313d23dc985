#!/usr/bin/env bash
# Where the service's CPU goes on GET /api/vorn/web/params at 32 connections, and which calls into
# the Firebird client library take locks and how often per request. Same bed as bench/scaling.sh
# (private Firebird, nginx answering 204 as the authentication service).
#  1. perf record of the service under wrk -c32 (cpu-clock samples, DWARF call graphs), reported
#     by library, by symbol, and as the call chains into the lock and futex functions.
#  2. valgrind --tool=callgrind on a fresh service process (instrumentation switched on only around a
#     fixed number of requests, 4 at a time): exact counts of the mutex, futex and condition calls
#     per request, of the calls into libfbclient per request, and who makes them.
#  3. gdb: every pthread_mutex_lock with its mutex over a few requests, so the mutexes libfbclient
#     locks are told apart (per connection or one for the whole process), and the service's calls
#     that reach the one locked most.
#   bench/scaling-profile.sh [OUTPUT_DIR]   (default: a new folder under /tmp, printed at the end)
#   PROFILE_SECONDS   seconds perf records (default 4)
#   PROFILE_CORES     cores given to the service (default all)
#   PROFILE_REQUESTS  requests under callgrind (default 400)
#   PROFILE_GDB_REQUESTS  requests under gdb (default 40)
#   PROFILE_PATH      route profiled (default /web/params?exercicio=<year>)
# Takes about two minutes.
set -euo pipefail
source "$(dirname "$0")/scaling-bed.sh"
out=${1:-$(mktemp -d /tmp/vorn-profile.XXXXXX)}
mkdir -p "$out"
seconds=${PROFILE_SECONDS:-4}
requests=${PROFILE_REQUESTS:-400}
path=${PROFILE_PATH:-/web/params$sb_year}
url=$bed_url$path
vorn_install_packages linux-perf valgrind

sb_start
sb_service_on "${PROFILE_CORES:-all}"
echo "$sb_cores cores; service pid $bed_server_pid on cores $(sb_cpus "${PROFILE_CORES:-all}"); GET $path"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"

# 1. perf: wrk runs a little longer than the recording on both sides.
sb_point "$url" 32 2 0 "$bed_server_pid"
echo "warm-up: $sb_rps req/s, $sb_ms service CPU ms per request"
taskset -c "$sb_wrk_cpus" wrk -t4 -c32 -d"$((seconds + 2))s" -H "$sb_auth" "$url" >"$out/wrk.out" &
wrk_pid=$!
sleep 1
perf record -q -F 250 --call-graph dwarf,16384 -e cpu-clock -p "$bed_server_pid" \
  -o "$out/perf.data" -- sleep "$seconds" 2>"$out/perf-record.err"
wait "$wrk_pid"
echo "under perf: $(awk '/^Requests\/sec/ {print $2}' "$out/wrk.out") req/s"
report() { perf report -i "$out/perf.data" --stdio --no-header "$@" 2>/dev/null | grep -v -e '^#' -e '^$'; }
echo
echo "== perf: self time by library"
report --no-children --sort dso -g none >"$out/perf-dso.txt"
head -12 "$out/perf-dso.txt"
echo
echo "== perf: self time by symbol (top 30)"
report --no-children --sort dso,sym -g none >"$out/perf-sym.txt"
head -30 "$out/perf-sym.txt"
echo
echo "== perf: samples by the client entry point the service called (or, outside the client, the"
echo "   first library frame and the service's function under it), and the part in lock code"
perf script -i "$out/perf.data" -F ip,sym,dso 2>/dev/null >"$out/perf-script.txt"
awk -f "$bed_root/bench/perf-chains.awk" "$out/perf-script.txt" >"$out/perf-entries.txt"
head -32 "$out/perf-entries.txt"
report --no-children --sort dso,sym -g caller >"$out/perf-report.txt"

# 2. callgrind on a fresh service process: exact counts over REQUESTS requests, 4 at a time.
vorn_stop "$bed_server_pid" || true
valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/callgrind.out" \
  "$bed_work/bin/vorn-server" --listen "127.0.0.1:$bed_port" --setup "$bed_work/files/setup.json" \
  >"$out/valgrind.out" 2>&1 &
bed_server_pid=$!
bed_pids+=("$bed_server_pid")
for _ in $(seq 600); do
  [ "$(curl -s -o /dev/null -w '%{http_code}' "$bed_url/ping")" = 200 ] && break
  sleep 0.1
done
curl_batch() {  # requests, 4 at a time, each curl keeping its connection
  local n=$1 per=$(($1 / 4)) args=() i pids=()
  for ((i = 0; i < per; i++)); do args+=(-o /dev/null "$url"); done
  for i in 1 2 3 4; do
    curl -s -H "$sb_auth" -w '%{http_code}\n' "${args[@]}" >"$out/curl.$i" &
    pids+=($!)
  done
  wait "${pids[@]}"
  cat "$out"/curl.[1-4] | sort | uniq -c
}
curl_batch 40 >/dev/null  # pools, statement caches, the year's database
callgrind_control -i on "$bed_server_pid" >/dev/null 2>&1
echo
echo "== callgrind: $requests requests ($(curl_batch "$requests" | tr '\n' ' '))"
callgrind_control -i off "$bed_server_pid" >/dev/null 2>&1
callgrind_control -d "$bed_server_pid" >/dev/null 2>&1
sleep 1
vorn_stop "$bed_server_pid" || true
file=$(ls -S "$out"/callgrind.out* | head -1)
callgrind_annotate --inclusive=yes --tree=caller --threshold=100 "$file" >"$out/callgrind-callers.txt"
callgrind_annotate --inclusive=no --threshold=100 "$file" >"$out/callgrind-self.txt"
python3 "$bed_root/bench/callgrind-locks.py" "$out/callgrind-callers.txt" "$requests" | tee "$out/callgrind-locks.txt"

# 3. gdb on the service (not under valgrind): every pthread_mutex_lock with its mutex, the return
#    address and the thread, over PROFILE_GDB_REQUESTS requests 4 at a time; then the call stacks
#    of the mutex libfbclient locks most, in a new service process (the interrupt that ends gdb
#    reaches the service, which stops).
gdb_requests=${PROFILE_GDB_REQUESTS:-40}
sb_service_on "${PROFILE_CORES:-all}"
curl_batch 40 >/dev/null
lib_range() { awk '/libfbclient/ {split($1, r, "-"); if (!s) s = r[1]; e = r[2]} END {print s, e}' "/proc/$bed_server_pid/maps"; }
read -r lib_start lib_end < <(lib_range)
lib_file=$(awk '/libfbclient/ {print $6; exit}' "/proc/$bed_server_pid/maps")
gdb_attach() {  # command-file output: gdb on the service until gdb_detach
  gdb -q -p "$bed_server_pid" -batch -x "$1" >"$2" 2>&1 &
  gdb_pid=$!
  for _ in $(seq 100); do grep -q '^Continuing' "$2" 2>/dev/null && break; sleep 0.1; done
}
gdb_detach() { kill -INT "$gdb_pid"; wait "$gdb_pid" 2>/dev/null || true; }
cat >"$out/gdb-locks.cmd" <<'GDB'
set pagination off
set confirm off
set print thread-events off
break pthread_mutex_lock
commands
silent
printf "M %lx %lx %d\n", $rdi, *(unsigned long*)$rsp, $_thread
continue
end
continue
GDB
gdb_attach "$out/gdb-locks.cmd" "$out/gdb-locks.out"
echo
echo "== gdb: $gdb_requests requests ($(curl_batch "$gdb_requests" | tr '\n' ' ')), libfbclient mapped at 0x$lib_start-0x$lib_end"
gdb_detach
python3 "$bed_root/bench/gdb-mutexes.py" "$out/gdb-locks.out" "$lib_start" "$lib_end" "$gdb_requests" |
  tee "$out/gdb-mutexes.txt"
top=$(awk '/^  mutex / {sub(/^0x/, "", $2); sub(/:$/, "", $2); print $2; exit}' "$out/gdb-mutexes.txt")
if [ -n "$top" ]; then
  off=$((0x$top - 0x$lib_start)) section=""
  while read -r name addr size; do
    ((off >= 0x$addr && off < 0x$addr + 0x$size)) && section=$name
  done < <(readelf -S -W "$lib_file" |
    sed -n 's/^ *\[ *[0-9]*\] \(\.[^ ]*\) *[A-Z]* *\([0-9a-f]*\) [0-9a-f]* \([0-9a-f]*\) .*/\1 \2 \3/p')
  echo "the mutex most locked is at offset 0x$(printf '%x' "$off") of libfbclient's image${section:+, in its $section section (static data: one per process)}"
  sb_service_on "${PROFILE_CORES:-all}"
  curl_batch 40 >/dev/null
  read -r lib_start lib_end < <(lib_range)
  cat >"$out/gdb-stacks.cmd" <<GDB
set pagination off
set confirm off
set print thread-events off
break pthread_mutex_lock if \$rdi == $(printf '0x%x' $((0x$lib_start + off)))
commands
silent
bt 14
continue
end
continue
GDB
  gdb_attach "$out/gdb-stacks.cmd" "$out/gdb-stacks.out"
  curl_batch 4 >/dev/null
  gdb_detach
  echo "call stacks of its lock calls over 4 requests, by the service's frame under the library (gdb"
  echo "slows every lock a thousandfold here, so the pool also ends and checks connections: these"
  echo "counts say which calls reach the mutex, not how often a request does):"
  grep -E '^#' "$out/gdb-stacks.out" | awk '
    /^#0 / { if (key != "") n[key]++; key = ""; next }
    / in vorn::/ && key == "" { s = $0; sub(/^#[0-9]+ +(0x[0-9a-f]+ in )?/, "", s); sub(/ \(.*/, "", s); key = s }
    END { if (key != "") n[key]++; for (k in n) printf "  %5d  %s\n", n[k], k }' | sort -nr | head -12
fi
echo
echo "output folder: $out (perf.data, perf-report.txt, callgrind.out*, callgrind-callers.txt)"
