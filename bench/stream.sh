#!/usr/bin/env bash
# Long list answers over HTTP on a private Firebird of their own (started here, stopped on exit):
# for each row count, the answer's size, its time beside the bare client-API fetch of the same
# statement, and the peak resident growth of the serving process; the list built whole before it is
# sent is measured too, up to WHOLE_MAX rows.
#   bench/stream.sh [REPEAT] [WHOLE_MAX] [ROWS...]   (default 3 100000 10000 100000 1000000)
#   VORN_BENCH_FB_PORT  the private Firebird's port (default 3066)
#   VORN_BUILD_DIR      build folder (default build-bench, a Release build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_BUILD_DIR:-$root/build-bench}
port=${VORN_BENCH_FB_PORT:-3066}
run_dir=$root/.run/bench-firebird-$port

export VORN_TEST_FB_HOST=127.0.0.1
export VORN_TEST_FB_PORT=$port
export VORN_TEST_FB_PASSWORD=vorn-bench-$RANDOM$RANDOM
export VORN_TEST_FB_DATA=$run_dir/data

cleanup() { "$root/scripts/firebird-server.sh" stop "$run_dir" || true; }
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${VORN_BUILD_DIR:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_BENCH=ON \
    -DVORN_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target vorn_bench_stream >/dev/null

rm -rf "$VORN_TEST_FB_DATA"
"$root/scripts/firebird-server.sh" start "$run_dir" "$port" "$VORN_TEST_FB_PASSWORD"
echo "$(nproc) cores, Firebird 3 on loopback; load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bin/vorn_bench_stream" "${1:-3}" "${2:-100000}" "${@:3}"
