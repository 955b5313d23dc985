#!/usr/bin/env bash
# The database benchmarks on a private Firebird of their own (started here, stopped on exit):
# a large list through the data layer and the JSON writer beside the bare client API, then the
# commitment list over HTTP beside the bare fetch of its statement.
#   bench/db.sh [ROWS] [COMMITMENTS]   (default 100000 5000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
port=${VORN_BENCH_FB_PORT:-3066}
run_dir=$root/.run/bench-firebird-$port

export VORN_TEST_FB_HOST=127.0.0.1
export VORN_TEST_FB_PORT=$port
export VORN_TEST_FB_PASSWORD=vorn-bench-$RANDOM$RANDOM
export VORN_TEST_FB_DATA=$run_dir/data

cleanup() { "$root/scripts/firebird-server.sh" stop "$run_dir" || true; }
trap cleanup EXIT
trap 'exit 130' INT TERM

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_BENCH=ON \
  -DVORN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target vorn_bench_fetch vorn_bench_empenhos >/dev/null

rm -rf "$VORN_TEST_FB_DATA"
"$root/scripts/firebird-server.sh" start "$run_dir" "$port" "$VORN_TEST_FB_PASSWORD"
echo "$(nproc) cores, Firebird 3 on loopback"
"$build/bin/vorn_bench_fetch" "${1:-100000}"
"$build/bin/vorn_bench_empenhos" "${2:-5000}"
