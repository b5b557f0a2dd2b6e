#!/usr/bin/env bash
# Builds everything and runs every test: the core on the simulated clock, the Qt forms
# offscreen, the database layer against SQLite and a throw-away PostgreSQL server.
#
#   tools/test.sh [build folder]              # ./build by default
#   tools/test.sh --sanitize [build folder]   # AddressSanitizer and UBSan, ./build-asan
#
# Under the sanitizers any finding fails its test: memory errors and undefined behaviour
# halt the program. Leak detection is on, with Qt's and the drivers' own leaks suppressed
# (tools/lsan.supp).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
sanitize=0
if [ "${1:-}" = --sanitize ]; then sanitize=1; shift; fi
if [ "$sanitize" = 1 ]; then
  build="${1:-$top/build-asan}"
  "$top/tools/build.sh" "$build" -DZORV_SANITIZE=ON
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp:print_suppressions=0"
else
  build="${1:-$top/build}"
  "$top/tools/build.sh" "$build" -DZORV_SANITIZE=OFF
fi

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
# Stops this run's server only (ZORV_PG_DIR from the start script).
stop_pg() { [ "$pg_started" = 1 ] && "$top/tools/stop-postgres.sh" >/dev/null 2>&1 || true; }
trap stop_pg EXIT

ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 900
