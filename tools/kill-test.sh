#!/usr/bin/env bash
# Kills the real console with SIGKILL at random moments of real runs and checks that no
# device is lost and none counted twice:
#
#   tools/kill-test.sh [--kills N] [--bin DIR] [--keep] [--seed S] [--speed F]
#
# A demo workspace of its own (tools/make-workspace.sh, the remote-control port chosen at
# random) with a long input tube; N times: the console is started unattended
# (zorvcons --autorun), killed with SIGKILL some seconds into its run (with the programmer
# simulator it started), and the next start brings the work report up to date from the
# device journal. A last run goes to its end and exits. Then:
#   - the work report row equals the devices of the journal (pass and fail),
#   - the row was never ahead of the journal after a kill (no device counted twice),
#   - the device table of the records database holds each journal record once,
#   - the program log's result lines ("ZIF > Programming... OK/FAIL") are at least the
#     journal's devices and at most one more per kill (a device whose result was shown
#     but not yet committed when the kill came; it was not counted either).
# Exit code 0 when all of that holds. --keep leaves the workspace for a look; DEMO_PORT
# names the remote-control port instead of a random one. --speed F runs the console on the
# faster clock (zorvcons --speed F) and waits F times shorter before each kill, so that a
# kill comes after as much of the console's time as without it.
set -euo pipefail

kills=20
top="$(cd "$(dirname "$0")/.." && pwd)"
bin="$top/build/bin"
keep=0
seed=""
speed=1
while [ $# -gt 0 ]; do
  case "$1" in
    --kills) kills="$2"; shift 2 ;;
    --bin) bin="$(cd "$2" && pwd)"; shift 2 ;;
    --keep) keep=1; shift ;;
    --seed) seed="$2"; shift 2 ;;
    --speed) speed="$2"; shift 2 ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    *) echo "kill-test: unknown option $1" >&2; exit 1 ;;
  esac
done
if [ -n "$seed" ]; then RANDOM=$seed; fi
say() { echo "kill-test: $*"; }

folder="$(mktemp -d /tmp/zorv-kill.XXXXXX)"
# A single-instance guard of its own: another console of the same account on this machine
# (a user's, or a second kill test beside this one) must not refuse these runs.
mkdir -m 700 "$folder/run"
export XDG_RUNTIME_DIR="$folder/run"
ws="$folder/demo"
console=0
cleanup() {
  if [ "$console" != 0 ]; then kill -9 "$console" 2>/dev/null || true; fi
  if [ "$keep" = 0 ]; then rm -rf "$folder"; else say "workspace kept in $ws"; fi
}
trap cleanup EXIT

port=${DEMO_PORT:-$((20000 + RANDOM % 3000))}
DEMO_PORT=$port "$top/tools/make-workspace.sh" "$ws" "$bin" >/dev/null
# Quicker devices (0.4 s programming) and a long input tube, so that each run is killed
# in the middle of its work.
sed -i 's/^OpTime=1500\r$/OpTime=400\r/' "$ws/ZorvCons.ini"
printf '[SIM]\r\nInputDevices=400\r\n' >>"$ws/ZorvCons.ini"

journal_counts() {  # "pass fail" of the journal's devices of the demo row
  sqlite3 "$ws/journal/devices.db" \
    "SELECT coalesce(sum(result='pass'),0) || ' ' || coalesce(sum(result='fail'),0) FROM record WHERE report_file='demo.eprj'"
}
row_counts() {  # "pass fail" of the work report row (0 0 before it exists)
  local r
  r="$(sqlite3 "$ws/DB/ZorvCons.db" "SELECT pass || ' ' || fail FROM work_report WHERE eprj_file='demo.eprj'")"
  echo "${r:-0 0}"
}
log_results() {  # result lines of the program log
  cat "$ws"/logs/PGM-*.txt 2>/dev/null | grep -a -c -E '^ZIF > Programming\.\.\. (OK|FAIL)\(' || true
}

start_console() {  # $1: log file
  printf 'kolvar7100\n' >"$folder/password"
  QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy "$bin/zorvcons" --workspace "$ws" --autorun demo \
    --autorun-limit=900 --speed "$speed" <"$folder/password" >"$1" 2>&1 &
  console=$!
}

ahead=0
for k in $(seq 1 "$kills"); do
  start_console "$folder/run-$k.log"
  # Some seconds into the run: the run has started once a device was inserted.
  for _ in $(seq 1 300); do
    grep -q "ZIF > Insertion" "$folder/run-$k.log" 2>/dev/null && break
    kill -0 "$console" 2>/dev/null || break
    sleep 0.1
  done
  wait_ms=$((500 + RANDOM % 12000))
  real_ms=$((wait_ms / speed))
  sleep "$((real_ms / 1000)).$(printf '%03d' $((real_ms % 1000)))"
  children="$(pgrep -P "$console" || true)"
  kill -9 "$console" 2>/dev/null || true
  wait "$console" 2>/dev/null || true
  console=0
  for c in $children; do kill -9 "$c" 2>/dev/null || true; done
  read -r jp jf <<<"$(journal_counts)"
  read -r rp rf <<<"$(row_counts)"
  if [ "$rp" -gt "$jp" ] || [ "$rf" -gt "$jf" ]; then ahead=$((ahead + 1)); fi
  say "kill $k after $wait_ms ms of running: journal $jp pass $jf fail, row $rp pass $rf fail (written before the kill)"
done

# The last run, to its end: a short tube.
sed -i 's/^InputDevices=400\r$/InputDevices=10\r/' "$ws/ZorvCons.ini"
start_console "$folder/run-last.log"
rc=0
wait "$console" || rc=$?
console=0
recovered="$(grep -a -h "devices recovered into the work report" "$ws"/logs/PGM-*.txt | sed 's/.*: \([0-9]*\) devices.*/\1/' | awk '{ n += $1 } END { print n + 0 }')"
read -r jp jf <<<"$(journal_counts)"
read -r rp rf <<<"$(row_counts)"
table="$(sqlite3 "$ws/DB/ZorvCons.db" "SELECT count(*) || ' ' || count(DISTINCT uid) FROM device_record")"
read -r tn tu <<<"$table"
records="$(sqlite3 "$ws/journal/devices.db" "SELECT count(*) FROM record")"
lines="$(log_results)"

say "$kills kills; the last run ended with code $rc"
say "journal: $records devices ($jp pass, $jf fail); work report row: $rp pass, $rf fail"
say "recovered at the starts after the kills: $recovered devices in all"
say "device table: $tn rows, $tu distinct uids"
say "program log: $lines result lines ($((lines - records)) shown but not committed when a kill came)"
fail=0
if [ "$rc" != 0 ]; then say "FAILED: the last run did not end well (see $folder/run-last.log)"; fail=1; fi
if [ "$jp" != "$rp" ] || [ "$jf" != "$rf" ]; then say "FAILED: the row differs from the journal"; fail=1; fi
if [ "$ahead" != 0 ]; then say "FAILED: the row was ahead of the journal after $ahead kills"; fail=1; fi
if [ "$tn" != "$records" ] || [ "$tu" != "$records" ]; then say "FAILED: the device table differs from the journal"; fail=1; fi
if [ "$lines" -lt "$records" ] || [ "$lines" -gt $((records + kills)) ]; then
  say "FAILED: the program log's results do not match the journal"; fail=1
fi
if [ "$fail" = 0 ]; then say "OK: the row equals the devices of the journal after $kills kills"; fi
exit "$fail"
