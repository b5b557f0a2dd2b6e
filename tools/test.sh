#!/usr/bin/env bash
# Builds everything and runs every test: the core on the simulated clock, the Qt forms
# offscreen, the database layer against SQLite and a throw-away PostgreSQL server.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
"$top/tools/build.sh" "$build"

export QT_QPA_PLATFORM=offscreen
pg_started=0
if [ -x "$top/tools/start-postgres.sh" ] && [ -z "${ZORV_TEST_PG:-}" ]; then
  if pg_env="$("$top/tools/start-postgres.sh")"; then
    eval "$pg_env"
    pg_started=1
  else
    echo "test: PostgreSQL could not be started; its cases will be skipped" >&2
  fi
fi
stop_pg() { [ "$pg_started" = 1 ] && "$top/tools/stop-postgres.sh" >/dev/null 2>&1 || true; }
trap stop_pg EXIT

ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 900
