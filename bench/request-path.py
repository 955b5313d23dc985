#!/usr/bin/env python3
"""For bench/request-path.sh: reads the callgrind dumps of one request (one file a thread, written
with --separate-threads=yes --separate-callers=N --compress-strings=no) and prints which of the
project's source files ran and the calls that cross from one file to another.

A thread counts when code of a file under platform/http ran in it (the server's threads); the
timers and the pool's cleaner, which only wake up now and then, are left out. A function's file is
the file its debug information names; a call is made by the file of the code around it, which is
the file of an inlined function's body where the call stands in one. A call that goes through
library code (std::function, a Boost handler, a standard algorithm) before it reaches the
project's code again is counted as made by the nearest project function in the callgrind context,
which names up to N callers.

Files are every file below src/ whose code ran: a header counts when code inlined from it ran, and
the ".cpp" column counts the source files alone. The binary needs its debug information (the
RelWithDebInfo build).

Usage: request-path.py [--list] LABEL DUMP...
"""
import collections
import importlib.util
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the tree
# Function names without their parameter and template lists, as bench/scaling-profile.sh prints them.
_locks = importlib.util.spec_from_file_location(
    "callgrind_locks", os.path.join(os.path.dirname(os.path.abspath(__file__)), "callgrind-locks.py"))
short = importlib.util.module_from_spec(_locks)
_locks.loader.exec_module(short)
short = short.short

SOURCE = re.compile(r"/src/([^/]+(?:/[^/]+)*)$")
REQUEST_THREAD = re.compile(r"^platform/http/")


def project_file(path):
    m = SOURCE.search(path)
    return m.group(1) if m else None


def folder_of(name):
    parts = name.split("/")
    return "/".join(parts[:2]) if parts[0] == "platform" and len(parts) > 2 else parts[0]


class Dump:
    """One thread's dump: project files that ran, files of functions, and calls between contexts."""

    def __init__(self, path):
        self.ran_files = set()        # project files with cost (function bodies or inlined code)
        self.function_file = {}       # function name -> project file or None
        self.ran_functions = set()    # project functions with cost or called
        self.calls = []               # (caller context, caller code file, callee context, count)
        self.instructions = 0         # executed instructions (Ir), all code
        self.own_instructions = 0     # of them in code of the project's files
        fl = fi = fn = None
        callee_file = callee = None
        after_calls = None
        with open(path, errors="replace") as f:
            for raw in f:
                line = raw.rstrip("\n")
                if not line:
                    continue
                if line.startswith("fl="):
                    fl = fi = line[3:]
                elif line.startswith(("fi=", "fe=")):
                    fi = line[3:]
                elif line.startswith("fn="):
                    fn = line[3:]
                    fi = fl
                    self.function_file.setdefault(fn.split("'")[0], project_file(fl))
                elif line.startswith(("cfi=", "cfl=")):
                    callee_file = line[4:]
                elif line.startswith("cfn="):
                    callee = line[4:]
                    self.function_file.setdefault(callee.split("'")[0],
                                                  project_file(callee_file or fi))
                elif line.startswith("calls="):
                    after_calls = int(line[6:].split()[0])
                elif line[0].isdigit() or line[0] in "+-*":
                    if after_calls is not None:
                        if after_calls > 0:
                            self.calls.append((fn, project_file(fi), callee, after_calls))
                        after_calls = None
                        callee_file = callee = None
                    else:
                        parts = line.split()
                        if len(parts) > 1 and any(p != "0" for p in parts[1:]):
                            name = project_file(fi)
                            self.instructions += int(parts[1])
                            self.own_instructions += int(parts[1]) if name else 0
                            if name:
                                self.ran_files.add(name)
                            if project_file(fl):
                                self.ran_functions.add(fn.split("'")[0])
        for _, _, callee, count in self.calls:
            base = callee.split("'")[0]
            name = self.function_file.get(base)
            if name:
                self.ran_files.add(name)
                self.ran_functions.add(base)

    def on_request_path(self):
        return any(REQUEST_THREAD.match(name) for name in self.ran_files)


def main():
    args = sys.argv[1:]
    listing = args and args[0] == "--list"
    if listing:
        args = args[1:]
    label, paths = args[0], args[1:]
    dumps = [d for d in map(Dump, paths) if d.on_request_path()]
    files, functions = set(), set()
    function_file = {}
    for d in dumps:
        files |= d.ran_files
        functions |= d.ran_functions
        for k, v in d.function_file.items():
            if v:
                function_file[k] = v
    files |= {function_file[f] for f in functions if f in function_file}

    direct = collections.Counter()   # (caller file, callee file) -> calls, for cross-file pairs
    via = collections.Counter()
    pairs_direct, pairs_via = collections.Counter(), collections.Counter()
    for d in dumps:
        for caller_ctx, code_file, callee_ctx, count in d.calls:
            chain = callee_ctx.split("'")
            callee_file = function_file.get(chain[0])
            if not callee_file:
                continue
            caller_base = caller_ctx.split("'")[0]
            if code_file or function_file.get(caller_base):
                # Project code makes the call, maybe inlined into a library function.
                caller = caller_base
                caller_file = code_file or function_file[caller_base]
                through_library = False
            else:
                # The nearest project function among the callers the context names.
                caller = next((c for c in chain[2:] if function_file.get(c)), None)
                if caller is None:
                    continue
                caller_file = function_file[caller]
                through_library = True
            if caller_file == callee_file:
                continue
            key = (caller_file, callee_file)
            pair = (caller, chain[0])
            if through_library:
                via[key] += count
                pairs_via[(key, pair)] += count
            else:
                direct[key] += count
                pairs_direct[(key, pair)] += count

    def between(counter, pairs, a, b):
        keys = [k for k in counter if folder_of(k[0]) == a and folder_of(k[1]) == b]
        return (sum(1 for k, _ in pairs if k in keys), sum(counter[k] for k in keys))

    by_folder = collections.Counter(folder_of(f) for f in files)
    fn_by_folder = collections.Counter(folder_of(function_file[f]) for f in functions
                                       if f in function_file)
    print(f"{label}")
    print(f"  threads on the request path: {len(dumps)} of {len(paths)}; instructions executed "
          f"{sum(d.instructions for d in dumps):,}, in the project's own code "
          f"{sum(d.own_instructions for d in dumps):,}")
    headers = collections.Counter(folder_of(f) for f in files if not f.endswith(".cpp"))
    print(f"  {'folder':<16} {'files':>5} {'.cpp':>5} {'other':>5} {'functions':>9}")
    for folder in sorted(by_folder):
        print(f"  {folder:<16} {by_folder[folder]:>5} {by_folder[folder] - headers[folder]:>5} "
              f"{headers[folder]:>5} {fn_by_folder[folder]:>9}")
    total_headers = sum(headers.values())
    print(f"  {'total':<16} {len(files):>5} {len(files) - total_headers:>5} {total_headers:>5} "
          f"{len(functions):>9}")
    total_pairs = len(pairs_direct) + len(pairs_via)
    total_calls = sum(direct.values()) + sum(via.values())
    print(f"  cross-file calls: {total_pairs} caller->callee function pairs over "
          f"{len(set(direct) | set(via))} file pairs, {total_calls} calls "
          f"({len(pairs_via)} pairs, {sum(via.values())} calls through library code)")
    for a, b in (("query", "platform/db"), ("platform/db", "query")):
        dp, dc = between(direct, pairs_direct, a, b)
        vp, vc = between(via, pairs_via, a, b)
        print(f"  {a + '/ -> ' + b + '/':<28} {dp + vp:>4} pairs, {dc + vc:>6} calls"
              f"  (through library code: {vp} pairs, {vc} calls)")
    if listing:
        print("  files:")
        for f in sorted(files):
            print(f"    {f}")
        print("  file pairs crossed (calls):")
        for key in sorted(set(direct) | set(via)):
            extra = f" + {via[key]} through library code" if via[key] else ""
            print(f"    {key[0]} -> {key[1]}: {direct[key]}{extra}")
        print("  calls between query/ and platform/db/ (calls):")
        for (key, (caller, callee)), count in sorted((pairs_direct + pairs_via).items()):
            if {folder_of(key[0]), folder_of(key[1])} == {"query", "platform/db"}:
                print(f"    {short(caller)} -> {short(callee)}: {count}")


if __name__ == "__main__":
    main()
