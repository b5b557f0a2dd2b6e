#!/usr/bin/env bash
# Makes a demo workspace: make-workspace.sh <folder> <folder of the built programs>
set -euo pipefail
ws="$1"
bin="$2"
mkdir -p "$ws/DB" "$ws/logs" "$ws/data"
printf '%s\r\n' \
  "[CONFIGURATION]" "INTERFACE=0" "PORT=0" "TUBE LENGTH=51" "HANDLER=Kolvar7100" \
  "[IO]" "Driver=sim" \
  > "$ws/ZorvCons.ini"
echo "demo workspace made in $ws"
