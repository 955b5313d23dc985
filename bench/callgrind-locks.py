#!/usr/bin/env python3
"""For bench/scaling-profile.sh: reads `callgrind_annotate --tree=caller --threshold=100` output and
prints, per request, the calls of the lock functions (mutexes, condition variables, read-write
locks, spin locks, once) by the library making them, and for the calls made inside the Firebird
client library, the service's calls into the library under which they happen.

Usage: callgrind-locks.py CALLERS_FILE REQUESTS
"""
import collections
import re
import sys

LOCK = re.compile(r"(pthread_mutex_(lock|trylock|unlock)|pthread_cond_(wait|timedwait|clockwait|signal|broadcast)"
                  r"|pthread_rwlock_\w+|pthread_spin_\w+|__pthread_once|pthread_once|sched_yield|__lll_lock_w)")
LINE = re.compile(r"^\s*[\d,]+\s+\([^)]*\)\s+([<*])\s+(.*?)(?: \(([\d,]+)x\))?(?: \[([^\]]+)\])?\s*$")
CLIENT = "libfbclient"


def name_of(where):
    return where.split(":", 1)[1] if ":" in where else where


def short(fn, width=110):
    fn = re.sub(r"\(anonymous namespace\)", "{anon}", fn)
    depth, out = 0, []
    for ch in fn:  # drop template and parameter lists
        if ch in "<(":
            depth += 1
        elif ch in ">)":
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)[:width]


def main():
    path, requests = sys.argv[1], int(sys.argv[2])
    callers = collections.defaultdict(dict)  # callee -> {caller: calls}
    objects = {}
    pending = []
    with open(path, errors="replace") as f:
        for raw in f:
            m = LINE.match(raw)
            if not m:
                if not raw.strip():
                    pending = []
                continue
            kind, where, count, obj = m.groups()
            fn = name_of(where)
            objects.setdefault(fn, (obj or "vorn-server").rsplit("/", 1)[-1])
            if kind == "<":
                pending.append((fn, int((count or "0").replace(",", ""))))
            else:
                for caller, n in pending:
                    callers[fn][caller] = callers[fn].get(caller, 0) + n
                pending = []

    def in_client(fn):
        return CLIENT in objects.get(fn, "")

    print(f"lock calls per request ({requests} requests), by the library calling them:")
    by_entry = collections.Counter()
    for fn in sorted(callers, key=lambda f: -sum(callers[f].values())):
        if not LOCK.search(fn):
            continue
        per_obj = collections.Counter()
        for caller, n in callers[fn].items():
            per_obj[objects.get(caller, "?")] += n
        total = sum(per_obj.values())
        if total < requests / 10:
            continue
        print(f"  {short(fn, 60):60s} {total / requests:8.1f}  (" +
              ", ".join(f"{o} {n / requests:.1f}" for o, n in per_obj.most_common(5)) + ")")
        # Calls made inside the client, attributed to the service's calls into it, in proportion to
        # the calls each caller makes, walking up the client's own functions.
        for caller, n in callers[fn].items():
            if in_client(caller):
                spread(caller, n, callers, in_client, by_entry, fn, 0, set())

    print()
    print("lock calls inside libfbclient per request, by the service's call into the library")
    print("(the service's function -> the client function it called; the client is stripped, so")
    print(" its functions are addresses):")
    for (fn, lock, entry), n in sorted(by_entry.items(), key=lambda kv: -kv[1]):
        if n / requests >= 0.05:
            print(f"  {n / requests:7.1f}  {short(lock, 28):28s} under {short(fn, 70)} -> {entry}")

    print()
    print("calls per request from the service into libfbclient, by calling function:")
    edges = collections.Counter()
    for callee, cs in callers.items():
        if not in_client(callee):
            continue
        for caller, n in cs.items():
            if not in_client(caller):
                edges[(caller, callee)] += n
    total = 0
    for (caller, callee), n in edges.most_common():
        total += n
        if n / requests >= 0.05:
            print(f"  {n / requests:7.1f}  {short(caller, 80)} -> {callee}")
    print(f"  {total / requests:7.1f}  in all")


def spread(fn, n, callers, in_client, out, lock, depth, seen):
    ups = {c: k for c, k in callers.get(fn, {}).items()}
    total = sum(ups.values())
    if not ups or depth > 30 or fn in seen:
        out[("(inside the client: no caller outside it)", lock, fn)] += n
        return
    for caller, k in ups.items():
        share = n * k / total
        if in_client(caller):
            spread(caller, share, callers, in_client, out, lock, depth + 1, seen | {fn})
        else:
            out[(caller, lock, fn)] += share


if __name__ == "__main__":
    main()
