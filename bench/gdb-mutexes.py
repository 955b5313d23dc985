#!/usr/bin/env python3
"""For bench/scaling-profile.sh: reads the lines "M <mutex> <return address> <thread>" that a gdb
breakpoint on pthread_mutex_lock printed, and the libfbclient mapping (first and last address),
and prints, per request, the mutexes that code in libfbclient locks: how often, from how many of
the service's threads, and from which places in the library (offsets into it).

Usage: gdb-mutexes.py GDB_OUTPUT LIB_START LIB_END REQUESTS
"""
import collections
import sys

path, start, end, requests = sys.argv[1], int(sys.argv[2], 16), int(sys.argv[3], 16), int(sys.argv[4])
locks, threads, places = collections.Counter(), collections.defaultdict(set), collections.defaultdict(collections.Counter)
other = 0
with open(path, errors="replace") as f:
    for line in f:
        parts = line.split()
        if len(parts) != 4 or parts[0] != "M":
            continue
        mutex, ret, thread = parts[1], int(parts[2], 16), parts[3]
        if start <= ret < end:
            locks[mutex] += 1
            threads[mutex].add(thread)
            places[mutex][ret - start] += 1
        else:
            other += 1
total = sum(locks.values())
print(f"pthread_mutex_lock per request: {total / requests:.1f} from libfbclient, {other / requests:.1f} from elsewhere;"
      f" {len(locks)} distinct mutexes locked by libfbclient")
for mutex, n in locks.most_common(12):
    where = ", ".join(f"+0x{off:x} {k / requests:.1f}" for off, k in places[mutex].most_common(6))
    print(f"  mutex 0x{mutex}: {n / requests:6.1f} per request, from {len(threads[mutex]):2d} threads; called at {where}")
