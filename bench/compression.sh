#!/usr/bin/env bash
# Compressed answers on the longest list: the driver's fuel refill list given 100,000 more items and
# asked whole, by turns without and with "Accept-Encoding: gzip", from one service on a private
# Firebird: bytes on the wire and the service's CPU a request (utime+stime from /proc/<pid>/stat
# around each request), and the growth of its peak resident memory. Then the identity answer
# compressed by zlib at each level the way the service compresses a streamed body (64 KiB pieces,
# a sync flush after each), in python3's zlib, the same Debian library: its bytes and the CPU of
# the compression alone beside the identity request's, which is how the service's level is chosen.
#   bench/compression.sh [REQUESTS] [LEVEL...]   (default 3 and levels 1 2 3 4 6 9)
#   COMPRESSION_ROWS    items added to the list (default 100000)
#   VORN_BENCH_PORT, VORN_BENCH_FB_PORT, VORN_BUILD_DIR as for service-bed.sh
set -euo pipefail
source "$(dirname "$0")/service-bed.sh"
requests=${1:-3}
levels=("${@:2}")
[ ${#levels[@]} -gt 0 ] || levels=(1 2 3 4 6 9)
auth="Authorization: Bearer compression"

bed_start
bed_add_refill_items "${COMPRESSION_ROWS:-100000}"
url=$bed_url$bed_big_path
echo "$(nproc) cores; load average at start $(cut -d' ' -f1-3 /proc/loadavg)"
# A short answer of the same route first opens the year's database and prepares the statement.
curl -s -o /dev/null -H "$auth" "$bed_url/abastecimentos/987.654.321-00?exercicio=$bed_year&limit=1"
hwm0=$(status_kib VmHWM)

identity_ticks=0 gzip_ticks=0
for ((i = 0; i < requests; i++)); do
  s0=$(cpu_ticks "$bed_server_pid")
  identity_bytes=$(curl -s -o "$bed_work/identity" -w '%{size_download}' -H "$auth" "$url")
  s1=$(cpu_ticks "$bed_server_pid")
  gzip_bytes=$(curl -s -o "$bed_work/gzip" -w '%{size_download}' -H "$auth" \
    -H 'Accept-Encoding: gzip' "$url")
  s2=$(cpu_ticks "$bed_server_pid")
  identity_ticks=$((identity_ticks + s1 - s0)) gzip_ticks=$((gzip_ticks + s2 - s1))
done
hwm1=$(status_kib VmHWM)
gzip -dc "$bed_work/gzip" | cmp -s - "$bed_work/identity" ||
  { echo "the gzip answer does not decode to the identity answer" >&2; exit 1; }
identity_ms=$(per_request_ms "$identity_ticks" "$requests")
gzip_ms=$(per_request_ms "$gzip_ticks" "$requests")

echo
echo "list: $bed_big_path, $requests requests each way, by turns"
printf '%-10s %12s %8s %14s %8s\n' answer bytes ratio "svc CPU ms/req" "CPU"
printf '%-10s %12s %8s %14s %8s\n' identity "$identity_bytes" 1.0 "$identity_ms" "100%"
awk -v i="$identity_bytes" -v g="$gzip_bytes" -v im="$identity_ms" -v gm="$gzip_ms" 'BEGIN {
  printf "%-10s %12s %8.1f %14s %7.0f%%\n", "gzip", g, i / g, gm, gm * 100 / im }'
echo "VmHWM $hwm0 -> $hwm1 KiB over all of them (+$((hwm1 - hwm0)) KiB)"

echo
echo "zlib by level on the identity answer, 64 KiB pieces, sync flush after each (best of 3):"
python3 - "$bed_work/identity" "$identity_ms" "${levels[@]}" <<'PY'
import sys, time, zlib
data = memoryview(open(sys.argv[1], "rb").read())
identity_ms = float(sys.argv[2])
piece = 64 * 1024
print(f"{'level':>5} {'bytes':>12} {'ratio':>7} {'CPU ms':>8} {'of identity request':>20}")
for level in map(int, sys.argv[3:]):
    best = None
    for _ in range(3):
        start = time.process_time()
        encoder = zlib.compressobj(level, zlib.DEFLATED, 31)
        size = 0
        for at in range(0, len(data), piece):
            size += len(encoder.compress(data[at:at + piece]))
            size += len(encoder.flush(zlib.Z_SYNC_FLUSH))
        size += len(encoder.flush())
        spent = (time.process_time() - start) * 1000
        best = spent if best is None else min(best, spent)
    print(f"{level:>5} {size:>12} {len(data) / size:>7.1f} {best:>8.0f} {best * 100 / identity_ms:>19.0f}%")
PY
echo "load average at end $(cut -d' ' -f1-3 /proc/loadavg)"
kill -0 "$bed_server_pid" 2>/dev/null || { echo "the service is gone; see $bed_work/server.out"; exit 1; }
