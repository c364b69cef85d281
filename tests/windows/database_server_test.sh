#!/usr/bin/env bash
# The DLLs against a database server, under wine: wine's odbc32 hands the ODBC calls to the
# host's unixODBC, which loads psqlODBC's Unicode driver, which talks to a throw-away
# PostgreSQL cluster (tests/db/odbc/pg_cluster.sh) holding the reference database with the
# demo rows. In a throw-away WINEPREFIX and ODBC configuration (BUILD_WIN/db-server-test):
#  1. psqlODBC is registered (ODBCSYSINI there, never /etc) under the name of a Windows SQL
#     Server driver, "ODBC Driver 17 for SQL Server", so that the OLE DB string every page
#     writes (Provider=SQLOLEDB.1;Data Source=...;Initial Catalog=...;User ID=...;Password=...)
#     is mapped to it and connects; the debug log must name that driver.
#  2. page_test.vbs once against the embedded database and once against PostgreSQL through
#     that string, with the same answers; odbc32's trace of the latter shows every text
#     going through the wide-character calls (SQLExecDirectW, SQL_C_WCHAR, ...).
#     A server's error naming a role "Jürgen €" reaches the page unchanged (texts/error_text.vbs).
#  3. The round trip of texts/round_trip.json (umlauts, "€", U+1F600 and a 70 000-character
#     text through a check-in's comment, an upload's description and comment and its
#     check-in) on both databases, through `sorrel-host invoke` on Linux and through the DLL:
#     the same answers both ways, the stored texts read straight from the database byte for
#     byte (texts/stored_texts.py), and the uploaded draft read back through the objects
#     (texts/read_back.json: its file named by the description, its content the long text).
# Usage: tests/windows/database_server_test.sh [BUILD_WIN [SORREL_HOST]]   (defaults
# build-win, build/sorrel-host). Installs psqlODBC and PostgreSQL when missing. Exits
# non-zero at the first wrong answer.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_win=$(realpath "${1:-build-win}")
host=$(realpath "${2:-build/sorrel-host}")
here=$PWD/tests/windows
scripts/install-packages.sh odbc-postgresql postgresql libodbc2
work=$build_win/db-server-test
rm -rf "$work"
mkdir -p "$work"

fail() { echo "database_server_test: FAIL: $*" >&2; exit 1; }
win() { wine "$@" 2>>"${wine_log:-$work/wine.log}" | tr -d '\r'; }

# --- the PostgreSQL cluster and its databases, each with the demo rows ---------------------
pg_info=$work/pg.info
stop_all() {
  wineserver -k >/dev/null 2>&1 || true
  tests/db/odbc/pg_cluster.sh stop "$pg_info" || true
}
trap stop_all EXIT
tests/db/odbc/pg_cluster.sh start "$pg_info" "$host"
pg_dir=$(sed -n 2p "$pg_info")
password=Geheim-42  # of the role sorrel_pw (pg_cluster.sh): the pages' strings carry one
ansi_driver=$(dpkg -L odbc-postgresql | grep '/psqlodbca\.so$' | head -1)
unicode_driver=$(dpkg -L odbc-postgresql | grep '/psqlodbcw\.so$' | head -1)
demo_database() {  # name: a new database of sorrel_pw with the reference schema and demo rows
  psql -X -q -h "$pg_dir" -U sorrel -d sorreltest -c "CREATE DATABASE $1 OWNER sorrel_pw"
  SORREL_DB_PASSWORD=$password "$host" demo-db --odbc \
    "Driver={$ansi_driver};Servername=$pg_dir;Port=5432;Database=$1;UID=sorrel_pw" >/dev/null
}
# What a page writes on a Windows site, and what a Linux site writes.
oledb_string() { echo "Provider=SQLOLEDB.1;Data Source=$pg_dir;Initial Catalog=$1;User ID=sorrel_pw;Password=$password"; }
linux_string() { echo "Driver={$ansi_driver};Servername=$pg_dir;Port=5432;Database=$1;UID=sorrel_pw;PWD=$password"; }

# --- the ODBC configuration and the wine prefix ---------------------------------------------
export ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/odbc.ini
mkdir -p "$ODBCSYSINI"
cat >"$ODBCSYSINI/odbcinst.ini" <<INI
[ODBC Driver 17 for SQL Server]
Description=psqlODBC (Unicode) under the name of a Windows SQL Server driver, for this test
Driver=$unicode_driver
INI
: >"$ODBCINI"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
echo "== a fresh WINEPREFIX"
wineboot -i >>"$work/wine.log" 2>&1
drive=$WINEPREFIX/drive_c
mkdir -p "$drive/sorrel" "$drive/bin"  # C:\bin: the debug logs' folder, logging on
cp "$build_win/Sorrel.dll" "$build_win/Quizbox.dll" "$drive/sorrel/"
win regsvr32 /s 'C:\sorrel\Sorrel.dll' || fail "regsvr32 Sorrel.dll"
win regsvr32 /s 'C:\sorrel\Quizbox.dll' || fail "regsvr32 Quizbox.dll"
"$host" demo-db "$work/demo.db" >/dev/null
fresh_folder() {  # Linux folder of a new copy of the demo database, with docs/
  rm -rf "$1" && mkdir -p "$1/docs" && cp "$work/demo.db" "$work/ger.lng" "$1/"
}

# --- page_test.vbs on both databases ----------------------------------------------------------
iconv -f UTF-8 -t CP1252 "$here/page_test.vbs" >"$drive/sorrel/page_test.vbs"
page_test() {  # name [connection string]
  fresh_folder "$drive/sorrel/$1"
  win cscript //nologo 'C:\sorrel\page_test.vbs' "C:\\sorrel\\$1\\" 'C:\sorrel\Sorrel.dll' "${@:2}" \
    >"$work/page_$1.out" || { cat "$work/page_$1.out"; fail "page_test.vbs on $1 (exit $?)"; }
  grep -q "all checks passed" "$work/page_$1.out" || { cat "$work/page_$1.out"; fail "page_test.vbs on $1 stopped early"; }
}
echo "== page_test.vbs on the embedded database"
page_test embedded
echo "== page_test.vbs on PostgreSQL through Provider=SQLOLEDB.1"
demo_database page_pg
# With odbc32's trace: under wine its narrow functions hand the bytes to unixODBC as they are
# (no ANSI code page on the way, unlike Windows' driver manager), so the trace must show
# that texts take the wide-character calls.
trace=$work/odbc_trace.log
wine_log=$trace WINEDEBUG=trace+odbc page_test postgres "$(oledb_string page_pg)"
narrow=$(grep -aE "trace:odbc:SQL(ExecDirect|Prepare|DriverConnect|GetDiagRec|DescribeCol|ColAttribute|ProcedureColumns|PrimaryKeys|GetInfo) \\(" "$trace" |
         grep -av "SQLGetInfo (ConnectionHandle, [0-9A-F]*, InfoType 28," || true)  # 28: a number
[ -z "$narrow" ] || fail "narrow ODBC calls with text: $(echo "$narrow" | head -3)"
grep -aq "trace:odbc:SQLExecDirectW " "$trace" || fail "no SQLExecDirectW in odbc32's trace"
grep -aqE "SQLBindParameter .*fCType 1," "$trace" && fail "a parameter bound as SQL_C_CHAR"
grep -aqE "SQLGetData .*TargetType 1," "$trace" && fail "a field read as SQL_C_CHAR"
grep -aqE "SQLGetData .*TargetType -8," "$trace" || fail "no field read as SQL_C_WCHAR"
echo "odbc32's trace: text through the wide-character calls and SQL_C_WCHAR only"
diff "$work/page_embedded.out" "$work/page_postgres.out" || fail "page_test.vbs answers differently on PostgreSQL"
log=$drive/bin/ulxdebug64.log
grep -aq "ODBC driver for the pages' OLE DB strings: ODBC Driver 17 for SQL Server" "$log" ||
  fail "the debug log does not name the chosen driver: $(grep -a -i driver "$log" | head -3)"
echo "the same answers; the debug log names the driver: $(grep -a -m1 "OLE DB strings" "$log" | cut -d' ' -f3-)"
iconv -f UTF-8 -t CP1252 "$here/texts/error_text.vbs" >"$drive/sorrel/error_text.vbs"
win cscript //nologo 'C:\sorrel\error_text.vbs' "$pg_dir" page_pg >"$work/error_text.out" ||
  { cat "$work/error_text.out"; fail "error_text.vbs (exit $?)"; }
grep -q "came back unchanged" "$work/error_text.out" || { cat "$work/error_text.out"; fail "error_text.vbs stopped early"; }
echo "a server's error naming the role \"Jürgen €\" reaches the page unchanged"

# --- the round trip of texts ----------------------------------------------------------------
python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import same_answers as s
open(sys.argv[2], 'w', encoding='utf-8', newline='').write(s.LONG_TEXT)" "$here" "$work/upload.txt"
answers() {  # side request root (as the side sees it) name
  local side=$1 request=$2 root=$3 name=$4
  if [ "$side" = linux ]; then
    python3 "$here/same_answers.py" linux "$request" "$root" "$host" >"$work/$name.linux"
  else
    python3 "$here/same_answers.py" vbs "$request" "$root" "C:\\sorrel\\$name.txt" "$drive/sorrel/$name.vbs"
    win cscript //nologo "C:\\sorrel\\$name.vbs" || fail "$name.vbs (exit $?)"
    python3 "$here/same_answers.py" windows "$drive/sorrel/$name.txt" "$root" >"$work/$name.wine"
  fi
}
round_trip() {  # database side folder root stored_kind stored_target
  local database=$1 side=$2 folder=$3 root=$4
  fresh_folder "$folder"
  cp "$work/upload.txt" "$folder/"
  answers "$side" "$here/texts/round_trip.json" "$root" "texts_${database}"
  local uploaded
  uploaded=$(python3 "$here/texts/stored_texts.py" "$5" "$6") || fail "$database, $side: the stored texts differ"
  sed "s/%UPLOADED%/$uploaded/g" "$here/texts/read_back.json" >"$work/read_back.json"
  answers "$side" "$work/read_back.json" "$root" "read_back_${database}"
  sed -i "s/$uploaded/<uploaded>/g" "$work/read_back_${database}".*  # a new time-stamp id each
  # GetDraft's file: named from the description as read from the database, the long text in it.
  python3 - "$folder/docs" "$here" <<'PY' || fail "$database, $side: the draft read back differs"
import os, sys
sys.path.insert(0, sys.argv[2])
from same_answers import LONG_TEXT, TEXT
name = [n for n in os.listdir(sys.argv[1]) if n.startswith("Gr") and "[" not in n]
expected = TEXT.replace(":", "_").replace(" ", "_") + ".txt"
if name != [expected]:
    sys.exit("the draft's file is %r, expected %r" % (name, expected))
with open(os.path.join(sys.argv[1], name[0]), encoding="utf-8", newline="") as f:
    if f.read() != LONG_TEXT:
        sys.exit("the draft's content differs")
PY
}
for database in embedded postgres; do
  echo "== texts on $database: sorrel-host invoke and the DLL"
  for side in linux wine; do
    if [ "$side" = linux ]; then folder=$work/texts_linux_$database root=$folder/
    else folder=$drive/sorrel/texts_$database root="C:\\sorrel\\texts_$database\\"; fi
    if [ "$database" = embedded ]; then
      unset SAME_ANSWERS_CONSTR
      round_trip "$database" "$side" "$folder" "$root" sqlite "$folder/demo.db"
    else
      demo_database "texts_$side"
      if [ "$side" = linux ]; then export SAME_ANSWERS_CONSTR=$(linux_string texts_linux)
      else export SAME_ANSWERS_CONSTR=$(oledb_string texts_wine); fi
      round_trip "$database" "$side" "$folder" "$root" postgres "host=$pg_dir dbname=texts_$side user=sorrel"
    fi
  done
  for name in "texts_$database" "read_back_$database"; do
    diff -u "$work/$name.linux" "$work/$name.wine" | cut -c1-300 >&2 && continue
    fail "$name: the DLL answers differently from sorrel-host invoke"
  done
  echo "$database: the texts stored and read back unchanged, the same answers both ways"
done
echo "database_server_test: all passed"
