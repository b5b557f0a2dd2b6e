#!/usr/bin/env bash
# Builds the console and starts it on a demo workspace (./demo, or $ZORV_DEMO): the
# simulated machine, the programmer simulator (started by the console) and an SQLite
# records database. Log in as "demo" with the password "kolvar7100". An existing
# workspace is kept as it is; delete ./demo to start afresh.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build"
ws="${ZORV_DEMO:-$top/demo}"
"$top/tools/build.sh" "$build"

if [ ! -f "$ws/ZorvCons.ini" ]; then
  mkdir -p "$ws"
  "$top/tools/make-workspace.sh" "$ws" "$build/bin"
fi
echo "demo: workspace $ws; log in as 'demo' (password 'kolvar7100' unless DEMO_PASSWORD was set)"

# Without a display the console runs on Xvfb.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/zorvcons" --workspace "$ws" "$@"
fi
exec "$build/bin/zorvcons" --workspace "$ws" "$@"
