#!/usr/bin/env bash
# Conditional GETs on a real route: the driver's fuel refill page (a list sent whole), asked as a
# mobile client polling it does, once plain and once revalidating with the ETag it was given
# (If-None-Match), both without and with "Accept-Encoding: gzip", from one service on a private
# Firebird. Reports the bytes a request costs on the wire (head and body, as curl counts them) and
# the service's CPU a request (utime+stime from /proc/<pid>/stat over REQUESTS keep-alive requests
# of each kind, by turns over ROUNDS rounds). Then the cost of the tag alone: zlib's crc32 and
# adler32 over the identity body, in python3's zlib, the same Debian library the service uses.
#   bench/conditional.sh [REQUESTS] [ROUNDS]   (default 500 3)
#   CONDITIONAL_ROWS    items added to the driver's list (default 200: a full page)
#   VORN_BENCH_PORT, VORN_BENCH_FB_PORT, VORN_BUILD_DIR as for service-bed.sh
set -euo pipefail
source "$(dirname "$0")/service-bed.sh"
requests=${1:-500}
rounds=${2:-3}
auth="Authorization: Bearer conditional"

bed_start
bed_add_refill_items "${CONDITIONAL_ROWS:-200}"
url="$bed_url/abastecimentos/987.654.321-00?exercicio=$bed_year"
echo "$(nproc) cores; load average at start $(cut -d' ' -f1-3 /proc/loadavg)"

# The tag of each variant, from a first plain request (which also opens the year's database).
tag_of() {  # extra curl arguments
  curl -s -o "$bed_work/body" -D - -H "$auth" "$@" "$url" |
    awk -F': ' 'tolower($1) == "etag" {sub(/\r$/, "", $2); print $2}'
}
identity_tag=$(tag_of)
cp "$bed_work/body" "$bed_work/identity"
gzip_tag=$(tag_of -H 'Accept-Encoding: gzip')
[ -n "$identity_tag" ] && [ -n "$gzip_tag" ] ||
  { echo "the route's answer carries no ETag (a streamed list?)" >&2; exit 1; }

# A curl config asking the page REQUESTS times on one connection, with the given headers.
write_config() {  # file header...
  local file=$1 i header
  shift
  : >"$file"
  for header in "$auth" "$@"; do printf 'header = "%s"\n' "${header//\"/\\\"}" >>"$file"; done
  for ((i = 0; i < requests; i++)); do printf 'url = "%s"\noutput = "/dev/null"\n' "$url" >>"$file"; done
}
kinds=(identity-200 identity-304 gzip-200 gzip-304)
write_config "$bed_work/identity-200"
write_config "$bed_work/identity-304" "If-None-Match: $identity_tag"
write_config "$bed_work/gzip-200" "Accept-Encoding: gzip"
write_config "$bed_work/gzip-304" "Accept-Encoding: gzip" "If-None-Match: $gzip_tag"

declare -A ticks bytes statuses
for kind in "${kinds[@]}"; do ticks[$kind]=0; done
for ((r = 0; r < rounds; r++)); do
  for kind in "${kinds[@]}"; do
    s0=$(cpu_ticks "$bed_server_pid")
    curl -s -K "$bed_work/$kind" -w '%{http_code} %{size_header} %{size_download}\n' \
      >"$bed_work/$kind.out"
    s1=$(cpu_ticks "$bed_server_pid")
    ticks[$kind]=$((ticks[$kind] + s1 - s0))
    bytes[$kind]=$(awk '{s += $2 + $3} END {printf "%.0f", s / NR}' "$bed_work/$kind.out")
    statuses[$kind]=$(awk '{print $1}' "$bed_work/$kind.out" | sort -u | tr '\n' ' ')
  done
done

echo
echo "route: /abastecimentos/987.654.321-00 (one page, $(wc -c <"$bed_work/identity") bytes of JSON)"
echo "$requests keep-alive requests of each kind a round, $rounds rounds by turns"
printf '%-14s %8s %12s %14s\n' request status "bytes/req" "svc CPU ms/req"
for kind in "${kinds[@]}"; do
  printf '%-14s %8s %12s %14s\n' "$kind" "${statuses[$kind]% }" "${bytes[$kind]}" \
    "$(per_request_ms "${ticks[$kind]}" $((requests * rounds)))"
done

echo
python3 - "$bed_work/identity" <<'PY'
import sys, time, zlib
data = open(sys.argv[1], "rb").read()
runs = 2000
start = time.process_time()
for _ in range(runs):
    zlib.crc32(data)
    zlib.adler32(data)
spent = (time.process_time() - start) / runs
print(f"tag of the {len(data)}-byte body (crc32 + adler32): {spent * 1e6:.1f} us, "
      f"{len(data) / spent / 1e9:.2f} GB/s")
PY
echo "load average at end $(cut -d' ' -f1-3 /proc/loadavg)"
kill -0 "$bed_server_pid" 2>/dev/null || { echo "the service is gone; see $bed_work/server.out"; exit 1; }
