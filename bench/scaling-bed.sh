# Sourced by bench/scaling.sh and bench/scaling-profile.sh: the service bed of service-bed.sh with
# the authentication stand-in replaced by nginx answering 204 from as many worker processes as the
# machine has cores (so it is never the ceiling), the service restarted under taskset on the
# cores asked, and one measured wrk point with the service's CPU per request from /proc.
# Ports: the service on VORN_BENCH_PORT (default: the first free one from 19560), nginx on the
# two ports after the python stand-in's; Firebird on VORN_BENCH_FB_PORT (default: free from 3166).
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
export VORN_BENCH_PORT=${VORN_BENCH_PORT:-$(vorn_free_port 19560)}
export VORN_BENCH_FB_PORT=${VORN_BENCH_FB_PORT:-$(vorn_free_port 3166)}
source "$(dirname "${BASH_SOURCE[0]}")/service-bed.sh"

sb_cores=$(nproc)
sb_hz=$(getconf CLK_TCK)
sb_auth_port=$((bed_port + 2))  # nginx: return 204
sb_ping_port=$((bed_port + 3))  # nginx: the bytes of the service's ping
sb_auth="Authorization: Bearer scaling"
sb_year="?exercicio=$bed_year"
sb_nginx_pid=""
sb_fb_pid=""

# CPU list of the first N cores ("all" or N >= the machine's cores: every core).
sb_cpus() { local n=$1; [ "$n" = all ] || [ "$n" -ge "$sb_cores" ] && n=$sb_cores; echo "0-$((n - 1))"; }
# The cores the service does not get (all of them when it gets all).
sb_other_cpus() {
  local n=$1; [ "$n" = all ] || [ "$n" -ge "$sb_cores" ] && { echo "0-$((sb_cores - 1))"; return; }
  echo "$n-$((sb_cores - 1))"
}

# Pins a process and all its threads, and those of its children, to CPUS.
sb_pin() {  # pid cpus
  local p
  for p in "$1" $(pgrep -P "$1" || true); do taskset -a -p -c "$2" "$p" >/dev/null; done
}

# utime+stime ticks of Firebird and what it started.
sb_fb_ticks() {
  local sum=0 pid
  for pid in "$sb_fb_pid" $(pgrep -P "$sb_fb_pid" || true); do sum=$((sum + $(cpu_ticks "$pid"))); done
  echo "$sum"
}

# nginx in the bed's folder, no root-owned paths: 204 on one port; on the other, the bytes of the
# service's ping answer, body and headers (its own Date, Server and a request id of the same length).
sb_nginx_start() {
  local dir=$bed_work/nginx body headers
  mkdir -p "$dir/tmp"
  curl -s -D "$dir/ping.headers" -o "$dir/ping.body" "$bed_url/ping"
  grep -q '[$]' "$dir/ping.body" && { echo "the ping's body holds a \$: nginx cannot return it" >&2; exit 1; }
  body=$(sed "s/[\\']/\\&/g" "$dir/ping.body")
  # Header values go in single quotes (\047), a quote or backslash in them escaped.
  headers=$(tr -d '\r' <"$dir/ping.headers" | awk -F': ' 'NR > 1 && NF > 1 {
    name = tolower($1); value = substr($0, length($1) + 3); gsub(/[\\\047]/, "\\\\&", value)
    if (name == "content-type") printf "default_type \047%s\047; ", value
    else if (name == "x-request-id") printf "add_header %s $request_id; ", $1
    else if (name !~ /^(date|server|content-length|connection|keep-alive)$/)
      printf "add_header %s \047%s\047; ", $1, value
  }')
  cat >"$dir/nginx.conf" <<CONF
worker_processes $sb_cores;
daemon off;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 8192; }
http {
  access_log off;
  client_body_temp_path $dir/tmp;
  proxy_temp_path $dir/tmp;
  fastcgi_temp_path $dir/tmp;
  uwsgi_temp_path $dir/tmp;
  scgi_temp_path $dir/tmp;
  keepalive_requests 100000000;
  server { listen 127.0.0.1:$sb_auth_port; location / { return 204; } }
  server {
    listen 127.0.0.1:$sb_ping_port;
    location = /api/vorn/ping { $headers return 200 '$body'; }
  }
}
CONF
  nginx -c "$dir/nginx.conf" -p "$dir" &
  sb_nginx_pid=$!
  bed_pids+=("$sb_nginx_pid")
  vorn_wait_for "http://127.0.0.1:$sb_auth_port/api/auth/authorize" 204
  vorn_wait_for "http://127.0.0.1:$sb_ping_port/api/vorn/ping" 200
  cmp -s "$dir/ping.body" <(curl -s "http://127.0.0.1:$sb_ping_port/api/vorn/ping") ||
    { echo "nginx does not serve the ping's bytes" >&2; exit 1; }
}

# The bed with nginx as the authentication service; the python stand-in is stopped, so every
# answer 200 of an authenticated route below went through nginx.
sb_start() {
  bed_start
  sb_fb_pid=$(cat "$bed_fb_dir/firebird.pid")
  sb_nginx_start
  vorn_stop "${bed_pids[0]}" || true  # the python stand-in
  sed -i "s#127.0.0.1:$bed_auth_port/#127.0.0.1:$sb_auth_port/#g" "$bed_work/files/setup.json"
}

# (Re)starts the service on the first N cores; nginx and Firebird go to the other cores.
sb_service_on() {  # cores
  local cpus others
  cpus=$(sb_cpus "$1") others=$(sb_other_cpus "$1")
  vorn_stop "$bed_server_pid" || true
  taskset -c "$cpus" "$bed_work/bin/vorn-server" --listen "127.0.0.1:$bed_port" \
    --setup "$bed_work/files/setup.json" >>"$bed_work/server.out" 2>&1 &
  bed_server_pid=$!
  bed_pids+=("$bed_server_pid")
  vorn_wait_for "$bed_url/ping" 200
  sb_pin "$sb_nginx_pid" "$others"
  sb_pin "$sb_fb_pid" "$others"
  sb_wrk_cpus=$others
  local path status
  for path in "/web/params$sb_year" "/empenhos/${SCALING_DETAIL_ID:-5}$sb_year"; do
    status=$(curl -s -o /dev/null -w '%{http_code}' -H "$sb_auth" "$bed_url$path")
    [ "$status" = 200 ] || { echo "GET $path answered $status; see $bed_work/server.out" >&2; exit 1; }
  done
}

# wrk on URL with C connections for S seconds (after W seconds untimed), pinned beside the service.
# Sets sb_rps sb_p50 sb_p99 sb_requests sb_bad, and sb_ms / sb_busy / sb_fb_ms (service CPU ms per
# request, service cores busy, Firebird CPU ms per request) when PID (the measured process) is given.
sb_point() {  # url connections seconds warmup [pid]
  local url=$1 c=$2 s=$3 w=$4 pid=${5:-} t out p0=0 p1=0 f0 f1 t0 t1
  t=${SCALING_WRK_THREADS:-4}
  [ "$c" -lt "$t" ] && t=$c
  [ "$w" = 0 ] || taskset -c "$sb_wrk_cpus" wrk -t"$t" -c"$c" -d"${w}s" -H "$sb_auth" "$url" >/dev/null
  [ -n "$pid" ] && p0=$(cpu_ticks "$pid")
  f0=$(sb_fb_ticks) t0=$(date +%s.%N)
  out=$(taskset -c "$sb_wrk_cpus" wrk -t"$t" -c"$c" -d"${s}s" --timeout 10s --latency -H "$sb_auth" "$url")
  t1=$(date +%s.%N) f1=$(sb_fb_ticks)
  [ -n "$pid" ] && p1=$(cpu_ticks "$pid")
  sb_requests=$(awk '/ requests in / {print $1}' <<<"$out")
  sb_rps=$(awk '/^Requests\/sec/ {printf "%.0f", $2}' <<<"$out")
  sb_p50=$(awk '$1 == "50%" {print $2}' <<<"$out")
  sb_p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  sb_bad=$(awk '/Non-2xx/ {n += $NF} /Socket errors/ {e = $0} END {print (n ? "non-2xx " n " " : "") e}' <<<"$out")
  sb_ms=$(per_request_ms $((p1 - p0)) "$sb_requests")
  sb_fb_ms=$(per_request_ms $((f1 - f0)) "$sb_requests")
  sb_busy=$(awk -v t=$((p1 - p0)) -v hz="$sb_hz" -v a="$t0" -v b="$t1" 'BEGIN {printf "%.1f", t / hz / (b - a)}')
}
