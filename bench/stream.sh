#!/usr/bin/env bash
# Long list answers over HTTP on a private Firebird of their own (started here, stopped on exit):
# for each row count, the answer's size, its time beside the bare client-API fetch of the same
# statement, and the peak resident growth of the serving process; the list built whole before it is
# sent is measured too, up to WHOLE_MAX rows.
#   bench/stream.sh [REPEAT] [WHOLE_MAX] [ROWS...]   (default 3 100000 10000 100000 1000000)
#   VORN_BENCH_FB_PORT  the private Firebird's port (default 3066)
#   VORN_BUILD_DIR      build folder (default build-bench, a Release build)
set -euo pipefail
source "$(dirname "$0")/private-firebird.sh"
build=${VORN_BUILD_DIR:-$root/build-bench}

if [ -z "${VORN_BUILD_DIR:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_BENCH=ON \
    -DVORN_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target vorn_bench_stream >/dev/null

bench_firebird_start
echo "$(nproc) cores, Firebird 3 on loopback; load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bin/vorn_bench_stream" "${1:-3}" "${2:-100000}" "${@:3}"
