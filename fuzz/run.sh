#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz/ with clang and runs each for N seconds (default 60),
#   fuzz/run.sh [seconds | --runs N] [target...]
# starting from its seed corpus. An input counts as hanging after a minute: on a machine busy with
# other work, a quick one can stall for seconds. New inputs go to build-fuzz/corpus/<target>/ (the committed
# seeds stay untouched); a crash leaves its input in build-fuzz/artifacts/ and fails the script.
set -euo pipefail

# "--runs N" instead of seconds runs each target to N executions; further arguments name the
# targets to run (default: all).
limit=(-max_total_time="${1:-60}")
what="${1:-60}s"
if [ "${1:-}" = "--runs" ]; then
  limit=(-runs="$2")
  what="$2 executions"
  shift
fi
shift || true
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
targets=(fuzz_query_params fuzz_list_binding fuzz_token fuzz_settings fuzz_insert_body
  fuzz_cpf_forms fuzz_path_params)
[ $# -gt 0 ] && targets=("$@")

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVORN_BUILD_FUZZ=ON \
  -DVORN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}"

mkdir -p "$build/artifacts"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target: $what"
  if ! "$build/bin/$target" "$corpus" "$root/fuzz/corpus/$target" "${limit[@]}" \
      -max_len=4096 -timeout=60 -rss_limit_mb=2048 -reload=0 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" 2>"$build/$target.log"; then
    echo "!! $target failed, see $build/$target.log"
    status=1
  fi
  grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)" "$build/$target.log" || true
done
exit $status
