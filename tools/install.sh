#!/usr/bin/env bash
# Brings every Debian package the handler console needs to build, run and test.
# Idempotent and quiet: when everything is present it only asks dpkg and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libqt6svg6-dev libgl-dev
  unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql sqlite3
  postgresql postgresql-client
  libsodium-dev libsdl2-dev libcomedi-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth poppler-utils espeak-ng sox fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "install: ${missing[*]}"
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
