#!/usr/bin/env bash
# Builds the console and starts it on a demo workspace (./demo, or $ZORV_DEMO): the
# simulated machine, the programmer simulator (started by the console) and an SQLite
# records database. An existing workspace is kept as it is; delete ./demo to start afresh.
#
#   tools/demo.sh [-j N] [--serial | --together] [console options]
#
# It builds only what the demo runs: zorvcons, pgsim, libremotelb.so and zorv-provision
# (which makes the workspace's database), into ./build, with N jobs (-j N or --jobs N;
# by default as many as the machine has CPUs).
#
# --serial: the programmer over the serial line alone, in the workspace ./demo-serial;
# --together: the serial line and the remote link, in ./demo-together. pgsim makes the
# serial line's pty (the link serial/ttyPGM0 in the workspace, COM1 to the console), so
# this script starts it before the console and stops it when the console has ended.
#
# With a display the console is the interactive demo: log in as "demo" with the password
# "kolvar7100" (DEMO_ID / DEMO_PASSWORD choose others when the workspace is made).
# Without a display it runs the demo unattended (zorvcons --autorun): it logs in, applies the
# demo work project, runs the input tube's devices, ends the run and exits, with the
# console's log in the terminal; the exit code tells whether it all went well.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"
jobs="$(nproc)"
link=""
while [ $# -gt 0 ]; do
  case "$1" in
    -j|--jobs) jobs="${2:-}"; shift 2 || shift ;;
    -j*) jobs="${1#-j}"; shift ;;
    --jobs=*) jobs="${1#--jobs=}"; shift ;;
    --serial|--together) link="${1#--}"; shift ;;
    *) break ;;
  esac
done
case "$jobs" in
  ''|*[!0-9]*|0) echo "demo: the number of build jobs must be a positive number (-j N)" >&2; exit 2 ;;
esac
ws="${ZORV_DEMO:-$top/demo${link:+-$link}}"

# The first build compiles the console's whole tree below its programs: say so before it
# starts. Measured on 2026-12-19 on a clean build folder without a compiler cache, with
# -j 4 on a 15-CPU Debian 12 VM (AMD EPYC) that other builds kept loaded (load average 23
# at the start, 9 at the end): 189 build steps in 2 min 21 s.
demo_targets=(zorvcons pgsim remotelb zorv-provision)
if [ ! -x "$build/bin/zorvcons" ]; then
  echo "demo: first build of ${demo_targets[*]} into $build with $jobs jobs: about 2 1/2 minutes with 4 jobs on a loaded 15-CPU machine, longer with fewer jobs or CPUs; later runs build only what changed"
fi
started=$SECONDS
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target "${demo_targets[@]}"
echo "demo: built in $((SECONDS - started)) s"

if [ ! -f "$ws/ZorvCons.ini" ]; then
  mkdir -p "$ws"
  "$top/tools/make-workspace.sh" ${link:+--$link} "$ws" "$build/bin"
fi

pgsim_pid=""
stop_pgsim() {
  if [ -n "$pgsim_pid" ] && kill -0 "$pgsim_pid" 2>/dev/null; then
    kill -TERM "$pgsim_pid" 2>/dev/null || true
    wait "$pgsim_pid" 2>/dev/null || true
  fi
  pgsim_pid=""
}
if [ -n "$link" ]; then
  serial_link="$ws/serial/ttyPGM0"
  # In the workspace, as the console would start it: the work files' paths are relative.
  (cd "$ws" && exec "$build/bin/pgsim" --workspace "$ws") &
  pgsim_pid=$!
  trap stop_pgsim EXIT
  # The console opens COM1 at once: wait (at most 10 s) for pgsim's pty link.
  for _ in $(seq 100); do
    if [ -L "$serial_link" ] || ! kill -0 "$pgsim_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [ ! -L "$serial_link" ]; then
    echo "demo: pgsim did not make the serial line $serial_link" >&2
    exit 1
  fi
fi

rc=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display: the demo runs unattended in $ws"
  # The password goes on standard input, never on the command line.
  printf '%s\n' "${DEMO_PASSWORD:-kolvar7100}" |
    QT_QPA_PLATFORM=offscreen "$build/bin/zorvcons" --workspace "$ws" --autorun "${DEMO_ID:-demo}" "$@" || rc=$?
  exit "$rc"
fi
echo "demo: workspace $ws; log in as '${DEMO_ID:-demo}' (password 'kolvar7100' unless DEMO_PASSWORD was set)"
if [ -z "$link" ]; then exec "$build/bin/zorvcons" --workspace "$ws" "$@"; fi
"$build/bin/zorvcons" --workspace "$ws" "$@" || rc=$?
exit "$rc"
