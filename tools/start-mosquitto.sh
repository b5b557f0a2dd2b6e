#!/usr/bin/env bash
# Starts a throw-away mosquitto broker on 127.0.0.1 for the live feed's tests and for trying
# the console's [MQTT] feed by hand, with a folder and a port of its own.
#
#   eval "$(bash tools/start-mosquitto.sh)"   # exports ZORV_TEST_MQTT (127.0.0.1:PORT) and ZORV_MQTT_DIR
#   mosquitto_sub -h 127.0.0.1 -p PORT -v -t '#'
#   bash tools/stop-mosquitto.sh             # stops that broker, removes its folder
#
# Each start has a folder (mktemp) and a port of its own below the kernel's ephemeral range,
# taken by the broker's own bind (a port another program holds makes the start try the
# next one), so runs side by side never meet. Anonymous clients are admitted: the broker
# listens on loopback only. The broker saves its sessions and retained messages in its
# folder after every change, so a broker killed and started again there keeps them:
#
#   kill -KILL "$(cat "$ZORV_MQTT_DIR/pid")"                    # the broker dies
#   ZORV_MQTT_PORT=${ZORV_TEST_MQTT#*:} bash tools/start-mosquitto.sh >/dev/null   # back, same port
#
# Stdout carries only the export lines; progress and errors go to stderr.
# Environment: ZORV_MQTT_PORT (a fixed port instead of a free one), ZORV_MQTT_DIR (a fixed
# folder instead of a new one; a broker still running there is stopped first, what it saved
# is kept), ZORV_MQTT_BIN (the broker program, default mosquitto from PATH or /usr/sbin).
set -euo pipefail

say() { echo "start-mosquitto: $*" >&2; }

BIN=${ZORV_MQTT_BIN:-$(command -v mosquitto 2>/dev/null || true)}
if [ -z "$BIN" ] && [ -x /usr/sbin/mosquitto ]; then BIN=/usr/sbin/mosquitto; fi
if [ -z "$BIN" ] || [ ! -x "$BIN" ]; then
  say "no mosquitto broker (Debian package mosquitto)"
  exit 1
fi

if [ -n "${ZORV_MQTT_DIR:-}" ]; then
  DIR=$ZORV_MQTT_DIR
  mkdir -p "$DIR"
  if [ -f "$DIR/pid" ]; then
    old=$(cat "$DIR/pid")
    # Only the broker of this folder: its command line names the folder's configuration.
    if tr '\0' ' ' <"/proc/$old/cmdline" 2>/dev/null | grep -qF "$DIR/mosquitto.conf"; then
      say "stopping the broker still running in $DIR"
      kill "$old" 2>/dev/null || true
      for _ in $(seq 1 50); do kill -0 "$old" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -f "$DIR/pid"
  fi
else
  DIR=$(mktemp -d /tmp/zorv-mqtt.XXXXXXXX)
fi
chmod 700 "$DIR"

# Candidate ports: the one asked for, or up to 20 from a random start in 32000-32767.
if [ -n "${ZORV_MQTT_PORT:-}" ]; then
  PORTS=("$ZORV_MQTT_PORT")
else
  first=$(( $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 768 ))
  PORTS=()
  for i in $(seq 0 19); do PORTS+=($((32000 + (first + i * 37) % 768))); done
fi

started=0
for PORT in "${PORTS[@]}"; do
  if ss -Hltn "sport = :$PORT" 2>/dev/null | grep -q .; then continue; fi
  # As root the broker would switch to the user mosquitto, who may not write here.
  cat >"$DIR/mosquitto.conf" <<CONF
listener $PORT 127.0.0.1
allow_anonymous true
persistence true
persistence_location $DIR/
autosave_interval 1
autosave_on_changes true
log_dest stderr
user $(id -un)
CONF
  : >>"$DIR/broker.log"
  skip=$(wc -l <"$DIR/broker.log")
  setsid "$BIN" -c "$DIR/mosquitto.conf" >>"$DIR/broker.log" 2>&1 </dev/null &
  pid=$!
  echo "$pid" >"$DIR/pid"
  # The broker says "running" once it listens, or ends: at most 10 s.
  for _ in $(seq 1 100); do
    if tail -n +"$((skip + 1))" "$DIR/broker.log" | grep -q ' running'; then started=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$started" = 1 ] && break
  kill "$pid" 2>/dev/null || true
  rm -f "$DIR/pid"
  # Taken between the look and the bind: the next port.
  tail -n +"$((skip + 1))" "$DIR/broker.log" | grep -q "in use" || break
done
if [ "$started" != 1 ]; then
  say "the broker did not start:"
  cat "$DIR/broker.log" >&2
  [ -n "${ZORV_MQTT_DIR:-}" ] || rm -rf "$DIR"
  exit 1
fi
printf '%s\n' "$PORT" >"$DIR/port"
say "mosquitto is listening on 127.0.0.1:$PORT (folder $DIR)"
printf "export ZORV_TEST_MQTT='127.0.0.1:%s'\n" "$PORT"
printf "export ZORV_MQTT_DIR='%s'\n" "$DIR"
