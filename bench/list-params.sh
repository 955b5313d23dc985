#!/usr/bin/env bash
# The cost of list requests with many entries, on a private Firebird of its own (started here,
# stopped on exit).
#   bench/list-params.sh [REPEAT] [N...]   (default 3, then 1000 4000 8000)
set -euo pipefail
source "$(dirname "$0")/private-firebird.sh"
build=$root/build-bench

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_BENCH=ON \
  -DVORN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target vorn_bench_list_params >/dev/null

bench_firebird_start
"$build/bin/vorn_bench_list_params" "$@"
