#!/usr/bin/env bash
# The database benchmarks on a private Firebird of their own (started here, stopped on exit):
# a large list through the data layer and the JSON writer beside the bare client API, then the
# commitment list over HTTP beside the bare fetch of its statement.
#   bench/db.sh [ROWS] [COMMITMENTS]   (default 100000 5000)
set -euo pipefail
source "$(dirname "$0")/private-firebird.sh"
build=$root/build-bench

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_BENCH=ON \
  -DVORN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target vorn_bench_fetch vorn_bench_empenhos >/dev/null

bench_firebird_start
echo "$(nproc) cores, Firebird 3 on loopback"
"$build/bin/vorn_bench_fetch" "${1:-100000}"
"$build/bin/vorn_bench_empenhos" "${2:-5000}"
