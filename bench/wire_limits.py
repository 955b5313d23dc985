#!/usr/bin/env python3
"""Client side of bench/wire-limits.sh: sends requests whose framing a careful HTTP/1.1 server
refuses to the service at PORT (process PID) and reports, per case, the answers that came back on
the connection, how the connection ended, the service's resident memory before the case and its
peak resident memory (VmHWM, reset before each case) during it.

Cases:
  trailer-64MB, trailer-200MB  GET /api/vorn/ping with a chunked body whose trailer section holds
                               that many bytes (fields of 1 KiB each)
  extension-64MB               GET /api/vorn/ping with one chunk whose chunk extension is 64 MB long
  te-gzip, te-chunked-gzip, te-identity
                               GET /api/vorn/ping with that Transfer-Encoding and, as its "body",
                               a second request; a server that takes the body for empty answers
                               that second request too (smuggled)
  body-first-5MB               Python's http.client POSTs 5 MB to a write route, sending the whole
                               body before it reads: does it get the 413?
  expect-100                   POST with "Expect: 100-continue": what comes back before the body
  head-then-get                HEAD /api/vorn/ping with a GET behind it: the bytes between the heads
  options-204                  a preflight's 204: its Content-Length
  no-host, two-hosts           an HTTP/1.1 request without Host, or with two
  trailer-field-4MB            a trailer of one 4 MB field (last: it can end the service)

Usage: wire_limits.py PORT PID YEAR [CASE...]   (default: every case, in the order above)
"""
import http.client
import socket
import sys
import threading

PORT, PID, YEAR = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
MIB = 1024 * 1024


def status_kib(key):
    with open(f"/proc/{PID}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def reset_peak():
    """Sets VmHWM back to the current resident size (Linux 4.0 and later)."""
    with open(f"/proc/{PID}/clear_refs", "w") as f:
        f.write("5")


def answers(data):
    """The statuses of the whole answers in DATA (bodies by Content-Length or chunked)."""
    statuses = []
    while True:
        end = data.find(b"\r\n\r\n")
        if end < 0:
            return statuses
        head = data[:end].decode("latin-1").split("\r\n")
        status = int(head[0].split()[1])
        fields = {}
        for line in head[1:]:
            name, _, value = line.partition(":")
            fields[name.strip().lower()] = value.strip()
        rest = data[end + 4 :]
        if status >= 200 and fields.get("transfer-encoding") == "chunked":
            last = rest.find(b"0\r\n\r\n")
            if last < 0:
                return statuses
            rest = rest[last + 5 :]
        elif status >= 200:
            length = int(fields.get("content-length", "0"))
            if len(rest) < length:
                return statuses
            rest = rest[length:]
        statuses.append(status)
        data = rest


def exchange(pieces):
    """Sends PIECES on a new connection while reading; returns (statuses, how it ended, bytes
    sent). Reading stops at the service's close, or 3 s after the last byte went with no more
    answers."""
    s = socket.create_connection(("127.0.0.1", PORT))
    sent = [0]
    done = threading.Event()

    def send():
        try:
            for piece in pieces():
                s.sendall(piece)
                sent[0] += len(piece)
        except OSError:
            pass
        done.set()

    sender = threading.Thread(target=send)
    sender.start()
    data, ending = b"", "open"
    s.settimeout(1)
    idle = 0
    while True:
        try:
            chunk = s.recv(65536)
        except socket.timeout:
            idle = idle + 1 if done.is_set() else 0
            if idle >= 3:
                break
            continue
        except ConnectionResetError:
            ending = "reset"
            break
        if not chunk:
            ending = "closed"
            break
        data += chunk
        idle = 0
    s.close()
    sender.join()
    return answers(data), ending, sent[0]


def chunked(opening, filler, closing, total):
    """GET /api/vorn/ping with a chunked body: OPENING, TOTAL bytes of FILLER (1 MiB pieces), CLOSING."""

    def pieces():
        yield b"GET /api/vorn/ping HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
        yield opening
        for _ in range(total // MIB):
            yield filler
        yield closing

    return pieces


def trailer(total):
    field = b"X-Trailer: " + b"t" * (1024 - 13) + b"\r\n"
    return chunked(b"1\r\nx\r\n0\r\n", field * 1024, b"\r\n", total)


def trailer_field(total):
    return chunked(b"1\r\nx\r\n0\r\nX-Trailer: ", b"t" * MIB, b"\r\n\r\n", total)


def extension(total):
    return chunked(b"1;ext=", b"e" * MIB, b"\r\nx\r\n0\r\n\r\n", total)


def smuggled(coding):
    def pieces():
        yield (
            f"GET /api/vorn/ping HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: {coding}\r\n\r\n"
            "GET /api/vorn/smuggled HTTP/1.1\r\nHost: x\r\n\r\n"
        ).encode()

    return pieces


def body_first(size):
    """What Python's http.client makes of a 413 when it sends the whole body before reading."""
    connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=30)
    try:
        connection.request(
            "POST",
            f"/api/vorn/funcionarios/autorizados?exercicio={YEAR}",
            body=b"x" * size,
            headers={"Content-Type": "application/json", "Authorization": "Bearer bench"},
        )
        answer = connection.getresponse()
        return f"answer {answer.status} {answer.read().decode(errors='replace')}"
    except OSError as e:
        return f"no answer: {type(e).__name__}: {e}"
    finally:
        connection.close()


def expect_continue():
    """The first bytes the service sends to a POST that waits for 100 Continue (2 s at most)."""
    s = socket.create_connection(("127.0.0.1", PORT))
    s.sendall(
        b"POST /api/vorn/funcionarios/autorizados HTTP/1.1\r\nHost: x\r\n"
        b"Content-Type: application/json\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n"
    )
    s.settimeout(2)
    try:
        first = s.recv(4096).split(b"\r\n")[0].decode()
    except socket.timeout:
        first = "nothing within 2 s"
    s.close()
    return first


def until_closed(request):
    """Every byte the service sends to REQUEST (sent whole at once) until it closes (5 s at most)."""
    s = socket.create_connection(("127.0.0.1", PORT))
    s.sendall(request)
    s.settimeout(5)
    data = b""
    try:
        while chunk := s.recv(65536):
            data += chunk
    except OSError:
        pass
    s.close()
    return data


def head_then_get():
    """HEAD /api/vorn/ping and a GET behind it on one connection: what lies between the heads."""
    data = until_closed(
        b"HEAD /api/vorn/ping HTTP/1.1\r\nHost: x\r\n\r\n"
        b"GET /api/vorn/ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
    )
    first = data.split(b"\r\n")[0].decode()
    end = data.find(b"\r\n\r\n") + 4
    between = data[end : data.find(b"HTTP/1.1 ", end)] if b"HTTP/1.1 " in data[end:] else data[end:]
    return f"{first}; {len(between)} bytes after its head before the next answer: {between[:40]!r}"


def length_of_204():
    data = until_closed(b"OPTIONS /api/vorn/ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    head = data.split(b"\r\n\r\n")[0].decode()
    lengths = [line for line in head.split("\r\n") if line.lower().startswith("content-length")]
    return f"{head.splitlines()[0]}; {lengths[0] if lengths else 'no Content-Length'}"


def run(name, case):
    reset_peak()
    before = status_kib("VmRSS")
    outcome = case()
    peak = status_kib("VmHWM")
    print(f"{name:<18} {outcome}; RSS {before / 1024:.0f} MiB before, peak {peak / 1024:.0f} MiB")


def framed(pieces):
    def case():
        statuses, ending, sent = exchange(pieces)
        shown = " ".join(map(str, statuses)) or "none"
        return f"answers: {shown}; connection {ending}; client sent {sent / MIB:.1f} MiB"

    return case


CASES = {
    "trailer-64MB": framed(trailer(64 * MIB)),
    "trailer-200MB": framed(trailer(200 * MIB)),
    "extension-64MB": framed(extension(64 * MIB)),
    "te-gzip": framed(smuggled("gzip")),
    "te-chunked-gzip": framed(smuggled("chunked, gzip")),
    "te-identity": framed(smuggled("identity")),
    "body-first-5MB": lambda: body_first(5 * 1000 * 1000),
    "expect-100": lambda: "first line: " + expect_continue(),
    "head-then-get": head_then_get,
    "options-204": length_of_204,
    "no-host": lambda: until_closed(b"GET /api/vorn/ping HTTP/1.1\r\n\r\n").split(b"\r\n")[0].decode(),
    "two-hosts": lambda: until_closed(
        b"GET /api/vorn/ping HTTP/1.1\r\nHost: x\r\nHost: y\r\nConnection: close\r\n\r\n"
    ).split(b"\r\n")[0].decode(),
    "trailer-field-4MB": framed(trailer_field(4 * MIB)),
}
for name in sys.argv[4:] or CASES:
    run(name, CASES[name])
