#!/usr/bin/env bash
# A clean stop after the database server restarted under the running service: 4 requests, the
# private Firebird stopped and started again, 6 requests (the pools replace the attachments the
# restart broke), then SIGTERM. Reports the answers, the service's exit status and what the
# service wrote into the machine's Firebird log (the client library writes there, as the server
# does), told apart from the lines of the machine's other Firebird processes by tracing the
# service's writes to that file (strace).
#   bench/stop-after-restart.sh   (ports: VORN_BENCH_PORT, VORN_BENCH_FB_PORT; the log:
#                                  VORN_FIREBIRD_LOG, default /var/log/firebird/firebird3.0.log)
# Exit status 0 when the service stopped with status 0 and wrote no line naming
# pthread_mutex_lock into the log. The alarm does not come at every stop: run it a few times.
set -euo pipefail
source "$(dirname "$0")/service-bed.sh"
fb_log=${VORN_FIREBIRD_LOG:-/var/log/firebird/firebird3.0.log}
vorn_install_packages strace

requests() {  # N
  local i codes=""
  for i in $(seq "$1"); do
    codes+="$(curl -s -o /dev/null -w '%{http_code}' -H 'Authorization: Bearer bench' \
      "$bed_url/funcionarios/autorizados?exercicio=$bed_year") "
  done
  echo "$codes"
}

bed_start
writes=$bed_work/log-writes
strace -f -qq -p "$bed_server_pid" -P "$fb_log" -e trace=write -e signal=none -s 300 -o "$writes" &
tracer=$!
sleep 0.5  # the tracer attaches to every thread

before=$(requests 4)
bed_firebird_stop
bed_firebird_start
after=$(requests 6)
served=$(wc -l <"$writes")
status=0
vorn_stop "$bed_server_pid" || status=$?
wait "$tracer" 2>/dev/null || true

# One line per write: the text the library wrote, its line ends shown as spaces.
written() { grep -o 'write([0-9]*, ".*", [0-9]*)' | sed 's/^write([0-9]*, "//; s/", [0-9]*)$//; s/\\[nt]/ /g'; }
alarms=$(written <"$writes" | grep -c 'pthread_mutex_lock' || true)
echo "answers before the restart: $before"
echo "answers after the restart:  $after"
echo "exit status: $status"
echo "the service's writes into $fb_log while serving:"
head -n "$served" "$writes" | written | sed 's/^/    /'
echo "... and during the stop:"
tail -n +"$((served + 1))" "$writes" | written | sed 's/^/    /'
echo "writes naming pthread_mutex_lock: $alarms"
[ "$status" = 0 ] && [ "$alarms" = 0 ]
