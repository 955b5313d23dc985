#!/usr/bin/env bash
# Peak memory of the service while the authentication service answers a token confirmation with a
# huge body on 401 (thrown away anyway): the stand-in is replaced by one that sends MiB mebibytes,
# with a Content-Length or chunked, and the service's peak resident size (VmHWM) is read before and
# after one request of each framing.
#   bench/outbound-answer.sh [MiB]   (default 256; ports: VORN_BENCH_PORT, VORN_BENCH_FB_PORT)
set -euo pipefail
source "$(dirname "$0")/service-bed.sh"
mib=${1:-256}

bed_start
# The demo's authentication stand-in gives way to the huge one, on its port.
vorn_stop "${bed_pids[0]}" || true
python3 - "$bed_auth_port" "$mib" >"$bed_work/huge-auth.out" 2>&1 <<'PY' &
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PIECE = b"x" * 65536
TOTAL = int(sys.argv[2]) << 20


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        chunked = self.headers.get("Authorization", "").endswith("chunked")
        self.send_response(401)
        self.send_header("Content-Type", "text/plain")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(TOTAL))
        self.end_headers()
        try:
            for _ in range(TOTAL // len(PIECE)):
                if chunked:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(PIECE), PIECE))
                else:
                    self.wfile.write(PIECE)
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client stopped reading

    def log_message(self, *args):
        pass


ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
PY
bed_pids+=($!)
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$bed_auth_port") 2>/dev/null && break; sleep 0.1; done

echo "authentication service answers 401 with $mib MiB"
echo "service peak resident size before: $(status_kib VmHWM) KiB"
for framing in length chunked; do
  answer=$(curl -s -m 120 -w ' %{http_code} %{time_total}s' -H "Authorization: Bearer a.b.$framing" \
    "$bed_url/funcionarios/autorizados?exercicio=$bed_year")
  echo "$framing-framed: answer $answer; peak resident size now $(status_kib VmHWM) KiB"
done
echo "service log:"
grep -h "Token confirmation" "$bed_work"/bin/logs/* 2>/dev/null | sed 's/^/    /' || true
grep "Token confirmation" "$bed_work/server.out" | sed 's/^/    /' || true
