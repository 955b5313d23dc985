#!/usr/bin/env bash
# Creates the accounting and dictionary databases from db/ on a running server and prepares every
# statement of tests/db/DesignedStatements.h against them with isql-fb (SET PLANONLY prepares without
# running), so a table or column the schema lacks fails here at once.
#   VORN_TEST_FB_HOST (127.0.0.1), VORN_TEST_FB_PORT, VORN_TEST_FB_PASSWORD, VORN_TEST_FB_DATA
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
host=${VORN_TEST_FB_HOST:-127.0.0.1}
port=${VORN_TEST_FB_PORT:?set VORN_TEST_FB_PORT}
password=${VORN_TEST_FB_PASSWORD:?set VORN_TEST_FB_PASSWORD}
data=${VORN_TEST_FB_DATA:?set VORN_TEST_FB_DATA}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

accounting="$host/$port:$data/check-accounting.fdb"
dictionary="$host/$port:$data/check-dictionary.fdb"
rm -f "$data/check-accounting.fdb" "$data/check-dictionary.fdb"

isql() { isql-fb -q -bail -user SYSDBA -password "$password" "$@"; }

create() {  # database, character set, schema file
  printf "create database '%s' default character set %s;\ninput %s;\ncommit;\n" "$1" "$2" "$3" \
    >"$work/create.sql"
  isql -i "$work/create.sql"
}
create "$accounting" WIN1252 "$root/db/accounting/schema.sql"
create "$dictionary" UTF8 "$root/db/dictionary/schema.sql"

# One file per statement, ":name" parameters turned into "?" (the server knows no names), and the
# marker column's DDL as its own file.
python3 - "$root/tests/db/DesignedStatements.h" "$work" <<'PY'
import re, sys
src = open(sys.argv[1], encoding='utf-8').read()
def unquote(s):
    return re.sub(r'\\(.)', lambda m: {'n': '\n', 'r': '\r'}.get(m.group(1), m.group(1)), s)
def literals(body):
    return ''.join(unquote(m) for m in re.findall(r'"((?:[^"\\]|\\.)*)"', body))
def params_to_marks(sql):
    out, i, quote = [], 0, None
    while i < len(sql):
        c = sql[i]
        if quote:
            quote = None if c == quote else quote
        elif c in "'\"":
            quote = c
        elif c == ':' and i + 1 < len(sql) and (sql[i + 1].isalpha() or sql[i + 1] == '_'):
            j = i + 1
            while j < len(sql) and (sql[j].isalnum() or sql[j] in '_$'):
                j += 1
            out.append('?'); i = j; continue
        out.append(c); i += 1
    return ''.join(out)
for table, db in (('AccountingStatements', 'accounting'), ('DictionaryStatements', 'dictionary')):
    body = re.search(table + r'\[\] = \{(.*?)\n\};', src, re.S).group(1)
    for n, (name, text) in enumerate(re.findall(r'\{"([^"]+)",\n(.*?)\},\n?', body + '\n', re.S)):
        with open(f'{sys.argv[2]}/{db}-{n:02d}-{name}.sql', 'w', encoding='utf-8') as f:
            f.write(params_to_marks(literals(text)) + ';\n')
ddl = re.search(r'MarkerColumnDdl =\s*("[^"]*");', src).group(1)
open(f'{sys.argv[2]}/marker.sql', 'w').write(literals(ddl) + ';\ncommit;\n')
PY
isql "$accounting" -i "$work/marker.sql"

failed=0
for file in "$work"/accounting-*.sql "$work"/dictionary-*.sql; do
  name=$(basename "$file" .sql)
  db=$accounting
  [[ $name == dictionary-* ]] && db=$dictionary
  printf 'set names UTF8;\nconnect '"'"'%s'"'"' user SYSDBA password '"'"'%s'"'"';\nset planonly;\n' \
    "$db" "$password" >"$work/run.sql"
  cat "$file" >>"$work/run.sql"
  if out=$(isql-fb -q -bail -i "$work/run.sql" 2>&1 >/dev/null) && [ -z "$out" ]; then
    echo "ok      ${name#*-??-}"
  else
    echo "FAILED  ${name#*-??-}"; echo "$out" | sed 's/^/        /'; failed=1
  fi
done
rm -f "$data/check-accounting.fdb" "$data/check-dictionary.fdb"
exit $failed
