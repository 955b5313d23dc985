#!/usr/bin/env bash
# Sustained load: wrk with 256 keep-alive connections for 60 s on a mix of routes (bench/load.lua),
# while the service's resident memory is sampled every 5 s. Reports the answers by status (nothing
# 5xx but the 503 of a full request queue), wrk's socket errors and time-outs, and the memory
# samples after the first 15 s of warm-up (first, last, largest).
#   bench/load.sh [SECONDS] [CONNECTIONS]   (default 60 256; ports: VORN_BENCH_PORT, VORN_BENCH_FB_PORT)
#   LOAD_PATHS=/api/vorn/ping,... bench/load.sh   narrows the mix to those paths
set -euo pipefail
source "$(dirname "$0")/service-bed.sh"
seconds=${1:-60}
connections=${2:-256}
warmup=15

bed_start
rss() { awk '/^VmRSS/ {print $2}' "/proc/$bed_server_pid/status"; }
echo "wrk -t2 -c$connections -d${seconds}s, $(nproc) cores; RSS before: $(rss) KiB"
LOAD_YEAR=$bed_year wrk -t2 -c"$connections" -d"${seconds}s" --timeout 10s \
  -s "$bed_root/bench/load.lua" "http://127.0.0.1:$bed_port" >"$bed_work/wrk.out" 2>&1 &
wrk_pid=$!
samples=()
for ((t = 5; t <= seconds; t += 5)); do
  sleep 5
  samples+=("$t:$(rss)")
done
wait "$wrk_pid"
sed -n "/Requests\/sec/p; /^status /p; /^failed /p; /^errors /p; /^latency /p" "$bed_work/wrk.out"

echo "RSS (KiB) every 5 s: ${samples[*]}"
after=()
for s in "${samples[@]}"; do [ "${s%%:*}" -gt "$warmup" ] && after+=("${s#*:}"); done
if [ ${#after[@]} -gt 0 ]; then
  max=$(printf '%s\n' "${after[@]}" | sort -n | tail -1)
  echo "RSS after ${warmup} s warm-up: first ${after[0]} last ${after[-1]} max $max KiB"
fi

status=0
if awk '$1 == "status" && $2 >= 500 && $2 != 503 {bad = 1} END {exit !bad}' "$bed_work/wrk.out"; then
  echo "answers 5xx other than 503"
  status=1
fi
kill -0 "$bed_server_pid" 2>/dev/null || { echo "the service is gone; see $bed_work/server.out"; status=1; }
exit $status
