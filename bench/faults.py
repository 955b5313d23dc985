#!/usr/bin/env python3
"""Client side of bench/faults.sh: keeps CLIENTS clients busy on a list, a detail and a write route
of the service while the database server is stopped and started again, then checks the answers
against the rows left in the table.

The service passes when no request hung, every write is in the table as the client was told (an
insert or delete answered with an error may or may not have been stored: the connection can break
after the commit), and a database route answered 200 within 2 s of the database taking attachments
again (isql's first attachment; Firebird takes a while between opening its port and that).

Each client repeats: the authorized-employees list, one commitment, an insert of an authorized
employee with a CPF no other request uses and, for every second insert that was answered 2xx, the
delete of that row. Every request has TIMEOUT seconds to be answered; a request without an answer
by then counts as hung.

Usage: faults.py BASE_URL YEAR SECONDS
  FAULTS_STOP / FAULTS_START   commands (shell) stopping and starting the database server
  FAULTS_ISQL                  isql command line of the accounting database (SQL on stdin)
  FAULTS_CLIENTS, FAULTS_TIMEOUT, FAULTS_DOWN   clients (32), time-out (10 s), outage length (4 s)
"""
import http.client
import json
import math
import os
import subprocess
import sys
import threading
import time
import urllib.parse
from collections import Counter, defaultdict

BASE, YEAR, SECONDS = sys.argv[1], sys.argv[2], float(sys.argv[3])
CLIENTS = int(os.environ.get("FAULTS_CLIENTS", "32"))
TIMEOUT = float(os.environ.get("FAULTS_TIMEOUT", "10"))
DOWN = float(os.environ.get("FAULTS_DOWN", "4"))
URL = urllib.parse.urlsplit(BASE)
HEADERS = {"Authorization": "Bearer faults", "Content-Type": "application/json"}
DATABASE_OPS = ("list", "detail")


class Client(threading.Thread):
    def __init__(self, number, deadline):
        super().__init__(daemon=True)
        self.number, self.deadline = number, deadline
        self.records = []  # (op, key, start, end, status or error text)
        self.refusals = Counter()  # (op, status, body) of answers other than 2xx
        self.connection = None

    def request(self, op, method, path, key=None, body=None):
        start = time.monotonic()
        try:
            if self.connection is None:
                self.connection = http.client.HTTPConnection(URL.hostname, URL.port, timeout=TIMEOUT)
            self.connection.request(method, URL.path + path, body=body, headers=HEADERS)
            answer = self.connection.getresponse()
            body = answer.read()
            outcome = answer.status
            if not 200 <= outcome < 300:
                self.refusals[(op, outcome, body[:160].decode("utf-8", "replace"))] += 1
            if answer.will_close:
                self.connection.close()
                self.connection = None
        except TimeoutError:
            outcome = "timeout"
        except (OSError, http.client.HTTPException) as error:
            outcome = type(error).__name__
        if not isinstance(outcome, int) and self.connection is not None:
            self.connection.close()
            self.connection = None
        self.records.append((op, key, start, time.monotonic(), outcome))
        return outcome

    def run(self):
        year = "?exercicio=" + YEAR
        sequence = 0
        while time.monotonic() < self.deadline:
            self.request("list", "GET", "/funcionarios/autorizados" + year)
            self.request("detail", "GET", "/empenhos/1" + year)
            sequence += 1
            key = "9%02d%08d" % (self.number, sequence)
            body = json.dumps({"codif": 100, "codif_socio": 101, "cpf": key})
            inserted = self.request("insert", "POST", "/funcionarios/autorizados" + year, key, body)
            if isinstance(inserted, int) and 200 <= inserted < 300 and sequence % 2 == 0:
                self.request("delete", "DELETE", "/funcionarios/autorizados/100/101/%s%s" % (key, year), key)


def shell(command):
    subprocess.run(command, shell=True, check=True)


def isql(sql):
    return subprocess.run(os.environ["FAULTS_ISQL"], shell=True, input=sql, capture_output=True, text=True)


def attachable():
    """The moment the database takes an attachment of isql again (at most 30 s of tries)."""
    for _ in range(300):
        if isql("select 1 from RDB$DATABASE;\n").returncode == 0:
            return time.monotonic()
        time.sleep(0.1)
    return None


def stored_keys():
    sql = "set heading off;\nselect CPF, count(*) from DESFOR_AUT_APP where CPF starting with '9' group by CPF;\n"
    out = isql(sql)
    out.check_returncode()
    counts = {}
    for line in out.stdout.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[1].isdigit():
            counts[parts[0]] = int(parts[1])
    return counts


def ok(outcome):
    return isinstance(outcome, int) and 200 <= outcome < 300


def main():
    began = time.monotonic()
    clients = [Client(n, began + SECONDS) for n in range(CLIENTS)]
    for client in clients:
        client.start()

    time.sleep(SECONDS / 3)
    stop_at = time.monotonic()
    shell(os.environ["FAULTS_STOP"])
    stopped = time.monotonic()
    time.sleep(DOWN)
    start_at = time.monotonic()
    shell(os.environ["FAULTS_START"])
    up = time.monotonic()
    ready = attachable()
    for client in clients:
        client.join(SECONDS + 2 * TIMEOUT)
    alive = sum(client.is_alive() for client in clients)
    records = [r for client in clients for r in client.records]

    print("clients %d, %.0f s, time-out %.0f s; database stopped at %.1f s (down after %.1f s), "
          "started at %.1f s, answering at %.1f s"
          % (CLIENTS, SECONDS, TIMEOUT, stop_at - began, stopped - stop_at, start_at - began, up - began))
    by_op = defaultdict(Counter)
    for op, _, _, _, outcome in records:
        by_op[op][outcome] += 1
    for op in ("list", "detail", "insert", "delete"):
        print("  %-6s %s" % (op, dict(sorted(by_op[op].items(), key=str))))
    refusals = sum((client.refusals for client in clients), Counter())
    for (op, status, body), n in refusals.most_common(8):
        print("  %5d x %-6s %d %s" % (n, op, status, body))
    longest = max(end - start for _, _, start, end, _ in records)
    hung = sum(1 for r in records if r[4] == "timeout") + alive
    print("hung requests (no answer within %.0f s): %d; clients still running: %d; longest request %.2f s"
          % (TIMEOUT, hung, alive, longest))

    # Recovery: the first 200 of a database route asked after the server was down.
    answered = [end for op, _, start, end, outcome in records
                if op in DATABASE_OPS and outcome == 200 and start >= stopped]
    first = min(answered) - up if answered else None
    print("first 200 of a database route after the database answered again (times from then on): %s"
          % ("%.3f s" % first if first is not None else "none"))
    if ready is not None:
        print("  isql attached again after %.3f s; the first 200 came %.3f s after that"
              % (ready - up, min(answered) - ready if answered else float("nan")))
    after = [r for r in records if r[0] in DATABASE_OPS and r[2] >= up + (first or 0)]
    print("  database routes asked after that: %d, not 200: %d"
          % (len(after), sum(1 for r in after if r[4] != 200)))
    failures = [(end, outcome) for op, _, start, end, outcome in records
                if op in DATABASE_OPS and outcome != 200 and end >= up]
    if failures:
        print("  last failure of a database route after that: %.3f s (%s)" % (max(failures)[0] - up, max(failures)[1]))
    # Answers of the database routes by half second, from the stop to 4 s after the return.
    timeline = defaultdict(Counter)
    for op, _, _, end, outcome in records:
        if op in DATABASE_OPS and stop_at - 1 <= end <= up + 4:
            timeline[math.floor((end - up) * 2) / 2][outcome] += 1
    for moment in sorted(timeline):
        print("  %+6.1f s %s" % (moment, dict(sorted(timeline[moment].items(), key=str))))

    # Writes against the rows left.
    inserts = {key: outcome for op, key, _, _, outcome in records if op == "insert"}
    deletes = {key: outcome for op, key, _, _, outcome in records if op == "delete"}
    counts = stored_keys()
    tally = Counter()
    for key, outcome in inserts.items():
        n = counts.get(key, 0)
        if n > 1:
            tally["stored twice"] += 1
        elif ok(outcome) and key not in deletes:
            tally["2xx insert present once" if n == 1 else "2xx insert LOST"] += 1
        elif ok(outcome) and ok(deletes[key]):
            tally["2xx insert, 2xx delete, absent" if n == 0 else "2xx delete NOT APPLIED"] += 1
        elif ok(outcome):
            tally["2xx insert, failed delete, %s" % ("present" if n else "absent")] += 1
        else:
            tally["failed insert (%s), %s" % (outcome, "present once" if n else "absent")] += 1
    tally["rows of no request"] = len(set(counts) - set(inserts))
    for name, n in sorted(tally.items()):
        print("  %-45s %d" % (name, n))
    bad = hung or tally["stored twice"] or tally["2xx insert LOST"] or tally["2xx delete NOT APPLIED"] \
        or tally["rows of no request"] or first is None or min(answered) - (ready or up) > 2
    print("RESULT: %s" % ("FAIL" if bad else "PASS"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
