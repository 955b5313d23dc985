#!/usr/bin/env bash
# Database outage under load: 32 clients on a list, a detail and a write route of the service while
# its private Firebird is stopped and, a few seconds later, started again. Reports hung requests,
# the time from the database's return to the first 200 of a database route, and whether every
# write the clients were told about is in the table exactly as they were told (bench/faults.py).
#   bench/faults.sh [SECONDS]   (default 60; ports: VORN_BENCH_PORT, VORN_BENCH_FB_PORT)
set -euo pipefail
source "$(dirname "$0")/service-bed.sh"
seconds=${1:-60}

bed_start
export FAULTS_STOP="'$bed_root/scripts/firebird-server.sh' stop '$bed_fb_dir'"
export FAULTS_START="'$bed_root/scripts/firebird-server.sh' start '$bed_fb_dir' $bed_fb_port '$bed_password'"
export FAULTS_ISQL="isql-fb -q -user SYSDBA -password '$bed_password' '127.0.0.1/$bed_fb_port:$bed_work/data/ARQ$bed_year/VORN$bed_year.FDB'"
status=0
python3 "$bed_root/bench/faults.py" "$bed_url" "$bed_year" "$seconds" || status=$?
kill -0 "$bed_server_pid" 2>/dev/null || { echo "the service is gone; see $bed_work/server.out"; status=1; }
exit $status
