#!/usr/bin/env bash
# CSV against JSON on the longest list: the driver's fuel refill list given 100,000 more items and
# asked whole, by turns as JSON and as CSV ("Accept: text/csv"), identity and gzip, from one service
# on a private Firebird: bytes on the wire, the service's CPU a request (utime+stime from
# /proc/<pid>/stat around each request), and the highest resident memory seen while each answer
# streams (VmRSS sampled every 5 ms) above the resident memory before it, with the growth of the
# peak (VmHWM) over the whole run.
#   bench/csv.sh [REQUESTS]   (default 3)
#   CSV_ROWS            items added to the list (default 100000)
#   VORN_BENCH_PORT, VORN_BENCH_FB_PORT, VORN_BUILD_DIR as for service-bed.sh
set -euo pipefail
source "$(dirname "$0")/service-bed.sh"
requests=${1:-3}
auth="Authorization: Bearer csv"

bed_start
bed_add_refill_items "${CSV_ROWS:-100000}"
url=$bed_url$bed_big_path
echo "$(nproc) cores; load average at start $(cut -d' ' -f1-3 /proc/loadavg)"
# Short answers of the same route first open the year's database and prepare the statements.
for accept in application/json text/csv; do
  curl -s -o /dev/null -H "$auth" -H "Accept: $accept" \
    "$bed_url/abastecimentos/987.654.321-00?exercicio=$bed_year&limit=1"
done
hwm0=$(status_kib VmHWM)

# One request (curl's arguments after the URL); sets got_bytes, got_ticks, got_peak_kib.
measure() {  # output-file curl-args...
  local out=$1 before peak=0 rss s0 s1 pid
  shift
  before=$(status_kib VmRSS)
  s0=$(cpu_ticks "$bed_server_pid")
  curl -s -o "$out" -w '%{size_download}' -H "$auth" "$@" "$url" >"$bed_work/bytes" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    rss=$(status_kib VmRSS)
    ((rss > peak)) && peak=$rss
    sleep 0.005
  done
  wait "$pid"
  s1=$(cpu_ticks "$bed_server_pid")
  got_bytes=$(cat "$bed_work/bytes")
  got_ticks=$((s1 - s0))
  got_peak_kib=$((peak > before ? peak - before : 0))
}

declare -A bytes ticks peak
answers=(json json-gzip csv csv-gzip)
for answer in "${answers[@]}"; do ticks[$answer]=0 peak[$answer]=0; done
for ((i = 0; i < requests; i++)); do
  for answer in "${answers[@]}"; do
    args=()
    [[ $answer == csv* ]] && args+=(-H "Accept: text/csv")
    [[ $answer == *gzip ]] && args+=(-H "Accept-Encoding: gzip")
    measure "$bed_work/$answer" "${args[@]}"
    bytes[$answer]=$got_bytes
    ticks[$answer]=$((ticks[$answer] + got_ticks))
    ((got_peak_kib > peak[$answer])) && peak[$answer]=$got_peak_kib
  done
done
hwm1=$(status_kib VmHWM)

for format in json csv; do
  gzip -dc "$bed_work/$format-gzip" | cmp -s - "$bed_work/$format" ||
    { echo "the gzip $format answer does not decode to the identity one" >&2; exit 1; }
done
# The CSV holds the JSON's rows, one a line after its header row.
python3 - "$bed_work/json" "$bed_work/csv" <<'PY'
import csv, io, json, sys
rows = json.load(open(sys.argv[1], encoding="utf-8"))["data"]
table = list(csv.reader(io.open(sys.argv[2], encoding="utf-8", newline="")))
assert table[0] == list(rows[0].keys()), "header row"
assert len(table) == len(rows) + 1, (len(table), len(rows))
print(f"rows: {len(rows)} in both; CSV header row of {len(table[0])} members")
PY

echo
echo "list: $bed_big_path, $requests requests each, by turns"
printf '%-10s %12s %8s %14s %8s %16s\n' answer bytes "of JSON" "svc CPU ms/req" "of JSON" "peak RSS +KiB"
json_ms=$(per_request_ms "${ticks[json]}" "$requests")
for answer in "${answers[@]}"; do
  ms=$(per_request_ms "${ticks[$answer]}" "$requests")
  awk -v a="$answer" -v b="${bytes[$answer]}" -v jb="${bytes[json]}" -v ms="$ms" -v jms="$json_ms" \
    -v p="${peak[$answer]}" 'BEGIN {
      printf "%-10s %12d %7.0f%% %14s %7.0f%% %16d\n", a, b, b * 100 / jb, ms, jms ? ms * 100 / jms : 0, p }'
done
echo "VmHWM $hwm0 -> $hwm1 KiB over all of them (+$((hwm1 - hwm0)) KiB)"
echo "load average at end $(cut -d' ' -f1-3 /proc/loadavg)"
kill -0 "$bed_server_pid" 2>/dev/null || { echo "the service is gone; see $bed_work/server.out"; exit 1; }
