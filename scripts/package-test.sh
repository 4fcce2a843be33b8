#!/bin/bash
# The Debian package as an administrator gets it: builds it (scripts/package.sh), checks it with lintian,
# installs it with apt-get, runs the installed program as an ordinary user against a private Firebird
# server and the local bank stand-ins (unattended, and once interactively on a virtual display), checks
# the rows it wrote and the files it left in the user's data folder (the program's own INI), and purges
# the package again.
#
# Run as root on a machine where no other arfolyam package matters (CI): the package is purged at the end.
# Needs a build with the tests' tools (bankfixture; scripts/build.sh). PACKAGE_TEST_USER names the ordinary
# user (default arfolyamtest; made, and removed again, when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BIN=$ROOT/${BUILD_DIR:-build}/bin
TEST_USER=${PACKAGE_TEST_USER:-arfolyamtest}
INSTALLED=/opt/arfolyam

[ "$(id -u)" = 0 ] || { echo "package-test: needs root (apt-get install, a user of its own)" >&2; exit 1; }
[ -x "$BIN/bankfixture" ] || { echo "package-test: $BIN/bankfixture is missing; run scripts/build.sh first" >&2; exit 1; }
if dpkg -s arfolyam >/dev/null 2>&1; then
    echo "package-test: an arfolyam package is installed already; this test would purge it" >&2
    exit 1
fi

fail() { echo "package-test: FAILED: $*" >&2; exit 1; }
step() { echo "package-test: $*"; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/arfolyam-package.XXXXXX")
FBDIR=$WORK/fbserver
BANKS_PID=
GUI_PID=
XVFB_PID=
fb_started=0
user_made=0
group_added=0
installed=0

stop_pid() {
    kill -TERM "$1" 2>/dev/null || return 0
    for _ in $(seq 20); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

cleanup() {
    set +e
    [ -n "$GUI_PID" ] && stop_pid "$GUI_PID"
    [ -n "$XVFB_PID" ] && stop_pid "$XVFB_PID"
    [ -n "$BANKS_PID" ] && stop_pid "$BANKS_PID"
    [ $fb_started = 1 ] && "$ROOT/scripts/fbserver.sh" stop "$FBDIR" >/dev/null
    rm -f "$INSTALLED/zwin2025.ini" "$INSTALLED/arfolyam.ini"
    [ $installed = 1 ] && apt-get purge -y -qq -o DPkg::Lock::Timeout=600 arfolyam >/dev/null
    [ $group_added = 1 ] && [ $user_made = 0 ] && gpasswd -d "$TEST_USER" arfolyam >/dev/null
    [ $user_made = 1 ] && userdel -r "$TEST_USER" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the package -------------------------------------------------------------------------------------------
DEB=$(sh scripts/package.sh | tail -n 1)
[ -f "$DEB" ] || fail "scripts/package.sh made no package"
step "built $DEB"
dpkg-deb --info "$DEB" | sed -n 's/^ \(Version\|Depends\): /  \1: /p'
[ "$(dpkg-deb --field "$DEB" Version)" = "$(sed -n 's/^project(arfolyam VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] \
    || fail "the package's version is not the project's"
dpkg-deb --field "$DEB" Depends | grep -q 'libfbclient2' || fail "the dependencies miss the Firebird client"

step "lintian"
lintian --fail-on error --tag-display-limit 0 "$DEB" | tee "$WORK/lintian.txt" || fail "lintian reports errors"

# --- install -----------------------------------------------------------------------------------------------
step "apt-get install"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$(readlink -f "$DEB")" >/dev/null
[ "$(readlink /usr/bin/arfolyam)" = "$INSTALLED/arfolyam" ] || fail "/usr/bin/arfolyam is not a link to $INSTALLED/arfolyam"
[ "$(readlink /usr/bin/zwincred)" = "$INSTALLED/zwincred" ] || fail "/usr/bin/zwincred is not a link to $INSTALLED/zwincred"
[ "$(stat -c '%U:%G %a' "$INSTALLED/arfolyam-keys.ini")" = "root:arfolyam 640" ] \
    || fail "keys file is $(stat -c '%U:%G %a' "$INSTALLED/arfolyam-keys.ini"), not root:arfolyam 640"
dpkg-deb --contents "$DEB" >"$WORK/contents.txt"
# A minimal image may tell dpkg to leave manual pages and documentation out (path-exclude).
excluded_by_dpkg() {
    local pattern
    while read -r pattern; do
        # shellcheck disable=SC2254
        case $1 in $pattern) return 0 ;; esac
    done < <(sed -n 's/^path-exclude=\{0,1\}[[:space:]]*//p' /etc/dpkg/dpkg.cfg.d/* 2>/dev/null)
    return 1
}
for f in /usr/share/man/man1/arfolyam.1.gz /usr/share/man/man1/zwincred.1.gz \
         /usr/share/doc/arfolyam/examples/arfolyam.service /usr/share/doc/arfolyam/examples/arfolyam.timer \
         /usr/share/doc/arfolyam/examples/arfolyam.cron /usr/share/doc/arfolyam/copyright \
         /usr/share/applications/arfolyam.desktop /usr/share/icons/hicolor/48x48/apps/arfolyam.png; do
    grep -q " \.$f\$" "$WORK/contents.txt" || fail "the package lacks $f"
    if [ ! -f "$f" ]; then
        excluded_by_dpkg "$f" || fail "$f was not installed"
        step "$f left out by dpkg's path-exclude here"
    fi
done
if [ -f /usr/share/man/man1/arfolyam.1.gz ]; then
    man -w arfolyam >/dev/null && man -w zwincred >/dev/null || fail "man finds no page"
    man arfolyam 2>/dev/null | grep -q 'EXIT STATUS' || fail "man arfolyam shows no exit statuses"
fi

# --- an ordinary user in the group arfolyam ----------------------------------------------------------------
if ! id "$TEST_USER" >/dev/null 2>&1; then
    useradd --create-home --shell /bin/sh "$TEST_USER"
    user_made=1
fi
USER_HOME=$(getent passwd "$TEST_USER" | cut -d: -f6)
USER_DATA=$USER_HOME/.local/share/arfolyam
if ! id -nG "$TEST_USER" | tr ' ' '\n' | grep -qx arfolyam; then
    usermod -aG arfolyam "$TEST_USER"
    group_added=1
fi
rm -rf "$USER_DATA"
# No display and no QT_QPA_PLATFORM: the scheduled runs here need no window system (the window's run below
# names its own display).
as_user() {
    runuser -u "$TEST_USER" -- env -i HOME="$USER_HOME" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}

# Outside the group the keys file stays closed.
if id nobody >/dev/null 2>&1; then
    if printf 'x\n' | runuser -u nobody -- /usr/bin/zwincred encipher >/dev/null 2>&1; then
        fail "a user outside the group arfolyam read the keys file"
    fi
fi

# --- a business database on a private server, and the banks ------------------------------------------------
"$ROOT/scripts/fbserver.sh" start "$FBDIR"
fb_started=1
PORT=$(cat "$FBDIR/port")
SYSDBA_PASSWORD=$(cat "$FBDIR/sysdba-password")
USER_NAME=PKGTEST
PLAIN_PASSWORD=pkg-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
SALT=$(sed -n 's/^Fb40PasswordSalt=//p' "$INSTALLED/arfolyam-keys.ini" | tr -d '\r')
sha256hex() { printf '%s' "$1" | sha256sum | cut -d' ' -f1; }
DERIVED_PASSWORD=$(sha256hex "$(sha256hex "$PLAIN_PASSWORD")$SALT")
# The program checks that a local database file exists: the user must see the folder.
DB=$WORK/ceg/ceg.fdb
mkdir -p "$(dirname "$DB")"
chmod 755 "$WORK" "$(dirname "$DB")"

isql-fb -q -user SYSDBA -password "$SYSDBA_PASSWORD" <<SQL
CREATE DATABASE '127.0.0.1/$PORT:$WORK/scratch.fdb';
CREATE OR ALTER USER $USER_NAME PASSWORD '$DERIVED_PASSWORD' USING PLUGIN Srp;
GRANT CREATE DATABASE TO USER $USER_NAME;
COMMIT;
SQL
isql-fb -q -user "$USER_NAME" -password "$DERIVED_PASSWORD" <<SQL
CREATE DATABASE '127.0.0.1/$PORT:$DB' DEFAULT CHARACTER SET WIN1250;
COMMIT;
SQL
{
    cat "$ROOT/tests/business-schema.sql"
    cat <<'SQL'
COMMIT;
INSERT INTO VHELY (KOD, NEV) VALUES ('MNB', 'Magyar Nemzeti Bank');
INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('EUR', 'euró', 2);
INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('USD', 'amerikai dollár', 2);
INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('HUF', 'Magyar forint', 2);
INSERT INTO CNFKOZOS (ID, CEGNEV, KONYVDEV) VALUES (1, 'Csomagteszt Kft.', 'HUF');
COMMIT;
SQL
} | isql-fb -q -ch UTF8 -user "$USER_NAME" -password "$DERIVED_PASSWORD" "127.0.0.1/$PORT:$DB"

# The administrator's part: the settings file beside the program, written with the installed zwincred.
encipher() { printf '%s\n' "$1" | /usr/bin/zwincred encipher; }
printf '[Local InterBase]\nUse=1\nUserName40=%s\nPassWord40=%s\nPortfb40=%s\n' \
    "$(encipher "$(echo "$USER_NAME" | tr 'A-Z' 'a-z')")" "$(encipher "$PLAIN_PASSWORD")" "$PORT" \
    >"$INSTALLED/zwin2025.ini"
chgrp arfolyam "$INSTALLED/zwin2025.ini"
chmod 640 "$INSTALLED/zwin2025.ini"

"$BIN/bankfixture" --dir "$WORK/banks" &
BANKS_PID=$!
for _ in $(seq 100); do
    [ -s "$WORK/banks/env" ] && break
    kill -0 "$BANKS_PID" 2>/dev/null || fail "bankfixture ended"
    sleep 0.1
done
[ -s "$WORK/banks/env" ] || fail "bankfixture wrote no env file"
chmod -R a+rX "$WORK/banks"
# shellcheck disable=SC1091
. "$WORK/banks/env"

# --- the installed program, unattended, as the ordinary user -----------------------------------------------
# run_as_user <bank>
run_as_user() {
    (cd "$USER_HOME" && as_user ARFOLYAM_MNB_URL="$ARFOLYAM_MNB_URL" ARFOLYAM_OTP_URL="$ARFOLYAM_OTP_URL" \
        ARFOLYAM_CA_FILE="$ARFOLYAM_CA_FILE" arfolyam "/d$DB" /silent "/b$1" /reversed /exitcode) \
        >"$WORK/run.out" 2>"$WORK/run.err"
}
count_rows() {
    isql-fb -q -user "$USER_NAME" -password "$DERIVED_PASSWORD" "127.0.0.1/$PORT:$DB" <<'SQL' | tr -d ' \n'
SET HEADING OFF;
SELECT COUNT(*) FROM ARFOLYAM;
SQL
}

# An administrator's INI beside the installed program, which users may only read, names a proxy that is
# not there: the user's first run must read it (a copy in the user's data folder) and fail on OTP's download
# (the page download takes the INI's proxy; the central bank's service the system's).
CLOSED_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[Proxy Settings]\nProxyServer=127.0.0.1\nProxyPort=%s\n' "$CLOSED_PORT" >"$INSTALLED/arfolyam.ini"
chmod 644 "$INSTALLED/arfolyam.ini"
step "unattended run as $TEST_USER through the administrator's proxy, which is not there"
status=0
run_as_user OTP || status=$?
cat "$WORK/run.out" "$WORK/run.err"
[ $status = 3 ] || fail "through a proxy that is not there the status is $status, not 3 (bank)"
[ "$(count_rows)" = 0 ] || fail "a failed run wrote rows"
[ -f "$USER_DATA/arfolyam.ini" ] || fail "the administrator's INI was not copied to $USER_DATA/arfolyam.ini"
cmp -s "$INSTALLED/arfolyam.ini" "$USER_DATA/arfolyam.ini" || fail "the user's INI is not the administrator's"
[ "$(stat -c '%U %a' "$USER_DATA/arfolyam.ini")" = "$TEST_USER 600" ] \
    || fail "$USER_DATA/arfolyam.ini is $(stat -c '%U %a' "$USER_DATA/arfolyam.ini"), not the user's own 600"

# The user's own INI counts from now on: without the proxy the run reaches the bank.
as_user sh -c ': >"$0"' "$USER_DATA/arfolyam.ini"
step "unattended run as $TEST_USER, the user's INI without a proxy"
status=0
run_as_user MNB || status=$?
cat "$WORK/run.out" "$WORK/run.err"
[ $status = 0 ] || fail "the installed program ended with status $status"
cmp -s "$INSTALLED/arfolyam.ini" <(printf '[Proxy Settings]\nProxyServer=127.0.0.1\nProxyPort=%s\n' "$CLOSED_PORT") \
    || fail "the run changed $INSTALLED/arfolyam.ini"
rm -f "$INSTALLED/arfolyam.ini"

rows=$(isql-fb -q -ch UTF8 -user "$USER_NAME" -password "$DERIVED_PASSWORD" "127.0.0.1/$PORT:$DB" <<'SQL'
SET HEADING OFF;
SELECT DKOD || '/' || DKKOD || '=' || CAST(KOZEP AS NUMERIC(18,4)) FROM ARFOLYAM WHERE BANK = 'MNB'
ORDER BY DKOD, DKKOD;
SQL
)
rows=$(echo "$rows" | sed 's/[[:space:]]*$//')
echo "$rows" | sed '/^$/d; s/^/  /'
echo "$rows" | grep -qx 'EUR/HUF=400.9800' || fail "no EUR row of 400.98 HUF (the fixture's central-bank rate)"
echo "$rows" | grep -q '^USD/HUF=' || fail "no USD row"
echo "$rows" | grep -q '^HUF/EUR=' || fail "no reversed row for EUR"
# An unattended run stores no ticks (only an interactive one does); nothing may land beside the program.
[ ! -e "$INSTALLED/arfolyam.ini" ] || fail "the run wrote $INSTALLED/arfolyam.ini"

# --- an interactive run of the installed program remembers its ticks in the user's INI ---------------------
# On a virtual display; xdotool clicks where the window's fixed layout puts its controls: the bank MNB at
# (100, 136), "Tovább >" at (384, 366), the check box of the review list's first row at (19, 148).
D=90
while [ -e "/tmp/.X$D-lock" ] || [ -e "/tmp/.X11-unix/X$D" ]; do D=$((D + 1)); done
Xvfb ":$D" -screen 0 1024x768x24 -nolisten tcp -ac >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$D" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$D" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
step "interactive run as $TEST_USER on display :$D"
: >"$WORK/banks/mnb-requests.log"
# The program's clock on the fixture's day (libfaketime), so the review list shows no stale-day note that
# would move its rows away from where the clicks below aim.
(cd "$USER_HOME" && as_user DISPLAY=":$D" QT_QPA_PLATFORM=xcb ARFOLYAM_MNB_URL="$ARFOLYAM_MNB_URL" \
    LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 FAKETIME="@2025-03-05 12:00:00" \
    FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_FORCE_MONOTONIC_FIX=0 sh -c 'echo $$ >"$HOME/arfolyam.pid"; exec arfolyam "$0"' "/d$DB") >"$WORK/gui.out" 2>&1 &
RUNUSER_PID=$!
for _ in $(seq 100); do [ -s "$USER_HOME/arfolyam.pid" ] && break; sleep 0.1; done
GUI_PID=$(cat "$USER_HOME/arfolyam.pid")
x() { DISPLAY=":$D" xdotool "$@"; }
WID=$(x search --sync --onlyvisible --pid "$GUI_PID" 2>/dev/null | head -n 1) || true
[ -n "$WID" ] || fail "no window of the installed program: $(cat "$WORK/gui.out")"
sleep 1
x windowfocus --sync "$WID"
x mousemove --window "$WID" 100 136 click 1              # the bank: Magyar Nemzeti Bank (MNB)
sleep 0.5
x mousemove --window "$WID" 384 366 click 1              # Welcome -> the fetch -> the review list
for _ in $(seq 100); do [ -s "$WORK/banks/mnb-requests.log" ] && break; sleep 0.1; done
[ -s "$WORK/banks/mnb-requests.log" ] || fail "the interactive run asked the central bank nothing"
sleep 2
x mousemove --window "$WID" 19 148 click 1               # tick the first currency (AUD)
sleep 0.5
x mousemove --window "$WID" 384 366 click 1              # stores the ticks, writes the rates
for _ in $(seq 150); do grep -q '=1' "$USER_DATA/arfolyam.ini" 2>/dev/null && break; sleep 0.2; done
stop_pid "$GUI_PID"
GUI_PID=
wait "$RUNUSER_PID" 2>/dev/null || true
stop_pid "$XVFB_PID"
XVFB_PID=
step "remembered: $(grep -c '=0$' "$USER_DATA/arfolyam.ini") unticked, ticked: $(grep '=1$' "$USER_DATA/arfolyam.ini" | tr '\n' ' ')"
grep -q '^\[Magyar Nemzeti Bank\]' "$USER_DATA/arfolyam.ini" && grep -qx 'AUD=1' "$USER_DATA/arfolyam.ini" \
    && [ "$(grep -c '=1$' "$USER_DATA/arfolyam.ini")" = 1 ] \
    || fail "the interactive run did not remember its one tick in $USER_DATA/arfolyam.ini: $(cat "$WORK/gui.out")"
[ ! -e "$INSTALLED/arfolyam.ini" ] || fail "the interactive run wrote $INSTALLED/arfolyam.ini"

# The run log, where this build keeps one (the program then knows ARFOLYAM_RUN_LOG): by default beside the
# program's own INI, so in the user's data folder, one JSON record per run.
if grep -qa ARFOLYAM_RUN_LOG "$INSTALLED/arfolyam"; then
    LOG=$USER_DATA/arfolyam-runs.jsonl
    [ -s "$LOG" ] || fail "no run log at $LOG"
    [ "$(stat -c %U "$LOG")" = "$TEST_USER" ] || fail "$LOG is not the user's"
    python3 - "$LOG" <<'PY' || fail "the run log does not record the runs: $(cat "$LOG")"
import json, sys
records = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8") if line.strip()]
assert len(records) >= 2, "a record for each unattended run: %d" % len(records)
assert any("MNB" in json.dumps(r) for r in records), records
PY
    step "run log: $(wc -l <"$LOG") records in $LOG"
else
    step "run log: not in this build, not checked"
fi

# Started without a database (as the desktop entry does), a scheduled run says why and exits 2.
status=0
as_user arfolyam /silent /exitcode >/dev/null 2>"$WORK/nodb.err" || status=$?
[ $status = 2 ] || fail "without /d the status is $status, not 2"
grep -q '(/d)' "$WORK/nodb.err" || fail "without /d: $(cat "$WORK/nodb.err")"

# --- remove ------------------------------------------------------------------------------------------------
rm -f "$INSTALLED/zwin2025.ini"
step "apt-get purge"
apt-get purge -y -qq -o DPkg::Lock::Timeout=600 arfolyam >/dev/null
installed=0
[ ! -e "$INSTALLED" ] || fail "$INSTALLED is still there after the purge: $(ls -A "$INSTALLED")"
[ ! -e /usr/bin/arfolyam ] && [ ! -e /usr/bin/zwincred ] || fail "the links are still there after the purge"
! dpkg-statoverride --list "$INSTALLED/arfolyam-keys.ini" >/dev/null || fail "the keys file's override outlived the purge"
step "passed"
