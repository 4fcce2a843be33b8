#!/bin/bash
# Opens the wizard on a demo business database: starts a private Firebird server, makes a company database
# with a few banks and currencies and a login for it, writes zwin2025.ini beside the program, and runs
# the program. When the window closes, prints the rate rows it wrote and stops what it started.
#
#   scripts/demo.sh [--offline] [-- extra program switches]
#
# --offline  serve both banks from the local stand-ins (build/bin/bankfixture) instead of the internet.
# Extra switches go to the program after "/d<database>", e.g. -- /silent /bMNB for an unattended run.
# Needs a build (scripts/build.sh; BUILD_DIR as there) and a display for the window.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BIN=$ROOT/${BUILD_DIR:-build}/bin

offline=0
extra=()
while [ $# -gt 0 ]; do
    case $1 in
        --offline) offline=1 ;;
        --) shift; extra=("$@"); break ;;
        *) echo "usage: scripts/demo.sh [--offline] [-- program switches]" >&2; exit 2 ;;
    esac
    shift
done

for tool in "$BIN/arfolyam" "$BIN/zwincred" "$BIN/arfolyam-keys.ini"; do
    [ -e "$tool" ] || { echo "demo: $tool is missing; run scripts/build.sh first" >&2; exit 1; }
done
if [ $offline = 1 ] && [ ! -x "$BIN/bankfixture" ]; then
    echo "demo: $BIN/bankfixture is missing; run scripts/build.sh first" >&2
    exit 1
fi
# A scheduled run (/silent /exitcode) shows no window; every other run needs a display.
scheduled_silent=0
scheduled_exitcode=0
for arg in "${extra[@]}"; do
    case "$arg" in
        /silent*) scheduled_silent=1 ;;
        /exitcode*) scheduled_exitcode=1 ;;
    esac
done
if [ $scheduled_silent$scheduled_exitcode != 11 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "demo: no display for the window (use xvfb-run, or run it scheduled: -- /silent /exitcode ...)" >&2
    exit 1
fi
command -v isql-fb >/dev/null || { echo "demo: isql-fb is missing (scripts/install-deps.sh)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/arfolyam-demo.XXXXXX")
FBDIR=$WORK/fbserver
ZWIN=$BIN/zwin2025.ini
BANKS_PID=
APP_PID=
fb_started=0

# Ends one process started here: TERM first, KILL when it is still there after two seconds (the program
# does not end on TERM).
stop_pid() {
    kill -TERM "$1" 2>/dev/null || return 0
    for _ in $(seq 20); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

cleanup() {
    set +e
    [ -n "$APP_PID" ] && stop_pid "$APP_PID"
    [ -n "$BANKS_PID" ] && stop_pid "$BANKS_PID"
    [ $fb_started = 1 ] && "$ROOT/scripts/fbserver.sh" stop "$FBDIR" >/dev/null
    # Put back a settings file that was there before the demo.
    if [ -e "$WORK/zwin2025.ini.saved" ]; then mv -f "$WORK/zwin2025.ini.saved" "$ZWIN"; else rm -f "$ZWIN"; fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$ROOT/scripts/fbserver.sh" start "$FBDIR"
fb_started=1
PORT=$(cat "$FBDIR/port")
SYSDBA_PASSWORD=$(cat "$FBDIR/sysdba-password")

# The login the program uses: the settings file's Firebird 4.0 user, upper-cased, with the password the
# program derives from the stored one (SHA-256 of SHA-256 and the keys file's salt, as hex).
USER_NAME=DEMO
PLAIN_PASSWORD=demo-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
SALT=$(sed -n 's/^Fb40PasswordSalt=//p' "$BIN/arfolyam-keys.ini" | tr -d '\r')
sha256hex() { printf '%s' "$1" | sha256sum | cut -d' ' -f1; }
DERIVED_PASSWORD=$(sha256hex "$(sha256hex "$PLAIN_PASSWORD")$SALT")

DB=$WORK/ceg/demo.fdb
mkdir -p "$(dirname "$DB")"
SCRATCH=$WORK/scratch.fdb

# The demo user owns the company database, so the program may add its lock tables there.
isql-fb -q -user SYSDBA -password "$SYSDBA_PASSWORD" <<SQL
CREATE DATABASE '127.0.0.1/$PORT:$SCRATCH';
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
INSERT INTO VHELY (KOD, NEV) VALUES ('OTP', 'OTP Bank Nyrt.');
INSERT INTO VHELY (KOD, NEV) VALUES ('KH', 'K&H Bank Zrt.');
INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('EUR', 'euró', 2);
INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('USD', 'amerikai dollár', 2);
INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('GBP', 'angol font', 2);
INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('CHF', 'svájci frank', 2);
INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('JPY', 'japán jen', 0);
INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('HUF', 'Magyar forint', 2);
INSERT INTO CNFKOZOS (ID, CEGNEV, KONYVDEV) VALUES (1, 'Bemutató Kft.', 'HUF');
COMMIT;
SQL
} | isql-fb -q -ch UTF8 -user "$USER_NAME" -password "$DERIVED_PASSWORD" "127.0.0.1/$PORT:$DB"

encipher() { printf '%s\n' "$1" | "$BIN/zwincred" encipher; }
[ -e "$ZWIN" ] && cp -p "$ZWIN" "$WORK/zwin2025.ini.saved"
printf '[Local InterBase]\nUse=1\nUserName40=%s\nPassWord40=%s\nPortfb40=%s\n' \
    "$(encipher "$(echo "$USER_NAME" | tr 'A-Z' 'a-z')")" "$(encipher "$PLAIN_PASSWORD")" "$PORT" >"$ZWIN"

if [ $offline = 1 ]; then
    "$BIN/bankfixture" --dir "$WORK/banks" &
    BANKS_PID=$!
    for _ in $(seq 100); do
        [ -s "$WORK/banks/env" ] && break
        kill -0 "$BANKS_PID" 2>/dev/null || { echo "demo: bankfixture ended" >&2; exit 1; }
        sleep 0.1
    done
    [ -s "$WORK/banks/env" ] || { echo "demo: bankfixture wrote no env file" >&2; exit 1; }
    # shellcheck disable=SC1091
    . "$WORK/banks/env"
fi

echo "Demo database: $DB (127.0.0.1/$PORT)"
# In the background, so that an interrupt of this script reaches its trap at once and ends the program.
"$BIN/arfolyam" "/d$DB" "${extra[@]}" &
APP_PID=$!
status=0
wait "$APP_PID" || status=$?
APP_PID=
[ $status = 0 ] || echo "demo: the program ended with status $status" >&2

echo "Rate rows written (ARFOLYAM):"
isql-fb -q -ch UTF8 -user "$USER_NAME" -password "$DERIVED_PASSWORD" "127.0.0.1/$PORT:$DB" <<'SQL'
SELECT CAST(DAT AS VARCHAR(24)) AS DAT, BANK, DKOD, DKKOD, ELAD, VESZ, KOZEP FROM ARFOLYAM
ORDER BY DAT, BANK, DKOD, DKKOD;
SQL
