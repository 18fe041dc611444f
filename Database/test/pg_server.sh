#!/bin/sh
# Starts or stops a private PostgreSQL server for the conditions tests, on a Unix socket in DIR.
#   pg_server.sh start DIR SQLFILE...   initdb, start, create databases "conditions" and
#                                        "hardware", load each SQLFILE (a "-- database: NAME" first
#                                        line picks the database, default conditions)
#   pg_server.sh stop DIR               stop the server and remove DIR
# The server runs as the invoking user, or as "postgres" when invoked as root (initdb refuses root).
# Clients connect with PGHOST=DIR/sock PGUSER=onyx (trust authentication, socket only).
set -eu
cmd=$1 dir=$2
shift 2
bindir=${ONYX_PG_BINDIR:-}
if [ -z "$bindir" ]; then
  for d in /usr/lib/postgresql/*/bin; do [ -x "$d/initdb" ] && bindir=$d; done
fi
[ -x "$bindir/pg_ctl" ] || { echo "pg_server.sh: no PostgreSQL server binaries (set ONYX_PG_BINDIR)" >&2; exit 1; }
as_server() {
  # From "/": the server account may not be allowed into the caller's working directory.
  if [ "$(id -u)" = 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}
case $cmd in
start)
  if [ -d "$dir/data" ]; then as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
  mkdir -p "$dir/sock"
  [ "$(id -u)" = 0 ] && chown -R postgres "$dir"
  as_server "$bindir/initdb" -D "$dir/data" -U onyx -A trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -k $dir/sock -c fsync=off -c max_connections=60" start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
  export PGHOST="$dir/sock" PGUSER=onyx
  for db in conditions hardware; do "$bindir/createdb" "$db"; done
  for f in "$@"; do
    db=$(sed -n '1s/^-- database: *//p' "$f")
    "$bindir/psql" -q -X -v ON_ERROR_STOP=1 -d "${db:-conditions}" -f "$f" >/dev/null
  done
  ;;
stop)
  if [ -d "$dir/data" ]; then as_server "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true; fi
  rm -rf "$dir"
  ;;
*) echo "usage: pg_server.sh start|stop DIR [SQLFILE...]" >&2; exit 2 ;;
esac
