#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the ODBC tests.
#
#   pg_cluster.sh start INFO_FILE [SORREL_HOST]
#                                   makes and starts a cluster in a fresh temporary folder,
#                                   reachable only through a Unix socket there, and writes
#                                   the ODBC connection string into INFO_FILE (line 1), the
#                                   folder (line 2) and a connection string without password
#                                   for the role sorrel_pw, whose password is Geheim-42
#                                   (line 3). With the host program, it also makes the tests'
#                                   template database sorrel_reference with it (init-db).
#   pg_cluster.sh stop INFO_FILE    stops that cluster and removes its folder
#
# PostgreSQL refuses to run as root: as root, the cluster belongs to the ordinary user
# sorrelpg, made on first use.
set -euo pipefail
action=$1
info=$2
host=${3:-}
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
user=$(id -un)
run() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  user=sorrelpg
  id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  run() { runuser -u "$user" -- "$@"; }
fi

case "$action" in
  start)
    [ -f "$info" ] && "$0" stop "$info"  # a cluster left behind by an interrupted run
    dir=$(mktemp -d /tmp/sorrel-pg.XXXXXX)
    chown "$user" "$dir"
    chmod 755 "$dir"
    run "$pg_bin/initdb" -D "$dir/data" -U sorrel --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log"
    # One role that must give its password, for the tests of passwords (line 3 of INFO_FILE).
    sed -i '1i local all sorrel_pw scram-sha-256' "$dir/data/pg_hba.conf"
    run "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -k $dir -c fsync=off -c max_connections=100" start >/dev/null
    run "$pg_bin/createdb" -h "$dir" -U sorrel sorreltest
    run "$pg_bin/psql" -q -h "$dir" -U sorrel -d sorreltest \
      -c "CREATE ROLE sorrel_pw LOGIN PASSWORD 'Geheim-42'" -c "GRANT ALL ON DATABASE sorreltest TO sorrel_pw"
    # The driver by its file, so that the tests do not depend on its registration.
    driver=$(dpkg -L odbc-postgresql 2>/dev/null | grep '/psqlodbca\.so$' | head -1)
    driver=${driver:-PostgreSQL ANSI}
    printf 'Driver={%s};Servername=%s;Port=5432;Database=sorreltest;UID=sorrel\n%s\n%s\n' \
      "$driver" "$dir" "$dir" "Driver={$driver};Servername=$dir;Port=5432;Database=sorreltest;UID=sorrel_pw" >"$info"
    if [ -n "$host" ]; then
      connection="Driver={$driver};Servername=$dir;Port=5432;UID=sorrel"
      run "$pg_bin/createdb" -h "$dir" -U sorrel sorrel_reference
      "$host" init-db --odbc "$connection;Database=sorrel_reference" >/dev/null
    fi
    ;;
  stop)
    [ -f "$info" ] || exit 0
    dir=$(sed -n 2p "$info")
    [ -d "$dir/data" ] && run "$pg_bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null || true
    case "$dir" in /tmp/sorrel-pg.*) rm -rf "$dir" ;; esac
    rm -f "$info"
    ;;
  *)
    echo "usage: $0 start|stop INFO_FILE" >&2
    exit 2
    ;;
esac
