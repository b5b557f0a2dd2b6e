#!/usr/bin/env bash
# Starts a throw-away PostgreSQL 15 server on 127.0.0.1 for the records tests and benchmarks,
# with a database and a role of its own and a password made up at each start.
#
#   eval "$(bash tools/start-postgres.sh)"    # exports ZORV_TEST_PG and ZORV_PG_DIR
#   ...                                      # run the tests
#   bash tools/stop-postgres.sh              # stops that server, removes its folder
#
# Each start has a folder and a port of its own, so runs side by side (two test runs on one
# machine) never touch each other's server: the folder is new (mktemp), and the port is a
# free one below the kernel's ephemeral range, taken by the server's own bind (a port that
# another program holds makes the start try the next one).
#
# Stdout carries only the export lines; progress and errors go to stderr.
# Environment: ZORV_PG_PORT (a fixed port instead of a free one), ZORV_PG_DIR (a fixed
# folder instead of a new one; an old server found there is stopped and removed first),
# ZORV_PG_BIN (folder of initdb/pg_ctl, default the PostgreSQL 15 server's).
set -euo pipefail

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

if [ -n "${ZORV_PG_DIR:-}" ]; then
  DIR=$ZORV_PG_DIR
else
  DIR=$(mktemp -d /tmp/zorv-pg.XXXXXXXX)
fi

# A folder left by an earlier run is stopped and removed first.
if [ -n "${ZORV_PG_DIR:-}" ] && [ -e "$DIR" ]; then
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

# Candidate ports: the one asked for, or up to 20 from a random start in 20000-31999.
if [ -n "${ZORV_PG_PORT:-}" ]; then
  PORTS=("$ZORV_PG_PORT")
else
  first=$((20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 12000))
  PORTS=()
  for i in $(seq 0 19); do PORTS+=($((20000 + (first - 20000 + i * 97) % 12000))); done
fi
started=0
for PORT in "${PORTS[@]}"; do
  if ss -Hltn "sport = :$PORT" 2>/dev/null | grep -q .; then continue; fi
  if as_owner "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -c port=$PORT -c unix_socket_directories=$DIR -c fsync=off" \
    start >/dev/null 2>&1; then
    started=1
    break
  fi
  # Taken between the look and the bind: the next port.
  grep -q "could not bind\|could not create any TCP/IP sockets" "$DIR/server.log" 2>/dev/null || break
done
if [ "$started" != 1 ]; then
  say "the server did not start:"
  cat "$DIR/server.log" >&2
  rm -rf "$DIR"
  exit 1
fi

as_owner psql -X -q -v ON_ERROR_STOP=1 -h "$DIR" -p "$PORT" -U postgres -d postgres >/dev/null <<SQL
CREATE ROLE $ROLE LOGIN PASSWORD '$PASSWORD';
CREATE DATABASE $DB OWNER $ROLE ENCODING 'UTF8';
SQL

CONN="DRIVER={PostgreSQL Unicode};Server=127.0.0.1;Port=$PORT;Database=$DB;Uid=$ROLE;Pwd=$PASSWORD;"
printf '%s\n' "$CONN" >"$DIR/connection"
say "PostgreSQL 15 is listening on 127.0.0.1:$PORT (folder $DIR)"
printf '%s\n' "$PORT" >"$DIR/port"
printf "export ZORV_TEST_PG='%s'\n" "$CONN"
printf "export ZORV_PG_DIR='%s'\n" "$DIR"
