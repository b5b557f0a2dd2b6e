#!/usr/bin/env bash
# Brings every Debian package the handler console needs to build, run and test.
# Idempotent and quiet: when everything is present it only asks dpkg and returns. Run it as
# root or as a user who may use sudo: it raises itself with sudo only when it must install
# and is not root. Every name is a real package (no virtual one, which dpkg never reports
# installed and which would make every run install again).
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build ccache
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libgl-dev
  unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql sqlite3 libsqlite3-dev
  postgresql postgresql-client
  libsodium-dev libsdl2-dev libcomedi-dev
  mosquitto mosquitto-clients libmosquitto-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth poppler-utils espeak-ng sox fonts-dejavu-core fonts-liberation
  fonts-nanum qt6-qpa-plugins qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  lintian dpkg-dev file adduser man-db
  python3
)

# One question to dpkg for the whole list; a name it does not know is missing.
installed=" $(dpkg-query -W -f='${db:Status-Status}:${Package} ' "${PACKAGES[@]}" 2>/dev/null || true) "
missing=()
for p in "${PACKAGES[@]}"; do
  [[ "$installed" == *" installed:$p "* ]] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install: missing ${missing[*]}; run this script as root (sudo is not installed)" >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
echo "install: ${missing[*]}"
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
