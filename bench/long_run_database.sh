#!/usr/bin/env bash
# The demo database of a long run, on either backend.
#
#   long_run_database.sh start embedded|postgres SORREL_HOST FOLDER
#       embedded: FOLDER/demo.db (and FOLDER/ger.lng); prints "embedded".
#       postgres: a throw-away cluster (tests/db/odbc/pg_cluster.sh, its facts in
#       FOLDER/pg-cluster.txt) holding the database long_run with the demo rows; prints its
#       ODBC connection string (psqlODBC's Unicode driver by its file, no password: the
#       cluster trusts its socket). The Unicode driver, because the DLLs talk to it through
#       the wide-character calls (the ANSI driver refuses SQL_C_WCHAR fields); the Linux
#       host's narrow calls pass it UTF-8 unchanged.
#   long_run_database.sh stop FOLDER     stops and removes that cluster, if any
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cluster="$here/tests/db/odbc/pg_cluster.sh"

case "$1" in
  start)
    backend=$2 host=$3 folder=$4
    "$host" demo-db "$folder/demo.db" >/dev/null  # the language file too, for both
    if [ "$backend" = embedded ]; then
      echo embedded
      exit 0
    fi
    [ "$backend" = postgres ] || { echo "backend: embedded or postgres" >&2; exit 2; }
    "$cluster" start "$folder/pg-cluster.txt" >/dev/null
    socket=$(sed -n 2p "$folder/pg-cluster.txt")
    createdb -h "$socket" -U sorrel long_run
    constr=$(sed -n 1p "$folder/pg-cluster.txt" | sed 's/Database=sorreltest/Database=long_run/')
    "$host" demo-db --odbc "$constr" >/dev/null
    echo "${constr/psqlodbca.so/psqlodbcw.so}"
    ;;
  stop)
    "$cluster" stop "$2/pg-cluster.txt"
    ;;
  *)
    echo "usage: $0 start embedded|postgres SORREL_HOST FOLDER | stop FOLDER" >&2
    exit 2
    ;;
esac
