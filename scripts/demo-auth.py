#!/usr/bin/env python3
"""A stand-in authentication service for the demo: confirms every non-empty bearer token.

GET <base>/api/auth/authorize answers 204 when the Authorization header carries a token after the
word "bearer", 401 otherwise. Usage: demo-auth.py PORT
"""
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        token = self.headers.get("Authorization", "")[6:].strip()
        if self.path.split("?")[0].endswith("/authorize") and token:
            self.send_response(204)
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            body = b'{"error": "token refused"}'
            self.send_response(401)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
