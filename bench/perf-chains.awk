# For bench/scaling-profile.sh: reads `perf script -F ip,sym,dso` of DWARF call graphs. A sample's
# physical frames are its lines of one address (inlined names first, the line naming the library
# last), leaf first. Prints, per libfbclient entry point the service called (named by the inlined
# Firebird:: wrapper) and the service's function calling it, the share of all samples spent under
# it and the part of that in lock code (mutex, futex, spin lock, condition variables, the
# scheduler's switch); samples outside the client go to the first library frame under the leaf.
function flush(   i, j, f, lock, entry, caller, a, name, in_client, under) {
  if (nl == 0) return
  total++
  # group lines by address
  nf = 0; prev = ""
  for (i = 1; i <= nl; i++) {
    split(lines[i], a, " "); if (a[1] != prev) { nf++; fn[nf] = ""; fd[nf] = ""; prev = a[1] }
    name = lines[i]; sub(/^[ \t]*[0-9a-f]+ /, "", name); gsub(/\(anonymous namespace\)/, "{anon}", name)
    if (name ~ /\(inlined\)$/) { sub(/ \(inlined\)$/, "", name); fn[nf] = fn[nf] "\n" name }
    else { d = name; sub(/.*\(/, "", d); sub(/\)$/, "", d); sub(/ \([^()]*\)$/, "", name)
           fn[nf] = fn[nf] "\n" name; fd[nf] = d }
  }
  lock = 0; entry = ""; in_client = 0
  for (f = 1; f <= nf; f++) {
    if (!in_client && fn[f] ~ /(futex|lll_lock|pthread_mutex|pthread_cond|spin_lock|spin_unlock|__schedule|finish_task_switch|try_to_wake_up|sched_yield)/) lock = 1
    if (fd[f] ~ /libfbclient/) in_client = 1
    else if (in_client) { entry = describe(f); break }
  }
  if (entry == "") {  # not under the client: the first frame outside libc, libstdc++ and the kernel
    for (f = 1; f <= nf; f++) if (fd[f] !~ /(kernel|libc\.so|libstdc|vdso|libm\.so|^\[unknown\]$)/ && fd[f] != "") { entry = "(not in libfbclient) " fd2(f); break }
    if (entry != "" && entry !~ /vorn-server/) for (g = f + 1; g <= nf; g++) if (fn[g] ~ /\nvorn::/) { entry = entry " <- " outer(g); break }
    if (entry == "") entry = "(not in libfbclient) other"
  }
  n[entry]++; if (lock) l[entry]++
  if (lock) locks++
  nl = 0
}
function describe(f,   parts, k, api, svc) {
  k = split(fn[f], parts, "\n"); api = ""; svc = ""
  for (i2 = 2; i2 <= k; i2++) {
    if (api == "" && parts[i2] ~ /Firebird::/) { api = parts[i2]; sub(/<.*/, "", api); sub(/\(.*/, "", api) }
    if (parts[i2] ~ /^vorn::/) { svc = parts[i2]; sub(/\(.*/, "", svc) }
  }
  if (svc == "") { svc = parts[k]; sub(/\(.*/, "", svc) }
  return (api == "" ? "(client entry)" : api) " <- " svc
}
function outer(f,   parts, k, s, i3) { k = split(fn[f], parts, "\n"); for (i3 = k; i3 >= 2; i3--) if (parts[i3] ~ /^vorn::/) { s = parts[i3]; sub(/\(.*/, "", s); return s } }
function fd2(f,   parts, k, s) { k = split(fn[f], parts, "\n"); s = parts[k]; sub(/\(.*/, "", s); d = fd[f]; sub(/.*\//, "", d); return d ": " substr(s, 1, 90) }
/^$/ { flush(); next }
{ lines[++nl] = $0 }
END {
  flush()
  printf "%d samples; %.1f%% of them in lock code (mutex, futex, spin lock, condition, scheduler)\n", total, 100 * locks / total
  printf "%7s %7s  %s\n", "all%", "lock%", "where (client entry point <- the service's function calling it)"
  for (e in n) printf "%7.1f %7.1f  %s\n", 100 * n[e] / total, 100 * l[e] / total, e | "sort -k1,1nr"
}
