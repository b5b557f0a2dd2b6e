#!/usr/bin/env bash
# Starts a throw-away PostgreSQL 15 server on 127.0.0.1 for the records tests and benchmarks,
# with a database and a role of its own and a password made up at each start.
#
#   eval "$(bash tools/start-postgres.sh)"    # exports ZORV_TEST_PG
#   ...                                      # run the tests
#   bash tools/stop-postgres.sh              # stops the server, removes its folder
#
# Stdout carries only the export line; progress and errors go to stderr.
# Environment: ZORV_PG_PORT (default 55432), ZORV_PG_DIR (default /tmp/zorv-pg-<port>),
# ZORV_PG_BIN (folder of initdb/pg_ctl, default the PostgreSQL 15 server's).
set -euo pipefail

PORT=${ZORV_PG_PORT:-55432}
DIR=${ZORV_PG_DIR:-/tmp/zorv-pg-$PORT}
BIN=${ZORV_PG_BIN:-/usr/lib/postgresql/15/bin}
DB=zorv_test
ROLE=zorv_test

say() { echo "start-postgres: $*" >&2; }

if [ ! -x "$BIN/initdb" ] || [ ! -x "$BIN/pg_ctl" ]; then
  say "no PostgreSQL server in $BIN (Debian package postgresql-15)"
  exit 1
fi

# initdb refuses to run as root: the server then runs as the postgres user (or nobody).
RUNAS=()
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then OWNER=postgres; else OWNER=nobody; fi
  RUNAS=(runuser -u "$OWNER" --)
else
  OWNER=$(id -un)
fi
as_owner() { (cd /tmp && "${RUNAS[@]}" "$@"); }

# A folder left by an earlier run is stopped and removed first.
if [ -e "$DIR" ]; then
  say "removing the old server folder $DIR"
  if [ -f "$DIR/data/postmaster.pid" ]; then
    as_owner "$BIN/pg_ctl" -D "$DIR/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$DIR"
fi

mkdir -p "$DIR"
chmod 700 "$DIR"
[ ${#RUNAS[@]} -eq 0 ] || chown "$OWNER" "$DIR"

PASSWORD=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
printf '%s\n' "$PASSWORD" >"$DIR/superuser.pw"
[ ${#RUNAS[@]} -eq 0 ] || chown "$OWNER" "$DIR/superuser.pw"

as_owner "$BIN/initdb" -D "$DIR/data" -U postgres --pwfile="$DIR/superuser.pw" \
  --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$DIR/initdb.log" 2>&1 \
  || { say "initdb failed:"; cat "$DIR/initdb.log" >&2; exit 1; }

as_owner "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 30 \
  -o "-c listen_addresses=127.0.0.1 -c port=$PORT -c unix_socket_directories=$DIR -c fsync=off" \
  start >/dev/null \
  || { say "the server did not start:"; cat "$DIR/server.log" >&2; exit 1; }

as_owner psql -X -q -v ON_ERROR_STOP=1 -h "$DIR" -p "$PORT" -U postgres -d postgres >/dev/null <<SQL
CREATE ROLE $ROLE LOGIN PASSWORD '$PASSWORD';
CREATE DATABASE $DB OWNER $ROLE ENCODING 'UTF8';
SQL

CONN="DRIVER={PostgreSQL Unicode};Server=127.0.0.1;Port=$PORT;Database=$DB;Uid=$ROLE;Pwd=$PASSWORD;"
printf '%s\n' "$CONN" >"$DIR/connection"
say "PostgreSQL 15 is listening on 127.0.0.1:$PORT (folder $DIR)"
printf "export ZORV_TEST_PG='%s'\n" "$CONN"
