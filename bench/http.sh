#!/usr/bin/env bash
# Throughput and tail latency of the HTTP pipeline next to nginx serving a static file of the
# same size, on the same machine in the same run: wrk, 32 keep-alive connections; nginx runs one
# worker process per core given (taskset narrows both), as the service runs its threads on them all.
#   bench/http.sh [SECONDS]   (default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
build=${VORN_BUILD_DIR:-$root/build-bench}  # a given build folder is used as it is configured
work=$(mktemp -d)
vorn_port=19480
nginx_port=19481
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${VORN_BUILD_DIR:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_BENCH=ON \
    -DVORN_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target vorn_bench_http >/dev/null

"$build/bin/vorn_bench_http" "$vorn_port" "$work/logs" >"$work/size" &
pids+=($!)

mkdir -p "$work/www/api/vorn"
for _ in $(seq 50); do [ -s "$work/size" ] && break; sleep 0.1; done
head -c "$(cat "$work/size")" /dev/zero | tr '\0' 'x' >"$work/www/api/vorn/bench"
cat >"$work/nginx.conf" <<CONF
worker_processes $(nproc);
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log $work/nginx-access.log;
  default_type application/json;
  client_body_temp_path $work/tmp;
  proxy_temp_path $work/tmp;
  fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp;
  scgi_temp_path $work/tmp;
  server { listen 127.0.0.1:$nginx_port; root $work/www; keepalive_requests 1000000; }
}
CONF
nginx -c "$work/nginx.conf" -p "$work" &
pids+=($!)
sleep 0.5

measure() {  # name url
  local out
  out=$(wrk -t2 -c32 -d"${seconds}s" --latency "$2")
  local rps p99
  rps=$(awk '/^Requests\/sec/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  printf '%-8s %12s req/s   p99 %s\n' "$1" "$rps" "$p99"
}
echo "wrk -t2 -c32 -d${seconds}s, body $(cat "$work/size") bytes, $(nproc) cores, nginx with $(nproc) workers"
measure vorn "http://127.0.0.1:$vorn_port/api/vorn/bench"
measure nginx "http://127.0.0.1:$nginx_port/api/vorn/bench"
