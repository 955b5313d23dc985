#!/usr/bin/env bash
# How the service scales with requests side by side and with cores: requests/s, p50/p99 latency,
# the service's CPU per request (utime+stime of its process from /proc/<pid>/stat over the point),
# the cores it keeps busy and Firebird's CPU per request, for ping, web/params and the commitment
# detail, over a list of wrk connection counts and over the cores the service is given (taskset
# -c 0..N-1; nginx, Firebird and wrk then run on the other cores). A private Firebird holds the
# demo rows; the authentication service is nginx answering 204 with a worker per core. Last, nginx
# serving the ping's exact bytes with a worker per core, beside the service's ping on all cores.
#   bench/scaling.sh
#   SCALING_SECONDS      timed seconds per point (default 4; each point has 1 s of warm-up before)
#   SCALING_WARMUP       untimed seconds before each point (default 1)
#   SCALING_CONNECTIONS  wrk connection counts (default "1 4 16 32 64 128")
#   SCALING_CORES        cores given to the service (default "2 4 8 all")
#   SCALING_ROUTES       any of "ping params detail" (default all three)
#   SCALING_WRK_THREADS  wrk threads (default 4, fewer when there are fewer connections)
#   SCALING_DETAIL_ID    the commitment of the detail route (default 5: three liquidations, two
#                        payments and one open instalment in the demo rows)
# The defaults take about 7 minutes on 15 cores (78 points of 5 s, plus building and the bed).
set -euo pipefail
source "$(dirname "$0")/scaling-bed.sh"
seconds=${SCALING_SECONDS:-4}
warmup=${SCALING_WARMUP:-1}
read -r -a connections <<<"${SCALING_CONNECTIONS:-1 4 16 32 64 128}"
read -r -a core_list <<<"${SCALING_CORES:-2 4 8 all}"
read -r -a routes <<<"${SCALING_ROUTES:-ping params detail}"
declare -A paths=([ping]="/ping" [params]="/web/params$sb_year"
  [detail]="/empenhos/${SCALING_DETAIL_ID:-5}$sb_year")
declare -A names=([ping]="GET /api/vorn/ping" [params]="GET /api/vorn/web/params$sb_year"
  [detail]="GET /api/vorn/empenhos/${SCALING_DETAIL_ID:-5}$sb_year")
declare -A rps p50 p99 ms busy fbms bad
declare -a ng_rps ng_p50 ng_p99

sb_start
echo "$sb_cores cores; load average at start $(cut -d' ' -f1-3 /proc/loadavg)"
echo "wrk -t${SCALING_WRK_THREADS:-4} ${seconds}s per point after ${warmup}s of warm-up; connections ${connections[*]}; service cores ${core_list[*]}"

for n in "${core_list[@]}"; do
  if [ "$n" != all ] && [ "$n" -gt "$sb_cores" ]; then echo "skipping $n cores: the machine has $sb_cores"; continue; fi
  sb_service_on "$n"
  echo "service on cores $(sb_cpus "$n") (pid $bed_server_pid); nginx, Firebird, wrk on $(sb_other_cpus "$n")"
  for r in "${routes[@]}"; do
    for c in "${connections[@]}"; do
      sb_point "$bed_url${paths[$r]}" "$c" "$seconds" "$warmup" "$bed_server_pid"
      k="$r $n $c"
      rps[$k]=$sb_rps p50[$k]=$sb_p50 p99[$k]=$sb_p99 ms[$k]=$sb_ms busy[$k]=$sb_busy fbms[$k]=$sb_fb_ms
      bad[$k]=$sb_bad
      printf '  %-7s c=%-4s %8s req/s  p50 %-9s p99 %-9s %s ms/req  %s cores busy  fb %s ms/req %s\n' \
        "$r" "$c" "$sb_rps" "$sb_p50" "$sb_p99" "$sb_ms" "$sb_busy" "$sb_fb_ms" "$sb_bad"
    done
  done
done

# nginx serving the ping's bytes with a worker per core, on the cores of the last service run and
# wrk where it ran then: the service's ping of that run is beside it.
last=${core_list[-1]}
if [[ " ${routes[*]} " == *" ping "* ]]; then
  sb_pin "$sb_nginx_pid" "$(sb_cpus "$last")"
  for c in "${connections[@]}"; do
    sb_point "http://127.0.0.1:$sb_ping_port/api/vorn/ping" "$c" "$seconds" "$warmup"
    ng_rps[$c]=$sb_rps ng_p50[$c]=$sb_p50 ng_p99[$c]=$sb_p99
    echo "  nginx   c=$c $sb_rps req/s p50 $sb_p50 p99 $sb_p99 $sb_bad"
  done
fi

row() {  # label array route cores
  local label=$1 c line
  local -n a=$2
  line="| $label |"
  for c in "${connections[@]}"; do line+=" ${a[$3 $4 $c]:-} |"; done
  echo "$line"
}
echo
echo "Machine: $sb_cores cores. wrk -t${SCALING_WRK_THREADS:-4}, ${seconds}s per point; service CPU = utime+stime of"
echo "its process over the point ÷ requests; cores busy = that CPU ÷ wall time; Firebird likewise."
header="| connections |" rule="|---|"
for c in "${connections[@]}"; do header+=" $c |" rule+="---|"; done
for r in "${routes[@]}"; do
  for n in "${core_list[@]}"; do
    [ "$n" != all ] && [ "$n" -gt "$sb_cores" ] && continue
    echo
    echo "${names[$r]} — service on $n cores ($(sb_cpus "$n"))"
    echo "$header"
    echo "$rule"
    row "requests/s" rps "$r" "$n"
    row "p50" p50 "$r" "$n"
    row "p99" p99 "$r" "$n"
    row "service CPU ms per request" ms "$r" "$n"
    row "cores busy" busy "$r" "$n"
    row "Firebird CPU ms per request" fbms "$r" "$n"
    for c in "${connections[@]}"; do
      [ -n "${bad[$r $n $c]:-}" ] && echo "  at $c connections: ${bad[$r $n $c]}"
    done
  done
done

echo
echo "requests/s by cores given to the service (rows) and connections (columns)"
for r in "${routes[@]}"; do
  echo
  echo "${names[$r]}"
  echo "| cores ${header#| connections }"
  echo "$rule"
  for n in "${core_list[@]}"; do
    [ "$n" != all ] && [ "$n" -gt "$sb_cores" ] && continue
    row "$n" rps "$r" "$n"
  done
done

if [ ${#ng_rps[@]} -gt 0 ]; then
  echo
  echo "ping: the service on $last cores ($(sb_cpus "$last")) beside nginx ($sb_cores workers, same cores)" \
    "serving the same $(stat -c %s "$bed_work/nginx/ping.body") bytes of body and the same headers"
  echo "$header"
  echo "$rule"
  row "service requests/s" rps ping "$last"
  line="| nginx requests/s |"; for c in "${connections[@]}"; do line+=" ${ng_rps[$c]} |"; done; echo "$line"
  row "service p99" p99 ping "$last"
  line="| nginx p99 |"; for c in "${connections[@]}"; do line+=" ${ng_p99[$c]} |"; done; echo "$line"
fi
echo
echo "load average at end $(cut -d' ' -f1-3 /proc/loadavg)"
kill -0 "$bed_server_pid" 2>/dev/null || { echo "the service is gone; see $bed_work/server.out"; exit 1; }
