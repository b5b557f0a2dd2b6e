#!/usr/bin/env bash
# Makes a demo workspace of the handler console:
#   make-workspace.sh [--serial | --together] <folder> <folder of the built programs>
#
# The link to the programmer: by default the remote link alone. --serial: the serial line
# alone (PORT=1, TOGETHER=0): the console opens COM1, which [SERIAL] Device names as the
# link serial/ttyPGM0 in the workspace, made by pgsim (`pgsim --workspace <folder>` makes
# the pty and the link from [PGSIM] SerialPty; tools/demo.sh --serial starts it). The
# console starts no programmer application then and keeps no work report.
# --together: both (PORT=1, TOGETHER=1): the serial line starts the programming and carries
# the results, the remote link loads the work files; pgsim runs both links in one process.
#
# The workspace holds everything the console reads and writes (it runs with the workspace
# as its working directory):
#   ZorvCons.ini      the simulated card ([IO] Driver=sim), the programmer simulator as the
#                     programmer application, started by the console ("Exec pg4uw"), the
#                     remote link on localhost:23023, the work project folder and the voice
#                     folder. Paths inside the workspace are relative to it, so a copy of the
#                     workspace works on its own files; the programs' folder stays absolute.
#                     Readable by its owner only: it can hold passwords.
#   DB/ZorvCons.db    the records database, made by zorv-provision, with the demo operator
#   projects/demo     sample programmer files (the programmer simulator's samples)
#   voice/            spoken prompts made with espeak-ng, when it is installed
#   logs/ data/       the daily program log and the log of refused database statements
#
# The demo operator: ID "demo", password "kolvar7100" (DEMO_ID / DEMO_PASSWORD change them;
# the password goes to zorv-provision on its standard input, never on its command line).
# An existing folder keeps what it holds; the script refuses a workspace with a database.
set -euo pipefail

link=remote
case "${1:-}" in
  --serial) link=serial; shift ;;
  --together) link=together; shift ;;
esac
if [ $# -ne 2 ]; then
  echo "usage: $0 [--serial | --together] <workspace folder> <folder of the built programs>" >&2
  exit 1
fi
top="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$1"
ws="$(cd "$1" && pwd)"
bin="$(cd "$2" && pwd)"
demo_id="${DEMO_ID:-demo}"
demo_password="${DEMO_PASSWORD:-kolvar7100}"
# Below the kernel's ephemeral ports (32768-60999), where a lingering connection could hold it.
remote_port="${DEMO_PORT:-23023}"

for program in zorvcons zorv-provision pgsim libremotelb.so; do
  if [ ! -e "$bin/$program" ]; then
    echo "make-workspace: $bin/$program is missing; build the project first (tools/build.sh)" >&2
    exit 1
  fi
done
if [ -e "$ws/DB/ZorvCons.db" ]; then
  echo "make-workspace: $ws already has a records database; remove the folder to start afresh" >&2
  exit 1
fi

mkdir -p "$ws/DB" "$ws/logs" "$ws/data" "$ws/projects/demo"
if [ "$link" != remote ]; then mkdir -p "$ws/serial"; fi
cp "$top"/sim/pgsim/samples/*.eprj "$top"/sim/pgsim/samples/*.hex "$ws/projects/demo/"

# Voice prompts: voice_NNN=file.wav lines in ascending order.
voice=0
if command -v espeak-ng >/dev/null 2>&1; then
  mkdir -p "$ws/voice"
  : > "$ws/voice/map.ini"
  while IFS='|' read -r number text; do
    file="$(printf 'voice_%03d.wav' "$number")"
    if espeak-ng -w "$ws/voice/$file" "$text" >/dev/null 2>&1; then
      printf 'voice_%03d=%s\r\n' "$number" "$file" >> "$ws/voice/map.ini"
    fi
  done <<'EOF'
1|No device at the queue sensor.
3|Project load failed.
4|No device reached the lade.
5|Supply timer error.
8|Egress jam.
9|Egress timer error.
10|Transfer failure.
11|Device stuck at the lade.
12|Output tube missing.
13|Output tube full.
15|Socket defect.
18|Tube overflow.
19|Check the tubes.
21|Programmer communication failed.
22|Programmer defect.
23|Work finished.
EOF
  if [ -s "$ws/voice/map.ini" ]; then voice=1; fi
fi

# [PGSIM]: the programmer simulator fails about one device in ten; with RandomStart=6 the
# third device is the first to fail.
# INTERFACE: 0x10000 "Exec pg4uw" (the console starts the programmer application) on the
# remote link alone, 0x200000 "Fast hand-off" (each hand-off between the console and the
# sequences wakes its receiver at once; DEMO_FAST_HANDOFF=0 leaves it off), plus 0x20000
# "Voice" when the prompts were made. With the serial line pgsim must be there before the
# console opens COM1, so the demo script starts it.
exec_pg4uw=0
if [ "$link" = remote ]; then exec_pg4uw=$((0x10000)); fi
interface=$((exec_pg4uw | (${DEMO_FAST_HANDOFF:-1} != 0 ? 0x200000 : 0) | (voice ? 0x20000 : 0)))
# The serial line: COM1 is the pty link that pgsim makes in the workspace.
serial_port=0
together=0
case "$link" in
  serial) serial_port=1 ;;
  together) serial_port=1; together=1 ;;
esac
pgsim_serial=""
if [ "$serial_port" != 0 ]; then pgsim_serial="SerialPty=serial/ttyPGM0"; fi
# The INI file may hold passwords: made readable by its owner only before anything goes in.
rm -f "$ws/ZorvCons.ini"
(umask 077 && : > "$ws/ZorvCons.ini")
chmod 600 "$ws/ZorvCons.ini"
{
  printf '%s\r\n' \
    "[CONFIGURATION]" "INTERFACE=$interface" "PORT=$serial_port" "TUBE LENGTH=51" "HANDLER=Kolvar7100" \
    "[REMOTELIB]" "ADDRESS=localhost" "PORT=$remote_port" "TOGETHER=$together" \
    "Programmer=$bin/pgsim" "Library=$bin/libremotelb.so" \
    "[PGSIM]" "OpTime=1500" "Steps=4" "FailRatio=0.1" "RandomStart=6" $pgsim_serial \
    "[TIMES]" "Buzzer=3" "Blower=5" "Repeat=3" "CylinderWork=300" "SliderWork=300" \
    "BlowerWork=200" "ZifferOpen=200" "ZifferClose=300" "InputWait=3000" "SliderWait=600" \
    "TransferWait=1000" "PGM timeout=20" "ProgramDefect=5" "ProgramSimulate=4" \
    "MarkerWork=500" "DryerWork=2000" \
    "[MISC]" "FileExt=hex" "WorkProjectFolder=projects/demo" \
    "[DATABASE]" 'Connection=DRIVER={SQLite3};Database=%s;Timeout=5000;NoCreat=1;' "Path=DB/ZorvCons.db" \
    "[IO]" "Driver=sim"
  if [ "$voice" = 1 ]; then printf '%s\r\n' "[VOICE]" "Folder=voice"; fi
  if [ "$serial_port" != 0 ]; then
    printf '%s\r\n' "[SERIAL]" "Device=serial/ttyPGM%d"
  fi
} >> "$ws/ZorvCons.ini"

# The records database with the demo operator (stored hashed).
(cd "$ws" && printf '%s\n' "$demo_password" |
  "$bin/zorv-provision" --admin-id "$demo_id" --admin-name "Demo Operator" --admin-number 0001)

echo "demo workspace made in $ws ($link link): log in as '$demo_id' with password '$demo_password'"
if [ "$voice" != 1 ]; then echo "(espeak-ng not found: no voice prompts)"; fi
