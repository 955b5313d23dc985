#!/usr/bin/env bash
# The install step of scripts/test, scripts/demo and scripts/scale-out on a fresh machine: dpkg has
# never heard of any package (dpkg-query says so on stderr and exits 1). The step must ask apt-get
# for every package the script needs and return normally. Stand-ins of dpkg-query, apt-get and sudo
# come first in PATH; nothing is installed and nothing leaves the machine.
#   install-packages_test.sh [TREE]   TREE is the checkout whose scripts are tried (default: this one)
set -uo pipefail
tree=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT

cat >"$bin/dpkg-query" <<'SH'
#!/bin/sh
for a in "$@"; do
  case $a in -*) ;; *) echo "dpkg-query: no packages found matching $a" >&2 ;; esac
done
exit 1
SH
cat >"$bin/apt-get" <<'SH'
#!/bin/sh
echo "$*" >>"$VORN_APT_LOG"
SH
printf '#!/bin/sh\nexec "$@"\n' >"$bin/sudo"
chmod +x "$bin"/*

failures=0
for script in test demo scale-out; do
  line=$(grep -m1 '^vorn_install_packages' "$tree/scripts/$script")
  if [ -z "$line" ]; then
    echo "FAIL $script: no vorn_install_packages line"
    failures=$((failures + 1))
    continue
  fi
  export VORN_APT_LOG=$bin/apt-$script.log
  : >"$VORN_APT_LOG"
  # The script's own line, run in a shell set up as the scripts set theirs up.
  out=$(PATH="$bin:$PATH" bash -c '
    set -euo pipefail
    source "$1/scripts/lib.sh"
    eval "set -- ${2#vorn_install_packages}"
    vorn_install_packages "$@"
    echo "returned: ${VORN_PACKAGES[*]} $*"' _ "$tree" "$line" 2>&1)
  status=$?
  wanted=$(sed -n 's/^returned: //p' <<<"$out")
  install=$(grep '^install ' "$VORN_APT_LOG")
  problems=()
  [ $status -eq 0 ] || problems+=("the step exited $status")
  [ -n "$wanted" ] || problems+=("the step did not return")
  grep -q '^update' "$VORN_APT_LOG" || problems+=("no apt-get update")
  grep -q '^Installing' <<<"$out" || problems+=("it did not say what it installs")
  for p in $wanted; do
    [[ " $install " == *" $p "* ]] || problems+=("apt-get was not asked for $p")
  done
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok   $script: apt-get $install"
  else
    failures=$((failures + 1))
    echo "FAIL $script: $(IFS=';'; echo "${problems[*]}")"
    echo "$out" | sed 's/^/     | /'
  fi
done

# A failing apt-get ends the step with a message naming it.
printf '#!/bin/sh\nexit 100\n' >"$bin/apt-get"
out=$(PATH="$bin:$PATH" bash -c 'set -euo pipefail; source "$1/scripts/lib.sh"
  vorn_install_packages; echo returned' _ "$tree" 2>&1)
if [ $? -ne 0 ] && ! grep -q returned <<<"$out" && grep -q 'failed' <<<"$out"; then
  echo "ok   a failing apt-get stops the step: $(grep failed <<<"$out" | head -1)"
else
  failures=$((failures + 1))
  echo "FAIL a failing apt-get did not stop the step with a message"
  echo "$out" | sed 's/^/     | /'
fi

exit $((failures > 0))
