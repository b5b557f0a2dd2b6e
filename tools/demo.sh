#!/usr/bin/env bash
# Builds the console and starts it on a demo workspace (./demo, or $ZORV_DEMO): the
# simulated machine, the programmer simulator (started by the console) and an SQLite
# records database. An existing workspace is kept as it is; delete ./demo to start afresh.
#
# With a display the console is the interactive demo: log in as "demo" with the password
# "kolvar7100" (DEMO_ID / DEMO_PASSWORD choose others when the workspace is made).
# Without a display it runs the demo unattended (zorvcons --autorun): it logs in, applies the
# demo work project, runs the input tube's devices, ends the run and exits, with the
# console's log in the terminal; the exit code tells whether it all went well.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"
ws="${ZORV_DEMO:-$top/demo}"
"$top/tools/build.sh" "$build"

if [ ! -f "$ws/ZorvCons.ini" ]; then
  mkdir -p "$ws"
  "$top/tools/make-workspace.sh" "$ws" "$build/bin"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display: the demo runs unattended in $ws"
  # The password goes on standard input, never on the command line.
  printf '%s\n' "${DEMO_PASSWORD:-kolvar7100}" |
    QT_QPA_PLATFORM=offscreen "$build/bin/zorvcons" --workspace "$ws" --autorun "${DEMO_ID:-demo}" "$@"
  exit
fi
echo "demo: workspace $ws; log in as '${DEMO_ID:-demo}' (password 'kolvar7100' unless DEMO_PASSWORD was set)"
exec "$build/bin/zorvcons" --workspace "$ws" "$@"
