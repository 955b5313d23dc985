# Shared by the load and fault scripts (sourced, not run): builds vorn-server, starts a private
# Firebird with the demo databases of the current fiscal year, the stand-in authentication service
# and the service itself on loopback, and stops all of them on exit. Everything lives in one
# temporary folder.
#   VORN_BENCH_PORT     the service's port (default 9465; the stand-in takes the next one)
#   VORN_BENCH_FB_PORT  the private Firebird's port (default 3066)
#   VORN_BUILD_DIR      build folder holding vorn-server (default build/)
#   VORN_BENCH_KEEP     when set, the temporary folder (service output and logs) is kept

bed_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$bed_root/scripts/lib.sh"

bed_port=${VORN_BENCH_PORT:-9465}
bed_auth_port=$((bed_port + 1))
bed_fb_port=${VORN_BENCH_FB_PORT:-3066}
bed_year=$(date +%Y)
bed_work=$(mktemp -d)
bed_fb_dir=$bed_work/firebird
bed_password=vorn-bench-$RANDOM$RANDOM
bed_url=http://127.0.0.1:$bed_port/api/vorn
bed_pids=()
bed_server_pid=""

bed_cleanup() {
  local pid
  for pid in "${bed_pids[@]}"; do vorn_stop "$pid" || true; done
  "$bed_root/scripts/firebird-server.sh" stop "$bed_fb_dir" || true
  if [ -n "${VORN_BENCH_KEEP:-}" ]; then echo "kept: $bed_work"; else rm -rf "$bed_work"; fi
}
trap bed_cleanup EXIT
trap 'exit 130' INT TERM

bed_firebird_start() {
  "$bed_root/scripts/firebird-server.sh" start "$bed_fb_dir" "$bed_fb_port" "$bed_password"
}
bed_firebird_stop() {
  "$bed_root/scripts/firebird-server.sh" stop "$bed_fb_dir"
}

bed_create_db() {  # file charset schema data
  printf "create database '127.0.0.1/%s:%s' user SYSDBA password '%s' default character set %s;\ninput %s;\ninput %s;\ncommit;\nexit;\n" \
    "$bed_fb_port" "$1" "$bed_password" "$2" "$3" "$4" | isql-fb -q -bail
}

# Builds what is needed and starts everything; bed_server_pid is the service's process.
bed_start() {
  vorn_install_packages python3 wrk
  local build=${VORN_BUILD_DIR:-$bed_root/build}
  cmake -S "$bed_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    ${VORN_CMAKE_ARGS:-} >/dev/null
  cmake --build "$build" -j2 --target vorn-server >/dev/null

  mkdir -p "$bed_work/data/ARQ$bed_year" "$bed_work/files"
  bed_firebird_start
  bed_create_db "$bed_work/data/ARQ$bed_year/VORN$bed_year.FDB" WIN1252 \
    "$bed_root/db/accounting/schema.sql" "$bed_root/db/demo/accounting.sql"
  bed_create_db "$bed_work/data/DICIONARIO.FDB" UTF8 \
    "$bed_root/db/dictionary/schema.sql" "$bed_root/db/demo/dictionary.sql"

  python3 "$bed_root/scripts/demo-auth.py" "$bed_auth_port" >"$bed_work/auth.out" 2>&1 &
  bed_pids+=($!)
  vorn_wait_for "http://127.0.0.1:$bed_auth_port/api/auth/authorize" 204 -H "Authorization: Bearer bed"
  (umask 077; cat >"$bed_work/files/setup.json" <<JSON
{
  "servidorVorn": "127.0.0.1", "portaVorn": $bed_fb_port, "bancoVorn": "$bed_work/data",
  "usuarioVorn": "SYSDBA", "senhaVorn": "$bed_password",
  "servidorFluxo": "127.0.0.1", "portaFluxo": $bed_fb_port,
  "bancoFluxo": "$bed_work/data/DICIONARIO.FDB",
  "usuarioFluxo": "SYSDBA", "senhaFluxo": "$bed_password",
  "urlBase": "http://127.0.0.1:$bed_auth_port/", "urlBaseExterna": "http://127.0.0.1:$bed_auth_port/",
  "integraEmpenhoFlow": false
}
JSON
  )
  # The service writes its logs beside its executable: a copy of its own keeps them here.
  mkdir -p "$bed_work/bin"
  cp "$build/bin/vorn-server" "$bed_work/bin/"
  "$bed_work/bin/vorn-server" --listen "127.0.0.1:$bed_port" --setup "$bed_work/files/setup.json" \
    >"$bed_work/server.out" 2>&1 &
  bed_server_pid=$!
  bed_pids+=("$bed_server_pid")
  vorn_wait_for "$bed_url/ping" 200
}

# utime+stime in clock ticks of a process and its threads (fields 14 and 15 after the name).
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
# A line of the service's /proc status in KiB ("VmHWM", "VmRSS").
status_kib() { awk -v key="$1:" '$1 == key {print $2}' "/proc/$bed_server_pid/status"; }
# TICKS of CPU over N requests, in milliseconds a request.
per_request_ms() {
  awk -v t="$1" -v n="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.3f", n ? t * 1000 / hz / n : 0}'
}

# The demo driver's open refill items asked whole; bed_add_refill_items makes the list long.
bed_big_path="/abastecimentos/987.654.321-00?exercicio=$bed_year&ignore-pagination=S"

# Copies the demo driver's first open refill item into N more items of the same order.
bed_add_refill_items() {  # N
  isql-fb -q -bail -user SYSDBA -password "$bed_password" \
    "127.0.0.1/$bed_fb_port:$bed_work/data/ARQ$bed_year/VORN$bed_year.FDB" <<SQL
set term ^ ;
execute block as
  declare i integer = 0;
begin
  while (i < $1) do
  begin
    insert into icadorc (fk_cadorc, fk_centrocusto, fk_cadest, itemorc, cadpro, qtd)
      select fk_cadorc, fk_centrocusto, fk_cadest, itemorc + 1 + :i, cadpro, qtd
        from icadorc where pk_icadorc = (select min(pk_icadorc) from icadorc);
    i = i + 1;
  end
end^
set term ; ^
commit;
SQL
}
