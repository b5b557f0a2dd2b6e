#!/usr/bin/env bash
# Builds the Debian package zorvcons, checks it with lintian (any error fails), installs it
# with apt-get as a shop's IT person would, runs the installed programs, the console's first
# start on an empty workspace and a provisioning into a temporary folder from the installed
# files, then purges the package again.
#
#   tools/package-check.sh [build folder]     # ./build by default
#
# Needs root or sudo (apt-get). A zorvcons package that was installed before is left alone:
# the check refuses to run rather than remove it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
say() { echo "package-check: $*"; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if dpkg-query -W -f='${db:Status-Status}' zorvcons 2>/dev/null | grep -q '^installed$'; then
  say "zorvcons is already installed on this machine; remove it first (apt-get purge zorvcons)" >&2
  exit 1
fi

"$top/tools/build.sh" "$build"
rm -f "$build"/zorvcons_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/zorvcons_*.deb)"
version="$(dpkg-deb -f "$deb" Version)"
say "built $deb"

# lintian: errors fail the check, warnings are listed.
lintian_out="$(lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true)"
if [ -n "$lintian_out" ]; then echo "$lintian_out"; fi
if ! lintian --fail-on error "$deb" >/dev/null 2>&1; then
  say "lintian found errors" >&2
  exit 1
fi
say "lintian: no error ($(printf '%s\n' "$lintian_out" | grep -c '^W:' || true) warnings)"

work="$(mktemp -d /tmp/zorv-package-check.XXXXXX)"
installed=0
accounts=()
cleanup() {
  for op in "${accounts[@]}"; do
    $SUDO userdel "$op" >/dev/null 2>&1 || true
    if getent group "$op" >/dev/null; then $SUDO groupdel "$op" >/dev/null 2>&1 || true; fi
  done
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -qq zorvcons >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# apt-get needs the path to look like a file ("./"), and a folder it may read as _apt.
cp "$deb" "$work/"
chmod 755 "$work"
chmod 644 "$work/$(basename "$deb")"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$work/$(basename "$deb")" >/dev/null
installed=1
say "installed $(basename "$deb")"

fail() { say "$*" >&2; exit 1; }
[ "$(command -v zorvcons)" = /usr/bin/zorvcons ] || fail "zorvcons is not /usr/bin/zorvcons"
[ "$(zorvcons --version)" = "zorvcons $version" ] || fail "zorvcons --version: $(zorvcons --version)"
[ "$(zorv-provision --version)" = "zorv-provision $version" ] || fail "zorv-provision --version"
[ "$(pgsim --version)" = "pgsim $version" ] || fail "pgsim --version"
zorv-provision --help | grep -q '^usage: zorv-provision' || fail "zorv-provision --help"
zorvcons --help | grep -q '^usage: zorvcons' || fail "zorvcons --help"
[ -f /usr/lib/zorvcons/libremotelb.so ] || fail "the remote-control library is missing"
for page in zorvcons zorv-provision pgsim; do
  man -w "$page" >/dev/null 2>&1 || fail "no man page for $page"
done
man -w 5 zorvcons.ini >/dev/null 2>&1 || fail "no man page zorvcons.ini(5)"
man 5 zorvcons.ini 2>/dev/null | grep -q 'TUBE LENGTH' || fail "zorvcons.ini(5) does not list the keys"
grep -q '^;TUBE LENGTH=51' /usr/share/doc/zorvcons/examples/ZorvCons.ini || fail "the example ZorvCons.ini is missing or wrong"
getent group zorv >/dev/null || fail "the group zorv was not made"
[ "$(stat -c '%a %U %G' /var/lib/zorvcons)" = "2770 root zorv" ] || fail "/var/lib/zorvcons: $(stat -c '%a %U %G' /var/lib/zorvcons)"

# The first start on an empty workspace, unattended (every box is printed and answered):
# the box that says how to provision, and the failed start's code 1.
mkdir -m 700 "$work/empty" "$work/run"
set +e
first="$(cd "$work/empty" && printf 'x\n' | XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
  timeout 60 zorvcons --autorun admin 2>&1)"
code=$?
set -e
[ "$code" = 1 ] && printf '%s\n' "$first" | grep -q 'box "No records database": The workspace ' \
  || { printf '%s\n' "$first" >&2; fail "the first start on an empty workspace (code $code)"; }
[ ! -e "$work/empty/DB/ZorvCons.db" ] || fail "the first start left a database"
say "the first start on an empty workspace says how to provision"

# A provisioning from the installed files only: the default connection string through the
# SQLite ODBC driver the package depends on, the administrator's password on stdin.
mkdir "$work/ws"
(cd "$work/ws" && printf 'check-pw\n' | zorv-provision --admin-id admin --admin-name "Package Check" >/dev/null) \
  || fail "zorv-provision failed in $work/ws"
members="$(sqlite3 "$work/ws/DB/ZorvCons.db" 'SELECT count(*) FROM member;')"
[ "$members" = 1 ] || fail "the provisioned database holds $members members"
say "provisioned $work/ws/DB/ZorvCons.db from the installed files"

# Two operator accounts of the group zorv (throw-away ones, removed again) in a workspace
# laid out like /var/lib/zorvcons: what one provisions, the other writes, and it finds the
# tables there.
mkdir "$work/line"
$SUDO chown root:zorv "$work/line"
$SUDO chmod 2770 "$work/line"
for op in "zpc$$a" "zpc$$b"; do
  $SUDO useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    --user-group --groups zorv "$op"
  accounts+=("$op")
done
as_operator() {  # ACCOUNT COMMAND...: in the workspace, in the account's groups, umask 022
  local who="$1"
  shift
  $SUDO setpriv --reuid="$who" --regid="$who" --init-groups -- env HOME=/nonexistent \
    sh -c 'umask 022 && cd "$0" && exec "$@"' "$work/line" "$@"
}
printf 'check-pw\n' | as_operator "${accounts[0]}" zorv-provision --admin-id admin --admin-name "Package Check" \
  >/dev/null || fail "zorv-provision failed as ${accounts[0]} in $work/line"
[ "$(stat -c '%a %G' "$work/line/DB")" = "2770 zorv" ] || fail "DB/: $(stat -c '%a %G' "$work/line/DB")"
[ "$(stat -c '%a %G' "$work/line/DB/ZorvCons.db")" = "660 zorv" ] \
  || fail "DB/ZorvCons.db: $(stat -c '%a %G' "$work/line/DB/ZorvCons.db")"
as_operator "${accounts[1]}" sqlite3 DB/ZorvCons.db \
  "INSERT INTO work_report (device, eprj_file, date1, total) VALUES ('B', 'b.eprj', '2024/01/02', 1);" \
  || fail "${accounts[1]} cannot write the database that ${accounts[0]} provisioned"
set +e
as_operator "${accounts[1]}" zorv-provision >/dev/null 2>&1
code=$?
set -e
[ "$code" = 4 ] || fail "zorv-provision as ${accounts[1]} ended with $code, not 4 (the tables exist)"
say "two operators of the group zorv share the database that one of them provisioned"

DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -qq zorvcons >/dev/null
installed=0
[ ! -e /usr/bin/zorvcons ] && [ ! -e /usr/lib/zorvcons ] && [ ! -e /etc/security/limits.d/zorvcons.conf ] \
  || fail "files are left after the purge"
say "removed again; package $(basename "$deb") passes"
