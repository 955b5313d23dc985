# Sourced by the database benchmarks: a private Firebird of their own on VORN_BENCH_FB_PORT
# (default 3066) with a fresh data folder, stopped on exit, and the VORN_TEST_FB_* variables the
# benchmark programs read. Sets root (the repository) for the caller.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
port=${VORN_BENCH_FB_PORT:-3066}
run_dir=$root/.run/bench-firebird-$port

export VORN_TEST_FB_HOST=127.0.0.1
export VORN_TEST_FB_PORT=$port
export VORN_TEST_FB_PASSWORD=vorn-bench-$RANDOM$RANDOM
export VORN_TEST_FB_DATA=$run_dir/data

cleanup() { "$root/scripts/firebird-server.sh" stop "$run_dir" || true; }
trap cleanup EXIT
trap 'exit 130' INT TERM

bench_firebird_start() {
  rm -rf "$VORN_TEST_FB_DATA"
  "$root/scripts/firebird-server.sh" start "$run_dir" "$port" "$VORN_TEST_FB_PASSWORD"
}
