#!/usr/bin/env bash
# Requests with oversized trailers and chunk extensions, Transfer-Encodings that hide a second
# request, a client that sends a whole refused body before reading, an Expect: 100-continue, HEAD,
# a 204 and requests without Host or with two,
# sent to vorn-server on its private bed (bench/service-bed.sh). Prints per case what came back,
# how the connection ended and the service's resident memory before the case and at its peak
# during it (bench/wire_limits.py, which names the cases).
#   bench/wire-limits.sh [CASE...]   (default: all; ports: VORN_BENCH_PORT, VORN_BENCH_FB_PORT;
#                                     build folder: VORN_BUILD_DIR)
set -euo pipefail
source "$(dirname "$0")/service-bed.sh"

bed_start
python3 "$bed_root/bench/wire_limits.py" "$bed_port" "$bed_server_pid" "$bed_year" "$@"
curl -s -o /dev/null -w 'ping afterwards: %{http_code}\n' "$bed_url/ping"
