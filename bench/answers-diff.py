#!/usr/bin/env python3
"""For bench/answers-diff.sh: asks two running services the same requests, one after the other for
each request, over raw sockets (one connection a request, "Connection: close"), and compares the
answers byte for byte: status line, every header in its order and spelling, and the body as it
came over the wire (chunk framing and compression included).

What two correct services may answer differently is named before the comparison, and only that:
  - each service's own bed folder (it has its own databases and logs) is written as @BED@; the ETag
    of a body that names the folder is not compared (its hash covers the folder);
  - an X-Request-Id made by the service (32 hex digits; each request sends its own id, but some
    cases send none or a bad one) and a Date header;
  - the time each service started, in /ping's answer (its ETag is not compared);
  - the times in the access log's lines, and in /metrics the values of series that measure time,
    memory or a background state (durations, process figures, the pool's gauges, the notifier's
    cycles); Content-Length and ETag of those two answers are not compared.

Usage: answers-diff.py OUT_DIR YEAR NAME:PORT:BED:FB_PORT NAME:PORT:BED:FB_PORT
Writes each raw answer to OUT_DIR/<name>/<case>; prints each mismatch and a summary; exits 1 on any.
"""
import json
import os
import re
import socket
import sys
import time

TOKEN = ("Authorization", "Bearer answers-diff")
ORIGIN = "http://localhost:3000"
GENERATED_ID = re.compile(rb"^(X-Request-Id: )[0-9a-f]{32}(?=\r|$)", re.I | re.M)
DATE = re.compile(rb"^(Date: )[^\r]*", re.I | re.M)
STARTED = re.compile(rb'("serverStarted":")[^"]*"')
LOG_TIME = re.compile(rb"\[\d{1,2}/[^/\]\s]+/\d{4} \d\d:\d\d:\d\d(?:\.\d+)?\]")
VOLATILE_SERIES = re.compile(
    rb"^((?:process_\w+|\w+_bucket|\w+_sum|\w+_timestamp_seconds|vorn_db_pool_connections_\w+"
    rb"|vorn_db_pool_borrowers_waiting|vorn_notifier_cycles_total|vorn_notifier_last_cycle_year"
    rb"|vorn_http_requests_in_flight|vorn_http_queue_depth)(?:\{[^}]*\})?) \S+$", re.M)
# The headers not compared on the answers of each kind of masked body.
UNCOMPARED = {"started": {b"etag"}, "log": {b"etag", b"content-length"},
              "metrics": {b"etag", b"content-length"}}


class Case:
    def __init__(self, method, target, headers=(), body=None, kind=None, raw=None, token=True,
                 pause=0.0):
        self.method, self.target, self.body, self.kind, self.raw = method, target, body, kind, raw
        self.headers = list(headers)
        if token:
            self.headers.insert(0, TOKEN)
        self.pause = pause

    def title(self):
        extra = ", ".join(f"{k}: {v}" for k, v in self.headers if (k, v) != TOKEN)
        if self.raw is not None:
            return f"raw {self.raw[:60]!r}{'...' if len(self.raw) > 60 else ''}"
        text = f"{self.method} {self.target}"
        if self.body is not None:
            text += f" body {self.body[:80]!r}"
        if extra:
            text += f" [{extra}]"
        if not any(k == TOKEN[0] for k, _ in self.headers):
            text += " [no token]"
        return text

    def request(self, side, number):
        def fill(text):
            return (text.replace("@BED@", side.bed).replace("@FBPORT@", side.fb_port)
                    .replace("@ACCESSLOG@", side.access_log))
        if self.raw is not None:
            return fill(self.raw).encode("utf-8", "surrogateescape")
        lines = [f"{self.method} {fill(self.target)} HTTP/1.1", "Host: 127.0.0.1",
                 "User-Agent: answers-diff"]
        if not any(k.lower() == "x-request-id" for k, _ in self.headers):
            lines.append(f"X-Request-Id: case-{number}")
        lines += [f"{k}: {fill(v)}" for k, v in self.headers]
        body = fill(self.body).encode() if self.body is not None else b""
        if self.body is not None:
            lines.append(f"Content-Length: {len(body)}")
        lines.append("Connection: close")
        return ("\r\n".join(lines) + "\r\n\r\n").encode() + body


class Side:
    def __init__(self, spec):
        self.name, port, self.bed, self.fb_port = spec.split(":", 3)
        self.port = int(port)
        self.access_log = ""

    def exchange(self, data, timeout=60):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=timeout) as s:
                s.sendall(data)
                chunks = []
                while True:
                    try:
                        piece = s.recv(65536)
                    except ConnectionResetError:
                        chunks.append(b"<connection reset>")
                        break
                    if not piece:
                        break
                    chunks.append(piece)
                return b"".join(chunks)
        except socket.timeout:
            return b"<no answer within %d s>" % timeout
        except OSError as e:
            return f"<{e.__class__.__name__}: {e}>".encode()


def data_routes(year):
    y = f"exercicio={year}"
    lists = [
        f"/api/vorn/empenhos?{y}&fields=E.CODIF,eq,102&sort=E.DATAE,desc",
        f"/api/vorn/contratos?{y}&fields=C.EMPRESA,eq,1&sort=C.VIGENI,desc",
        f"/api/vorn/contratos/itens?{y}&fields=I.CONTRATO,eq,0022026",
        f"/api/vorn/pedidos?{y}&fields=P.CODIF,eq,102",
        f"/api/vorn/funcionarios/autorizados?{y}&fields=A.CODIF,eq,100",
        f"/api/vorn/abastecimentos/987.654.321-00?{y}&offset=50",
    ]
    objects = [
        f"/api/vorn/empenhos/5?{y}",
        f"/api/vorn/empenhos/5/liquidacoes/2/itens?{y}",
        f"/api/vorn/empenhos/5/liquidacoes/2/notas?{y}",
        f"/api/vorn/pedidos/2/itens?{y}",
        f"/api/vorn/fichas/receitas/1?{y}",
        f"/api/vorn/contas/correntes/1?{y}",
        f"/api/vorn/web/params?{y}",
        f"/api/vorn/fornecedores/11144477735/validar?{y}",
        f"/api/vorn/fornecedores/111.444.777-35/empresas?{y}",
        f"/api/vorn/abastecimentos/motorista/98765432100/validar?{y}",
    ]
    return lists, objects


def cases(year):
    y = f"exercicio={year}"
    lists, objects = data_routes(year)
    out = [
        Case("GET", "/api/vorn/ping", kind="started", token=False),
        Case("HEAD", "/api/vorn/ping", kind="started", token=False),
        Case("GET", "/api/vorn/ping", [("If-None-Match", "*")], kind="started", token=False),
        Case("GET", "/api/vorn/ping", [("If-None-Match", "W/\"x\", *")], kind="started", token=False),
    ]
    # Routes without a token, one a line: METHOD TARGET [| Header: value]...
    for line in """
        GET /api/vorn/ready
        GET /api/vorn/openapi.json
        GET /api/vorn/openapi.json | Accept-Encoding: gzip
        HEAD /api/vorn/openapi.json
        GET /api/vorn/docs
        GET /api/vorn/docs/
        GET /api/vorn/docs/index.html
        GET /api/vorn/docs/reference.js
        GET /api/vorn/docs/swagger-ui.css | Accept-Encoding: gzip
        GET /api/vorn/docs/nope.js
        GET /api/vorn/docs/../../../etc/passwd
        GET /api/vorn/docs/%2e%2e/%2e%2e/etc/passwd
        GET /api/vorn/nope
        GET /
    """.strip().splitlines():
        request, *headers = (part.strip() for part in line.split("|"))
        method, target = request.split()
        out.append(Case(method, target, [tuple(h.split(": ", 1)) for h in headers], token=False))
    out += [
        Case("GET", "/api/vorn/nope"),
        Case("POST", "/api/vorn/ping", body="", token=False),
        Case("DELETE", f"/api/vorn/empenhos/5?{y}"),
        Case("GET", f"/api/vorn/empenhos/5?{y}", token=False),
        Case("GET", f"/api/vorn/empenhos/5?{y}", [("Authorization", "Basic YTpi")], token=False),
        Case("GET", f"/api/vorn/empenhos/5?{y}", [("Authorization", "Bearer")], token=False),
        Case("GET", f"/api/vorn/empenhos/5?{y}", [("X-Request-Id", "not valid!")]),
        Case("GET", f"/api/vorn/empenhos/5?{y}",
             [("traceparent", "00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01")]),
        Case("OPTIONS", f"/api/vorn/empenhos?{y}",
             [("Origin", ORIGIN), ("Access-Control-Request-Method", "GET"),
              ("Access-Control-Request-Headers", "authorization")], token=False),
        Case("OPTIONS", f"/api/vorn/empenhos?{y}",
             [("Origin", "http://elsewhere.example"), ("Access-Control-Request-Method", "GET")],
             token=False),
        Case("GET", f"/api/vorn/empenhos/5?{y}", [("Origin", ORIGIN)]),
        Case("GET", f"/api/vorn/empenhos/5?{y}", [("Origin", "http://elsewhere.example")]),
    ]
    # Every data route: as it is, and the ways of asking it that every route shares.
    for target in lists + objects:
        bare = target.replace(f"?{y}&", "?").replace(f"?{y}", "")
        out += [
            Case("GET", target),
            Case("HEAD", target),
            Case("GET", target, [("Accept", "text/csv")]),
            Case("GET", target, [("Accept", "application/xml")]),
            Case("GET", target, [("Accept", "application/json;q=0.5, text/csv")]),
            Case("GET", target, [("Accept-Encoding", "gzip")]),
            Case("GET", target, [("Accept", "text/csv"), ("Accept-Encoding", "gzip")]),
            Case("GET", target, [("If-None-Match", "*")]),
            Case("GET", bare),
            Case("GET", target.replace(f"exercicio={year}", "exercicio=1999")),
            Case("GET", target.replace(f"exercicio={year}", "exercicio=abcd")),
            Case("GET", target.replace(f"exercicio={year}", "exercicio=")),
        ]
    # The list language on the commitments' list.
    base = f"/api/vorn/empenhos?{y}"
    for query in [
        "", "&fields=E.CODIF,eq,102", "&fields=E.CODIF,ne,102", "&fields=E.CODIF,gt,100",
        "&fields=E.CODIF,ge,100;E.CODIF,le,102", "&fields=E.CODIF,gap,100,102",
        "&fields=E.CODIF,ngap,100,101", "&fields=E.CODIF,seq,100,102", "&fields=E.CODIF,nseq,100",
        "&fields=E.CODIF,null", "&fields=E.CODIF,nnull", "&fields=E.HISTE,c,MATERIAL",
        "&fields=E.HISTE,nc,MATERIAL", "&fields=E.HISTE,begin,A", "&fields=E.HISTE,nbegin,A",
        "&fields=E.HISTE,eeq,O", "&fields=E.HISTE,neeq,O", "&fields=E.DATAE,meq,3",
        "&fields=E.DATAE,yeq,2026", "&fields=E.DATAE,eq,2026-03-02", "&fields=E.DATAE,eq,02/03/2026",
        "&fields=E.DATAE,gap,2026-01-01,2026-12-31", "&fields=E.DATAE,eq,notadate",
        "&fields=E.DATAE,meq,13", "&fields=E.CODIF,eq,abc", "&fields=E.CODIF,xx,1",
        "&fields=E.CODIF", "&fields=E.CODIF,eq", "&fields=E.CODIF,gap,1", "&fields=",
        "&fields=;", "&fields=E.NOPE,eq,1", "&fields=1=1,eq,1", "&fields=E.CODIF,eq,1%27%20or%20%271%27=%271",
        "&fields=E.CODIF,eq,102;E.DATAE,meq,3", "&fields=E.CODIF,eq,102&fields=E.CODIF,eq,100",
        "&commands=1,eq,100", "&commands=1,eq,102", "&commands=2", "&commands=1;2,eq",
        "&commands=99", "&commands=abc", "&commands=", "&commands=1,xx,100",
        "&sort=E.DATAE", "&sort=E.DATAE,asc", "&sort=E.DATAE,desc", "&sort=E.DATAE,x,desc",
        "&sort=E.DATAE,sideways", "&sort=E.CODIF,E.DATAE", "&sort=E.CODIF,desc;E.DATAE,asc",
        "&sort=E.NOPE", "&sort=", "&sort=,desc",
        "&fields=E.CODIF,eq,102&sort=E.DATAE,desc&x-generate-filter-description",
        "&fields=E.CODIF,gap,100,102;E.DATAE,meq,3&commands=2&x-generate-filter-description=1",
        "&commands=1,eq,100&x-generate-filter-description",
        "&fields=E.CODIF,eq,102&x-find-data-type", "&fields=E.DATAE,eq,2026-03-02&x-find-data-type",
        "&fields=E.CODIF,eq,102&x-find-data-type&x-generate-filter-description",
        "&limit=1", "&limit=1&offset=1", "&limit=abc", "&offset=abc", "&offset=-1", "&limit=0",
        "&limit=-5", "&ignore-pagination=S", "&ignore-pagination=s", "&ignore-pagination=S&limit=1",
        "&FIELDS=E.CODIF,eq,102", "&fields=e.codif,EQ,102",
    ]:
        out.append(Case("GET", base + query))
    out += [
        Case("GET", base + "&fields=E.CODIF,eq,102", [("Accept", "text/csv")]),
        Case("GET", f"/api/vorn/contratos?{y}&fields=C.EMPRESA,eq,1&sort=C.CODIGO"),
        Case("GET", f"/api/vorn/contratos?{y}&fields=C.EMPRESA,eq,1&sort=C.CODIGO,desc&limit=1"),
        Case("GET", f"/api/vorn/contratos?{y}&fields=C.VIGENI,gap,2026-01-01,2026-06-30"),
        Case("GET", f"/api/vorn/contratos?{y}&sort=C.NOPE"),
        Case("GET", f"/api/vorn/contratos/itens?{y}&fields=I.CONTRATO,eq,0022026&sort=I.ITEM"),
        Case("GET", f"/api/vorn/pedidos?{y}&fields=P.CODIF,eq,102&x-generate-filter-description"),
        Case("GET", f"/api/vorn/abastecimentos/987.654.321-00?{y}"),
        Case("GET", f"/api/vorn/abastecimentos/987.654.321-00?{y}&ignore-pagination=S"),
        Case("GET", f"/api/vorn/abastecimentos/987.654.321-00?{y}&limit=2&offset=1"),
        Case("GET", f"/api/vorn/abastecimentos/000.000.000-00?{y}"),
        Case("GET", f"/api/vorn/abastecimentos/abc?{y}"),
    ]
    # Ids of the object routes.
    for path in ["/empenhos/1", "/empenhos/abc", "/empenhos/5.5", "/empenhos/5.0", "/empenhos/-1",
                 "/empenhos/0", "/empenhos/999", "/empenhos/%35", "/empenhos/5%20",
                 "/empenhos/99999999999999999999", "/empenhos/1e3", "/empenhos/5/",
                 "/empenhos/5/liquidacoes/1/itens", "/empenhos/5/liquidacoes/abc/itens",
                 "/empenhos/5/liquidacoes/99/notas", "/empenhos/abc/liquidacoes/2/notas",
                 "/empenhos/999/liquidacoes/2/itens", "/pedidos/abc/itens", "/pedidos/999/itens",
                 "/pedidos/2.5/itens", "/fichas/receitas/abc", "/fichas/receitas/999",
                 "/contas/correntes/abc", "/contas/correntes/999", "/fornecedores/00000000000/validar",
                 "/fornecedores/abc/validar", "/fornecedores/111.444.777-35/validar",
                 "/fornecedores/00000000000/empresas", "/abastecimentos/motorista/123/validar",
                 "/abastecimentos/motorista/987.654.321-00/validar"]:
        out.append(Case("GET", f"/api/vorn{path}?{y}"))
    # Writes: each service has its own database, so both see the same rows throughout.
    employees = f"/api/vorn/funcionarios/autorizados?{y}"
    json_type = [("Content-Type", "application/json")]
    for body, headers in [
        ('{"codif": 100, "codif_socio": 101, "cpf": "55566677788"}', json_type),
        ('{"codif": 100, "codif_socio": 101, "cpf": "55566677788"}', json_type),
        ('{"codif": 100, "codif_socio": 101, "cpf": "11144477735"}', json_type),
        ('{"codif": 100, "codif_socio": 101', json_type),
        ("not json", json_type), ("", json_type), ("[]", json_type), ("null", json_type),
        ('{"codif": 100, "codif_socio": 101}', json_type),
        ('{"codif": 100, "cpf": "22233344455"}', json_type),
        ('{"codif": "abc", "codif_socio": 101, "cpf": "22233344455"}', json_type),
        ('{"codif": 1.5, "codif_socio": 101, "cpf": "22233344455"}', json_type),
        ('{"codif": 100, "codif_socio": 101, "cpf": 22233344455}', json_type),
        ('{"codif": 100, "codif_socio": 101, "cpf": "1234567890123"}', json_type),
        ('{"codif": 100, "codif_socio": 101, "cpf": "22233344455", "other": 1}', json_type),
        ('{"CODIF": 100, "CODIF_SOCIO": 101, "CPF": "33344455566"}', json_type),
        ('{"codif": 100, "codif_socio": 101, "cpf": "44455566677"}', [("Content-Type", "text/plain")]),
        ('{"codif": 100, "codif_socio": 101, "cpf": "44455566677"}', []),
    ]:
        out.append(Case("POST", employees, headers, body))
    out += [
        Case("POST", employees.replace(f"?{y}", ""), json_type,
             '{"codif": 100, "codif_socio": 101, "cpf": "66677788899"}'),
        Case("POST", employees.replace(str(year), "1999"), json_type,
             '{"codif": 100, "codif_socio": 101, "cpf": "66677788899"}'),
        Case("GET", f"/api/vorn/funcionarios/autorizados?{y}&fields=A.CODIF,eq,100"),
    ]
    for path in ["100/101/55566677788", "100/101/55566677788", "100/101/22233344455",
                 "100/101/33344455566", "100/101/44455566677", "abc/101/55566677788",
                 "100/101", "100/101/55566677788/9"]:
        out.append(Case("DELETE", f"/api/vorn/funcionarios/autorizados/{path}?{y}"))
    out += [
        Case("DELETE", "/api/vorn/funcionarios/autorizados/100/101/11144477735"),
        Case("GET", f"/api/vorn/funcionarios/autorizados?{y}&fields=A.CODIF,eq,100"),
    ]
    # The connection test.
    test = "/api/vorn/test/connection"
    for body in [
        '{"server": "127.0.0.1", "port": "@FBPORT@", "database": "@BED@/data/DICIONARIO.FDB"}',
        '{"server": "127.0.0.1", "port": @FBPORT@, "database": "@BED@/data/DICIONARIO.FDB"}',
        '{"server": "127.0.0.1", "port": "@FBPORT@", "database": "@BED@/data/NOPE.FDB"}',
        '{"server": "127.0.0.1", "port": "1", "database": "@BED@/data/DICIONARIO.FDB"}',
        '{"server": "127.0.0.1", "database": "@BED@/data/DICIONARIO.FDB"}',
        '{"port": "@FBPORT@"}', "{}", "not json", "",
    ]:
        out.append(Case("POST", test, json_type, body))
    out.append(Case("POST", test, json_type, "{}", token=False))
    # The logs: the access log holds this run's lines (written a moment after each answer).
    out += [
        Case("GET", "/api/vorn/log", pause=0.5),
        Case("GET", "/api/vorn/log?file=@ACCESSLOG@", kind="log", pause=0.5),
        Case("GET", "/api/vorn/log?FILE=@ACCESSLOG@", kind="log", pause=0.5),
        Case("HEAD", "/api/vorn/log?file=@ACCESSLOG@", kind="log", pause=0.5),
        Case("GET", "/api/vorn/log?file=/etc/passwd"),
        Case("GET", "/api/vorn/log?file=@BED@/bin/logs/nope.log"),
        Case("GET", "/api/vorn/log?file="),
        Case("GET", "/api/vorn/log", token=False),
    ]
    # The wire: what the server refuses before any route.
    out += [
        Case(None, None, raw="GARBAGE\r\n\r\n", token=False),
        Case(None, None, raw="GET /api/vorn/ping HTTP/1.0\r\n\r\n", kind="started", token=False),
        Case(None, None, raw="GET /api/vorn/ping HTTP/9.9\r\nHost: x\r\nConnection: close\r\n\r\n",
             token=False),
        Case(None, None, raw="BREW /api/vorn/ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
             token=False),
        Case(None, None, raw="GET /api/vorn/ping HTTP/1.1\r\nHost: x\r\nX-Big: " + "a" * 70000 +
             "\r\nConnection: close\r\n\r\n", token=False),
        Case(None, None, raw=f"POST {employees} HTTP/1.1\r\nHost: x\r\n{TOKEN[0]}: {TOKEN[1]}\r\n"
             "Content-Type: application/json\r\nContent-Length: 100000000\r\nConnection: close\r\n\r\n{",
             token=False),
        Case(None, None, raw=f"POST {test} HTTP/1.1\r\nHost: x\r\n{TOKEN[0]}: {TOKEN[1]}\r\n"
             "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\nzz\r\n", token=False),
        Case(None, None, raw="GET /api/vorn/ping HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n"
             "Content-Length: 2\r\nConnection: close\r\n\r\nab", token=False),
    ]
    out.append(Case("GET", "/api/vorn/metrics", kind="metrics", token=False, pause=0.5))
    return out


def normalise(answer, side, kind):
    answer = answer.replace(side.bed.encode(), b"@BED@")
    head, sep, body = answer.partition(b"\r\n\r\n")
    head = GENERATED_ID.sub(rb"\1<generated>", head)
    head = DATE.sub(rb"\1<date>", head)
    if kind == "started":
        body = STARTED.sub(rb'\1<time>"', body)
    elif kind == "log":
        body = LOG_TIME.sub(b"[<time>]", body)
    elif kind == "metrics":
        body = VOLATILE_SERIES.sub(rb"\1 <value>", body)
    return head, sep, body


def header_lines(head, drop):
    lines = head.split(b"\r\n")
    return [l for l in lines if l.split(b":", 1)[0].strip().lower() not in drop]


def first_difference(a, b):
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return at, a[max(0, at - 60):at + 60], b[max(0, at - 60):at + 60]


def main():
    out_dir, year = sys.argv[1], int(sys.argv[2])
    sides = [Side(spec) for spec in sys.argv[3:5]]
    for side in sides:
        os.makedirs(f"{out_dir}/{side.name}", exist_ok=True)
        listing = side.exchange(Case("GET", "/api/vorn/log").request(side, 0))
        try:
            files = json.loads(listing.partition(b"\r\n\r\n")[2])
            side.access_log = next(f["path"] + f["name"] for f in files
                                   if f["name"].startswith("access_"))
        except (ValueError, StopIteration, KeyError, TypeError):
            side.access_log = f"{side.bed}/bin/logs/none.log"

    all_cases = cases(year)
    counts = {"identical": 0, "folder": 0, "masked": 0, "different": 0}
    statuses = {}
    for number, case in enumerate(all_cases, 1):
        answers = []
        for side in sides:
            if case.pause:
                time.sleep(case.pause)
            raw = side.exchange(case.request(side, number))
            with open(f"{out_dir}/{side.name}/{number:03d}", "wb") as f:
                f.write(raw)
            answers.append((raw, normalise(raw, side, case.kind)))
        (raw_a, (head_a, sep_a, body_a)), (raw_b, (head_b, sep_b, body_b)) = answers
        status = head_a.split(b"\r\n", 1)[0].split(b" ")[1:2] or [b"none"]
        statuses[status[0].decode(errors="replace")] = statuses.get(status[0].decode(errors="replace"), 0) + 1
        drop = set()
        if case.kind:
            drop |= UNCOMPARED[case.kind]
        elif b"@BED@" in body_a or b"@BED@" in body_b:
            drop.add(b"etag")
        same_head = header_lines(head_a, drop) == header_lines(head_b, drop)
        if same_head and sep_a == sep_b and body_a == body_b:
            if raw_a == raw_b:
                counts["identical"] += 1
            elif case.kind:
                counts["masked"] += 1
            elif drop:
                counts["folder"] += 1
            else:
                counts["identical"] += 1  # only a generated request id or a date told them apart
            continue
        counts["different"] += 1
        a, b = sides
        status = head_a.split(b"\r\n", 1)[0].decode(errors="replace")
        print(f"case {number}: {case.title()}  ({a.name}: {status})")
        if not same_head:
            la, lb = header_lines(head_a, drop), header_lines(head_b, drop)
            for line in la:
                if line not in lb:
                    print(f"  {a.name} head: {line.decode(errors='replace')}")
            for line in lb:
                if line not in la:
                    print(f"  {b.name} head: {line.decode(errors='replace')}")
            if sorted(la) == sorted(lb):
                print("  the same header lines in another order")
        if body_a != body_b:
            at, ctx_a, ctx_b = first_difference(body_a, body_b)
            print(f"  bodies differ at byte {at} ({len(body_a)} and {len(body_b)} bytes):")
            print(f"    {a.name}: {ctx_a!r}")
            print(f"    {b.name}: {ctx_b!r}")
    total = len(all_cases)
    print()
    print(f"{total} requests to {sides[0].name} and {sides[1].name}: {counts['identical']} identical byte "
          f"for byte (a generated X-Request-Id aside), {counts['folder']} identical but for the bed folder's name (ETag not compared), "
          f"{counts['masked']} equal once times and time-dependent values are masked, "
          f"{counts['different']} different")
    print(f"statuses of {sides[0].name}'s answers: " +
          ", ".join(f"{k} x{v}" for k, v in sorted(statuses.items())))
    sys.exit(1 if counts["different"] else 0)


if __name__ == "__main__":
    main()
