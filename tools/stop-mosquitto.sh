#!/usr/bin/env bash
# Stops the throw-away broker of tools/start-mosquitto.sh and removes its folder: the one
# named by ZORV_MQTT_DIR, which the start script exports; no other broker is touched.
set -euo pipefail

if [ -z "${ZORV_MQTT_DIR:-}" ]; then
  echo "stop-mosquitto: ZORV_MQTT_DIR names no broker folder (eval the output of start-mosquitto.sh)" >&2
  exit 1
fi
DIR=$ZORV_MQTT_DIR
if [ ! -e "$DIR" ]; then
  echo "stop-mosquitto: nothing to stop ($DIR does not exist)" >&2
  exit 0
fi
if [ -f "$DIR/pid" ]; then
  pid=$(cat "$DIR/pid")
  # Only the broker of this folder: its command line names the folder's configuration.
  if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$DIR/mosquitto.conf"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
fi
rm -rf "$DIR"
echo "stop-mosquitto: stopped and removed $DIR" >&2
