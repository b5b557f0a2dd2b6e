#!/usr/bin/env bash
# Stops the throw-away PostgreSQL server of tools/start-postgres.sh and removes its folder.
# Same environment as the start script (ZORV_PG_PORT, ZORV_PG_DIR, ZORV_PG_BIN).
set -euo pipefail

PORT=${ZORV_PG_PORT:-55432}
DIR=${ZORV_PG_DIR:-/tmp/zorv-pg-$PORT}
BIN=${ZORV_PG_BIN:-/usr/lib/postgresql/15/bin}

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
