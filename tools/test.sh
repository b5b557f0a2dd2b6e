#!/usr/bin/env bash
# Builds everything and runs every test: the core on the simulated clock, the Qt forms
# offscreen, the database layer against SQLite and a throw-away PostgreSQL server, the live
# feed against throw-away mosquitto brokers. First of all the layer check (tools/layers.txt).
#
#   tools/test.sh [build folder]              # ./build by default
#   tools/test.sh --sanitize [build folder]   # AddressSanitizer and UBSan, ./build-asan
#                                             # (what the suite runs: the target suite)
#   tools/test.sh --tsan [build folder]       # ThreadSanitizer, core tests only, ./build-tsan
#
# Under the sanitizers any finding fails its test: memory errors and undefined behaviour
# halt the program. Leak detection is on, with Qt's and the drivers' own leaks suppressed
# (tools/lsan.supp). The ThreadSanitizer run builds only the core and end-to-end tests (the
# target core_tests, label "core"): the widget tests would report Qt's own synchronisation,
# which Debian's Qt does not show to the sanitizer. tools/tsan.supp says what is suppressed.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
mode=plain
case "${1:-}" in
  --sanitize) mode=asan; shift ;;
  --tsan) mode=tsan; shift ;;
esac
# The includes point one way, down the layers of tools/layers.txt; an include that points
# up (or a folder without a layer) stops the run before the build, naming the file and line.
python3 "$top/tools/check-layers.py" "$top"
ctest_args=()
case "$mode" in
  asan)
    build="${1:-$top/build-asan}"
    # What the suite runs (the target suite), not the benchmarks.
    "$top/tools/build.sh" --target suite "$build" -DZORV_SANITIZE=ON
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp:print_suppressions=0"
    ;;
  tsan)
    # ThreadSanitizer's shadow memory needs the address space layout of at most 28 random
    # bits; kernels that randomise more make every instrumented program fail at its start
    # ("unexpected memory mapping"). Then the run goes on without address randomisation
    # (setarch -R, this process and its children only).
    bits="$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)"
    if [ "$bits" -gt 28 ] && [ -z "${ZORV_TSAN_NORANDOM:-}" ]; then
      if setarch "$(uname -m)" -R true 2>/dev/null; then
        export ZORV_TSAN_NORANDOM=1
        exec setarch "$(uname -m)" -R "$0" --tsan "$@"
      fi
      echo "test: vm.mmap_rnd_bits is $bits and setarch -R is refused here; ThreadSanitizer" \
           "may fail to start (sysctl -w vm.mmap_rnd_bits=28 as root mends it)" >&2
    fi
    build="${1:-$top/build-tsan}"
    "$top/tools/build.sh" --target core_tests "$build" -DZORV_SANITIZE=thread -DZORV_BENCH=OFF
    # Any report fails its test (exit code 66) after the whole test has run.
    export TSAN_OPTIONS="suppressions=$top/tools/tsan.supp:second_deadlock_stack=1:exitcode=66"
    ctest_args=(-L core)
    ;;
  *)
    build="${1:-$top/build}"
    "$top/tools/build.sh" "$build" -DZORV_SANITIZE=OFF
    ;;
esac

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
# A throw-away MQTT broker for the live feed's cases that read a whole console run; the
# feed's other cases start brokers of their own. Without mosquitto those cases are skipped.
mqtt_started=0
if [ -x "$top/tools/start-mosquitto.sh" ] && [ -z "${ZORV_TEST_MQTT:-}" ]; then
  if mqtt_env="$("$top/tools/start-mosquitto.sh")"; then
    eval "$mqtt_env"
    mqtt_started=1
  else
    echo "test: mosquitto could not be started; its cases will be skipped" >&2
  fi
fi
# Stops this run's server and broker only (ZORV_PG_DIR, ZORV_MQTT_DIR from the start scripts).
stop_servers() {
  [ "$pg_started" = 1 ] && "$top/tools/stop-postgres.sh" >/dev/null 2>&1 || true
  [ "$mqtt_started" = 1 ] && "$top/tools/stop-mosquitto.sh" >/dev/null 2>&1 || true
}
trap stop_servers EXIT

ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 900 "${ctest_args[@]}"
