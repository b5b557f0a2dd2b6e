#!/usr/bin/env bash
# The whole console faster than life, measured: the unattended run (zorvcons --autorun) on a
# demo workspace of make-workspace.sh, with pgsim started by the console, the SQLite
# records database and the simulated machine, on the faster clock (--speed).
#
#   bench/app/autorun_bench.sh [--speed F] [--demo N] [--long N] [--faults M] [build folder]
#
# 1. the demo: N devices (500) of the workspace as made (1.5 s programming, one in ten
#    failing), the machine and production windows open beside the console; prints the
#    wall time and the devices per minute of wall time.
# 2. the long run: N devices (10000; 0 leaves it out) with the programmer failing one in
#    ten and a hardware error in fifty, and one of the machine's troubles about every M
#    devices (100); prints the devices, the alarms, the counts of the form, the row and the
#    log against the tubes, the console's resident set at the start and the end of the run
#    and the wall time.
# Each run's whole output is kept in the workspace folder (printed at the end). No display
# needed (QT_QPA_PLATFORM=offscreen). The console's scan runs at real-time priority when
# the user may (root, or rtprio in limits.conf); without it a loaded machine shows more
# "Can not capture egress-sensor." alarms (each cleared as any other).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
speed=50
demo=500
long=10000
faults=100
while [ $# -gt 0 ]; do
  case "$1" in
    --speed) speed="$2"; shift 2 ;;
    --demo) demo="$2"; shift 2 ;;
    --long) long="$2"; shift 2 ;;
    --faults) faults="$2"; shift 2 ;;
    *) break ;;
  esac
done
build="${1:-$top/build}"
bin="$build/bin"
for p in zorvcons pgsim zorv-provision libremotelb.so; do
  [ -e "$bin/$p" ] || { echo "autorun_bench: $bin/$p is missing (tools/build.sh)" >&2; exit 1; }
done
out="$(mktemp -d /tmp/zorv-autorun-bench.XXXXXX)"
echo "autorun_bench: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load$(uptime | sed 's/.*load average//')"

rss_of() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# run NAME DEVICES [console options]: one unattended run; sets wall, rss_start, rss_end.
run() {
  local name="$1" devices="$2"
  shift 2
  local ws="$out/$name"
  DEMO_PORT="$(( 24000 + RANDOM % 4000 ))" bash "$top/tools/make-workspace.sh" "$ws" "$bin" >/dev/null
  mkdir -p "$ws/runtime" && chmod 700 "$ws/runtime"
  if [ "$name" = long ]; then
    sed -i 's/^FailRatio=.*/FailRatio=0.1\r\nHwErrorRatio=0.02\r/' "$ws/ZorvCons.ini"
  fi
  local t0 t1 pid
  t0="$(date +%s.%N)"
  printf 'kolvar7100\n' | XDG_RUNTIME_DIR="$ws/runtime" QT_QPA_PLATFORM=offscreen \
    "$bin/zorvcons" --workspace "$ws" --autorun demo --speed "$speed" --autorun-devices "$devices" \
    --autorun-limit 86400 "$@" > "$ws/autorun.out" 2>&1 &
  pid=$!
  rss_start=0
  rss_end=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$rss_start" = 0 ] && grep -q '^autorun: START' "$ws/autorun.out"; then rss_start="$(rss_of "$pid")"; fi
    if ! grep -q '^autorun: the run has ended' "$ws/autorun.out"; then
      r="$(rss_of "$pid")"
      [ -n "$r" ] && [ "$r" != 0 ] && rss_end="$r"
    fi
    sleep 0.5
  done
  local rc=0
  wait "$pid" || rc=$?
  t1="$(date +%s.%N)"
  wall="$(echo "$t1 - $t0" | bc)"
  echo "autorun_bench: $name: exit code $rc, $devices devices in $(printf '%.1f' "$wall") s of wall time" \
       "($(echo "$devices * 60 / $wall" | bc) devices per minute), speed $speed"
  grep -E '^autorun: (windows open|counted|the tubes|failed|database)' "$ws/autorun.out" | sed 's/^/  /'
  echo "  alarms: $(grep -c '^autorun: the machine stopped' "$ws/autorun.out" || true)," \
       "troubles caused: $(grep -c '^autorun: trouble at the machine' "$ws/autorun.out" || true)," \
       "full tubes emptied: $(grep -c 'tube is full: taken out' "$ws/autorun.out" || true)"
  echo "  RSS of the console: $rss_start kB at the start of the run, $rss_end kB at its end"
  return "$rc"
}

status=0
if [ "$demo" -gt 0 ]; then run demo "$demo" || status=1; fi
if [ "$long" -gt 0 ]; then run long "$long" --autorun-faults "$faults" || status=1; fi
echo "autorun_bench: load at the end$(uptime | sed 's/.*load average//'); the runs' output in $out"
exit "$status"
