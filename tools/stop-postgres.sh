#!/usr/bin/env bash
# Stops the throw-away PostgreSQL server of tools/start-postgres.sh and removes its folder:
# the one named by ZORV_PG_DIR, which the start script exports; no other server is touched.
set -euo pipefail

BIN=${ZORV_PG_BIN:-/usr/lib/postgresql/15/bin}
if [ -z "${ZORV_PG_DIR:-}" ]; then
  echo "stop-postgres: ZORV_PG_DIR names no server folder (eval the output of start-postgres.sh)" >&2
  exit 1
fi
DIR=$ZORV_PG_DIR

if [ ! -e "$DIR" ]; then
  echo "stop-postgres: nothing to stop ($DIR does not exist)" >&2
  exit 0
fi
if [ -f "$DIR/data/postmaster.pid" ]; then
  RUNAS=()
  if [ "$(id -u)" -eq 0 ]; then RUNAS=(runuser -u "$(stat -c %U "$DIR/data")" --); fi
  (cd /tmp && "${RUNAS[@]}" "$BIN/pg_ctl" -D "$DIR/data" -m fast -w -t 30 stop >/dev/null) \
    || echo "stop-postgres: pg_ctl stop failed; removing the folder anyway" >&2
fi
rm -rf "$DIR"
echo "stop-postgres: stopped and removed $DIR" >&2
