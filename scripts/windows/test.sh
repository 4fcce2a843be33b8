#!/bin/sh
# The Windows build's tests under Wine (after scripts/windows/build.sh; run from the checkout):
#   sh scripts/windows/test.sh
# In a Wine prefix of its own (build-win/wine-prefix, made afresh), on a virtual display of its own (Xvfb)
# and against a Firebird server of its own on 127.0.0.1 (scripts/fbserver.sh, the Linux server), reached
# through a Windows Firebird client built from Debian's source (scripts/windows/fbclient.sh, cached):
#  1. every cross-built test program: the database access tests, the imports and the end-to-end suite (the
#     real arfolyam.exe as a process) against that server, and every HTTP and HTTPS fetch against the same
#     loopback stand-ins as the Linux tests: HTTP served by the stand-ins in the test itself, HTTPS through
#     the TLS front of the Linux build's bankfixture (Wine's TLS speaks only as a client), its test CAs in
#     the prefix's LocalMachine ROOT store;
#  2. the Welcome page drawn by Qt's Windows platform under Wine, its captions measured, and saved;
#  3. the installer, silently (/S) into a chosen folder (/D=), its files, Start-menu entry and uninstall
#     entry; the installed program without a Firebird client: the Hungarian start-up error and status 2 of
#     /silent /exitcode runs on standard error and output, the run log, and the error box on the display;
#  4. the installed program with the client where an office's Firebird installation keeps it (the folder
#     the registry's DefaultInstance names): an unattended MNB run writes its rows, checked in the
#     database;
#  5. the silent uninstaller.
# Screenshots go to build-win/screenshots. Needs the Linux build's bankfixture and zwincred (built here
# when missing).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${ARFOLYAM_WIN_BUILD:-$root/build-win}
linux=${ARFOLYAM_LINUX_BUILD:-$root/build}
start=$(date +%s)
failures=0
fail() {
    echo "test.sh: FAILED: $*" >&2
    failures=$((failures + 1))
}

installer=$(ls "$build"/arfolyam-*-win64.exe 2>/dev/null || true)
[ -n "$installer" ] || { echo "test.sh: no installer in $build; run scripts/windows/build.sh first" >&2; exit 1; }
if [ ! -x "$linux/bin/bankfixture" ] || [ ! -x "$linux/bin/zwincred" ]; then
    [ -f "$linux/CMakeCache.txt" ] || cmake -S "$root" -B "$linux" -G Ninja >/dev/null
    cmake --build "$linux" --target bankfixture zwincred --parallel "${ARFOLYAM_WIN_JOBS:-$(nproc)}"
fi
client_dir=$(sh "$here/fbclient.sh" | tail -n 1)

work=$build/wine-test
rm -rf "$work"
mkdir -p "$work" "$build/screenshots"
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
unset DISPLAY

front_pid=
xvfb_pid=
banks_pid=
fbserver=$work/fbserver
# The PID of this prefix's wineserver: the one working in the prefix's server folder (named after the
# prefix's device and inode).
prefix_server_pid() {
    server=server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")
    for proc in /proc/[0-9]*; do
        case "$(cat "$proc/comm" 2>/dev/null)" in wineserver*) ;; *) continue ;; esac
        case "$(readlink "$proc/cwd" 2>/dev/null)" in */"$server") basename "$proc" ;; esac
    done
    return 0
}
cleanup() {
    if [ -d "$WINEPREFIX" ]; then
        server_pid=$(prefix_server_pid)
        wineserver -k 2>/dev/null || true  # this prefix's programs
        for pid in $server_pid; do kill "$pid" 2>/dev/null || true; done
    fi
    [ -z "$front_pid" ] || kill "$front_pid" 2>/dev/null || true
    [ -z "$banks_pid" ] || kill "$banks_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    [ ! -f "$fbserver/pid" ] || bash "$root/scripts/fbserver.sh" stop "$fbserver" >/dev/null 2>&1 || true
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Windows' name of a path of this machine (Wine's drive Z: is /).
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

echo "test.sh: a Wine prefix of its own"
wineboot -i >/dev/null 2>&1

Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(cat "$work/display")

# The stand-ins' certificates, made by the Linux build's tool, and the TLS front that presents them.
"$linux/bin/bankfixture" --certificates "$work/certs" >/dev/null
"$linux/bin/bankfixture" --tls-front "$work/certs" --dir "$work/front" >"$work/front.log" 2>&1 &
front_pid=$!
for _ in $(seq 100); do [ -s "$work/front/tls-front-port" ] && break; sleep 0.1; done
[ -s "$work/front/tls-front-port" ] || { echo "test.sh: the TLS front did not start" >&2; cat "$work/front.log" >&2; exit 1; }
wine "$build/bin/import_root_certificate.exe" "$(winpath "$work/certs/none/ca.pem")" \
    "$(winpath "$work/certs/expired/ca.pem")" "$(winpath "$work/certs/wrongname/ca.pem")" \
    || fail "the test CAs could not be put in the ROOT store"

# The Firebird server of the tests: Linux's own, on 127.0.0.1; the tests read its port and SYSDBA
# password from its folder (drive Z: is /, so the folder and the database paths are the same for both).
bash "$root/scripts/fbserver.sh" start "$fbserver" >"$work/fbserver.log" 2>&1 ||
    { echo "test.sh: the Firebird server did not start" >&2; cat "$work/fbserver.log" >&2; exit 1; }
export ARFOLYAM_FB_DIR="$fbserver"

export ARFOLYAM_TEST_TLS_FRONT="$(cat "$work/front/tls-front-port")"
export ARFOLYAM_TEST_CERTIFICATES="$(winpath "$work/certs")"
export ARFOLYAM_TEST_CAS_IN_ROOT_STORE=1

echo "test.sh: 1. test programs under Wine"
cd "$build/bin"
# ARFOLYAM_WIN_SUITES names fewer (while working on one).
for t in ${ARFOLYAM_WIN_SUITES:-test_startup test_startup_settings test_db_settings test_calendar \
    test_concurrent_writes sources_tests test_wizard test_db_access test_import test_run test_e2e}; do
    t0=$(date +%s)
    # The end-to-end suite starts the program as a process, and an unattended run with its window begins
    # when Windows activates the window: on a display without a window manager only Wine's own desktop
    # does, so that suite's windows open in one.
    desktop=
    [ "$t" != test_e2e ] || desktop=Default
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x900 /f >/dev/null 2>&1
    if [ -n "$desktop" ]; then
        wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d "$desktop" /f >/dev/null 2>&1
    else
        wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1 || true
    fi
    wineserver -w 2>/dev/null || true
    # The end-to-end suite mostly waits (for the program, the stand-ins, the server): it runs in
    # ARFOLYAM_WIN_E2E_SHARDS parts at once (default 3), each a share of its tests.
    shards=1
    [ "$t" != test_e2e ] || shards=${ARFOLYAM_WIN_E2E_SHARDS:-3}
    pids=
    shard=0
    while [ $shard -lt "$shards" ]; do
        GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard DISPLAY=$display \
            ARFOLYAM_FBCLIENT="$(winpath "$client_dir/fbclient.dll")" wine "$t.exe" >"$work/$t.$shard.raw" 2>&1 &
        pids="$pids $!"
        shard=$((shard + 1))
    done
    passed=1
    for pid in $pids; do wait "$pid" || passed=0; done
    cat "$work/$t".*.raw | tr -d '\r' >"$work/$t.log"
    if [ $passed = 1 ]; then
        echo "  $t: $(grep -cE '^\[       OK \] ' "$work/$t.log") passed," \
             "$(grep -cE '^\[  SKIPPED \] .* \([0-9]+ ms\)$' "$work/$t.log") skipped," \
             "$(grep -c 'SKIPPED CASE' "$work/$t.log") cases left out ($(($(date +%s) - t0)) s)"
    else
        fail "$t (log: $work/$t.log)"
        grep -E '^\[  FAILED  \]|Failure' "$work/$t.log" | head -n 20 >&2
    fi
done
wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1 || true
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
grep -h -E '^\[  SKIPPED \] .* \([0-9]+ ms\)$|SKIPPED CASE' "$work"/*.log | sed 's/^/    /' || true

echo "test.sh: 2. the Welcome page under Qt's Windows platform on the virtual display"
if DISPLAY=$display QT_QPA_PLATFORM=windows ARFOLYAM_SCREENSHOT_DIR="$(winpath "$build/screenshots")" \
    wine test_wizard.exe --gtest_filter='*EveryCaptionOfTheWelcomePageFitsItsControl*' >"$work/captions.log" 2>&1 &&
    [ -s "$build/screenshots/welcome.png" ]; then
    echo "  captions whole; $build/screenshots/welcome.png"
else
    fail "the Welcome page (log: $work/captions.log)"
    grep -A5 Failure "$work/captions.log" >&2 || true
fi

echo "test.sh: 3. the installer, silently into a chosen folder"
target='C:\Programs\arfolyam'
installed=$WINEPREFIX/drive_c/Programs/arfolyam
wine "$installer" /S "/D=$target" || fail "the installer ended with status $?"
for f in arfolyam.exe arfolyam-console.exe zwincred.exe arfolyam-keys.ini Uninstall.exe Qt6Core.dll \
    platforms/qwindows.dll tls/qschannelbackend.dll styles/qwindowsvistastyle.dll examples/arfolyam-nightly.xml; do
    [ -f "$installed/$f" ] || fail "not installed: $f"
done
[ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/arfolyam/arfolyam.lnk" ] \
    || fail "no Start-menu entry"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\arfolyam' >"$work/uninstall-key.txt" 2>&1 \
    || fail "no uninstall entry"
printf '  installed in %s: %s entries, Start-menu entry, uninstall entry\n' "$target" "$(ls "$installed" | wc -l)"

# What Programs and Features shows and offers: the size, the folder, the silent removal.
for value in DisplayName DisplayVersion Publisher EstimatedSize InstallLocation UninstallString QuietUninstallString; do
    grep -q "^ *$value " "$work/uninstall-key.txt" || fail "the uninstall entry has no $value"
done
grep -qF 'C:\Programs\arfolyam\Uninstall.exe" /S' "$work/uninstall-key.txt" || fail "no quiet uninstall string"
tr -d '\r' <"$work/uninstall-key.txt" | grep -qE '^ *InstallLocation +REG_SZ +C:\\Programs\\arfolyam$' ||
    fail "no install location"
# Version information and an icon in every executable and in the installer (Explorer's Details).
version_info() {  # version_info <file>: "<product> <version> <company>: <description>; <icons> icons"
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
def value(key):
    at = data.find((key + "\0").encode("utf-16-le"))
    if at < 0:
        return "?"
    at += 2 * (len(key) + 1)
    while data[at:at + 2] == b"\0\0":
        at += 2
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")
# Icons: resources of type 3 counted in the PE resource directory.
pe = struct.unpack_from("<I", data, 0x3c)[0]
sections = struct.unpack_from("<H", data, pe + 6)[0]
optional = struct.unpack_from("<H", data, pe + 20)[0]
icons = 0
for i in range(sections):
    name, _, va, _, raw = struct.unpack_from("<8sIIII", data, pe + 24 + optional + 40 * i)
    if name.rstrip(b"\0") == b".rsrc":
        named, ids = struct.unpack_from("<HH", data, raw + 12)
        for e in range(named + ids):
            rid, offset = struct.unpack_from("<II", data, raw + 16 + 8 * e)
            if rid == 3:
                sub = raw + (offset & 0x7fffffff)
                icons = sum(struct.unpack_from("<HH", data, sub + 12))
print("%s %s %s: %s; %d icons" % (value("ProductName"), value("ProductVersion"), value("CompanyName"),
                                  value("FileDescription"), icons))
PY
}
for f in "$installed/arfolyam.exe" "$installed/arfolyam-console.exe" "$installed/zwincred.exe" "$installer"; do
    info=$(version_info "$f")
    case "$info" in
        "arfolyam 20.80 Varkeno: "?*"; "[1-9]*" icons") echo "  $(basename "$f"): $info" ;;
        *) fail "$(basename "$f") has no version information or no icon: $info" ;;
    esac
done
# The Task Scheduler example names the folder installed in.
iconv -f UTF-16 -t UTF-8 "$installed/examples/arfolyam-nightly.xml" >"$work/nightly.xml" 2>/dev/null ||
    fail "the Task Scheduler example is not UTF-16"
if grep -qF 'C:\Programs\arfolyam\arfolyam-console.exe' "$work/nightly.xml" &&
    ! grep -qF 'Program Files' "$work/nightly.xml" && grep -qF 'encoding="UTF-16"' "$work/nightly.xml"; then
    printf '  examples\\arfolyam-nightly.xml names %s\n' "$target"
else
    fail "the Task Scheduler example does not name $target"
    grep -n 'arfolyam-console\|encoding' "$work/nightly.xml" >&2
fi

# The business system's files as an office has them: a database path that exists and zwin2025.ini.
mkdir -p "$WINEPREFIX/drive_c/VARKENO"
: >"$WINEPREFIX/drive_c/VARKENO/CEG.FDB"
user=$(printf 'SYSDBA\n' | "$linux/bin/zwincred" encipher)
password=$(printf 'masterkey\n' | "$linux/bin/zwincred" encipher)
printf '[Local InterBase]\r\nUse=1\r\nUserName40=%s\r\nPassWord40=%s\r\nPortfb40=3050\r\n' "$user" "$password" \
    >"$installed/zwin2025.ini"
# What the installed program enciphers is what the Linux build enciphers.
[ "$(printf 'SYSDBA\n' | (cd "$installed" && wine zwincred.exe encipher) | tr -d '\r')" = "$user" ] \
    || fail "the installed zwincred enciphers otherwise than the Linux build"

cd "$installed"
client_error="Nem tölthető be a Firebird adatbázis-kliens (fbclient.dll)"
expect_run() {  # expect_run <program> <status> <text on standard error> <arguments>...
    program=$1 status=$2 text=$3
    shift 3
    set +e
    wine "$program" "$@" >"$work/run.raw" 2>"$work/run.err"
    got=$?
    set -e
    tr -d '\r' <"$work/run.raw" >"$work/run.out"
    if [ "$got" -ne "$status" ] || ! grep -qF "$text" "$work/run.err" ||
        ! grep -qx -- '-: hiba, 0 nap, 0 sor' "$work/run.out"; then
        fail "$program $*: status $got (want $status)"
        cat "$work/run.out" "$work/run.err" >&2
        return
    fi
    printf '  %s %s: status %s; standard output "%s"; standard error:\n' "$program" "$*" "$got" "$(cat "$work/run.out")"
    tr -d '\r' <"$work/run.err" | sed 's/^/      /'
}
expect_run arfolyam-console.exe 2 "$client_error" '/dC:\VARKENO\CEG.FDB' /silent /catchup /bMNB /exitcode
expect_run arfolyam-console.exe 2 "Hiányzik az adatbázis megadása (/d)" /silent /exitcode
expect_run arfolyam.exe 2 "$client_error" '/dC:\VARKENO\CEG.FDB' /silent /exitcode
# Started unattended, the console twin is a scheduled run with or without /exitcode: no box waits.
expect_run arfolyam-console.exe 2 "$client_error" '/dC:\VARKENO\CEG.FDB' /silent /bMNB
# /? : the switches, in Hungarian.
if wine arfolyam-console.exe '/?' 2>&1 | tr -d '\r' | grep -q '^Használat: arfolyam /d<adatbázis>'; then
    echo "  arfolyam-console.exe /?: the switches"
else
    fail "arfolyam-console.exe /? printed no usage"
fi
grep -q '"exitStatus":2' "$installed/arfolyam-runs.jsonl" || fail "no run-log record with status 2"
printf '  run log: %s records in %s\\arfolyam-runs.jsonl\n' "$(wc -l <"$installed/arfolyam-runs.jsonl")" "$target"

echo "test.sh: the installed program started on the virtual display"
# A fresh Wine session, so that its desktop is made on the display.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
DISPLAY=$display wine arfolyam.exe '/dC:\VARKENO\CEG.FDB' >"$work/window.log" 2>&1 &
shown=0
for _ in $(seq 30); do
    sleep 1
    import -window root -display "$display" "$work/screen.png"
    if [ "$(convert "$work/screen.png" -format '%[fx:standard_deviation>0]' info:)" = 1 ]; then
        shown=1
        break
    fi
done
if [ $shown = 1 ]; then
    sleep 1  # drawn whole
    import -window root -display "$display" "$work/screen.png"
    convert "$work/screen.png" -trim +repage "$build/screenshots/no-client.png"
    echo "  its start-up error box is on the display: $build/screenshots/no-client.png"
else
    fail "nothing appeared on the display"
fi
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

echo "test.sh: 4. the installed program's job, with the client where an office's Firebird installation keeps it"
# The client in the folder of a Firebird installation, named by the registry as Firebird's installer
# names it; the program finds it there (nothing beside the program, no ARFOLYAM_FBCLIENT).
fbhome='C:\Program Files\Firebird\Firebird_3_0'
mkdir -p "$WINEPREFIX/drive_c/Program Files/Firebird/Firebird_3_0"
cp "$client_dir/fbclient.dll" "$WINEPREFIX/drive_c/Program Files/Firebird/Firebird_3_0/"
wine reg add 'HKLM\SOFTWARE\Firebird Project\Firebird Server\Instances' /v DefaultInstance /t REG_SZ \
    /d "$fbhome" /f >/dev/null 2>&1 || fail "the registry key could not be written"

# A company database on the server (the business tables, the lock tables) and the login the settings
# file names: its Firebird 4.0 password is the one the program derives from the stored one.
port=$(cat "$fbserver/port")
sysdba=$(cat "$fbserver/sysdba-password")
database=$fbserver/dbs/installed/2025/CEG.FDB
mkdir -p "$(dirname "$database")"
plain='Iroda-jelszo-2025'
salt=$(sed -n 's/^Fb40PasswordSalt=//p' "$installed/arfolyam-keys.ini" | tr -d '\r')
derived=$(printf '%s%s' "$(printf '%s' "$plain" | sha256sum | cut -c1-64)" "$salt" | sha256sum | cut -c1-64)
{
    echo "CREATE DATABASE '127.0.0.1/$port:$database' DEFAULT CHARACTER SET WIN1250;"
    iconv -f UTF-8 -t WINDOWS-1250 "$root/tests/business-schema.sql"
    cat <<SQL
CREATE TABLE LOCKUSER (USERID INTEGER NOT NULL, USERNAME VARCHAR(25), APPID SMALLINT, REMOTEADDR VARCHAR(255),
    KORVENUSERNAME VARCHAR(25), MONATTID INTEGER, CONSTRAINT PK_LOCKUSER PRIMARY KEY (USERID));
CREATE TABLE LOCK (TABLEID INTEGER NOT NULL, ROWID BIGINT NOT NULL, USERID INTEGER NOT NULL,
    PRIMARY KEY (TABLEID, ROWID));
COMMIT;
CREATE OR ALTER USER IRODA PASSWORD '$derived' USING PLUGIN Srp;
INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('EUR', 'euro', 2);
INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('USD', 'dollár', 2);
INSERT INTO DEVIZA (KOD, NEV, TIZ) VALUES ('HUF', 'forint', 2);
INSERT INTO CNFKOZOS (ID, KONYVDEV) VALUES (1, 'EUR');
COMMIT;
SQL
    for table in VHELY DEVIZA CNFKOZOS ARFOLYAM LOCKUSER LOCK; do echo "GRANT ALL ON $table TO USER IRODA;"; done
    echo "COMMIT;"
} >"$work/company.sql"
isql-fb -q -user SYSDBA -password "$sysdba" -ch WIN1250 -i "$work/company.sql" >"$work/company.log" 2>&1 ||
    { fail "the company database could not be made"; cat "$work/company.log" >&2; }
printf '[Local InterBase]\r\nUse=1\r\nUserName40=%s\r\nPassWord40=%s\r\nPortfb40=%s\r\n' \
    "$(printf 'IRODA\n' | "$linux/bin/zwincred" encipher)" "$(printf '%s\n' "$plain" | "$linux/bin/zwincred" encipher)" \
    "$port" >"$installed/zwin2025.ini"

# The bank stand-ins of the Linux build, for the program started here.
"$linux/bin/bankfixture" --dir "$work/banks" >"$work/banks.log" 2>&1 &
banks_pid=$!
for _ in $(seq 100); do [ -s "$work/banks/env" ] && break; sleep 0.1; done
[ -s "$work/banks/env" ] || { echo "test.sh: the bank stand-ins did not start" >&2; cat "$work/banks.log" >&2; exit 1; }
. "$work/banks/env"
rows() {
    printf 'SELECT COUNT(*) FROM ARFOLYAM WHERE BANK = %s;\n' "'$1'" |
        isql-fb -q -user SYSDBA -password "$sysdba" "127.0.0.1/$port:$database" | tr -d ' ' | grep -E '^[0-9]+$'
}
# A scheduled run as Task Scheduler starts one with nobody logged on: a fresh session without a display.
# From a folder of drive Z:, where the database's path is the same file as on the server.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
cd "$work"
set +e
wine "$installed/arfolyam-console.exe" "/d$database" /silent /bMNB /exitcode >"$work/job.raw" \
    2>"$work/job.err"
got=$?
set -e
tr -d '\r' <"$work/job.raw" >"$work/job.out"
written=$(rows MNB)
# EUR and USD of DEVIZA, from the central bank's current rates; the run's summary line says as much.
if [ "$got" -ne 0 ] || [ "$written" != 2 ] || ! grep -qE '^MNB [0-9.]+: 1 nap, 2 sor$' "$work/job.out"; then
    fail "the installed program's MNB run: status $got, $written rows in ARFOLYAM"
    cat "$work/job.out" "$work/job.err" >&2
else
    printf '  arfolyam-console.exe /silent /bMNB /exitcode without a display: status 0, "%s", %s rows in ARFOLYAM\n' \
        "$(cat "$work/job.out")" "$written"
fi
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

echo "test.sh: the installed program's window on the virtual display: Welcome, review, import, Finished"
# A person's run through the window, the rows of the console run cleared first. xdotool clicks where the
# window's fixed layout (528 x 386) puts its controls, the frame Wine draws around it measured first.
printf 'DELETE FROM ARFOLYAM;\nCOMMIT;\n' |
    isql-fb -q -user SYSDBA -password "$sysdba" "127.0.0.1/$port:$database" >/dev/null
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
DISPLAY=$display wine "$installed/arfolyam.exe" "/d$database" >"$work/walk.log" 2>&1 &
x() { DISPLAY=$display xdotool "$@"; }
shot() {  # shot <name>: the screen, trimmed, into the screenshots
    sleep 1
    import -window root -display "$display" "$work/screen.png"
    convert "$work/screen.png" -trim +repage "$build/screenshots/$1.png"
}
wid=
for _ in $(seq 60); do
    wid=$(x search --onlyvisible --name 'árfolyam-lekérdező' 2>/dev/null | head -n 1) || true
    [ -n "$wid" ] && break
    sleep 1
done
if [ -z "$wid" ]; then
    fail "no window of the installed program"
    cat "$work/walk.log" >&2
else
    eval "$(x getwindowgeometry --shell "$wid")"
    ox=$(((WIDTH - 528) / 2))
    oy=$((HEIGHT - 386 - ox))
    click() { x mousemove --window "$wid" $(($1 + ox)) $(($2 + oy)) click 1; }
    echo "  window $WIDTH x $HEIGHT (frame: $ox, caption: $oy)"
    sleep 2
    shot walk-1-welcome
    click 100 136   # the bank: Magyar Nemzeti Bank (MNB)
    sleep 0.5
    click 384 366   # Tovább: the fetch, then the review list
    sleep 4
    click 18 170    # the review list's first row, AUD (not in DEVIZA)
    click 14 291    # "Nemlétező devizanemek automatikus létrehozása"
    shot walk-2-review
    click 384 366   # Tovább: the ticks stored, AUD made, its rate written
    sleep 4
    shot walk-3-finished
    walked=$(rows MNB)
    if [ "$walked" = 1 ] && [ "$(printf "SELECT COUNT(*) FROM DEVIZA WHERE KOD = 'AUD';\n" |
        isql-fb -q -user SYSDBA -password "$sysdba" "127.0.0.1/$port:$database" | tr -d ' ' |
        grep -E '^[0-9]+$')" = 1 ]; then
        echo "  AUD made in DEVIZA, its rate in ARFOLYAM; $build/screenshots/walk-*.png"
    else
        fail "the walk through the window wrote no rows (screenshots: $build/screenshots/walk-*.png)"
    fi
fi
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

echo "test.sh: 5. the silent uninstaller"
cd "$work"
wine "$installed/Uninstall.exe" /S "_?=$target" || fail "the uninstaller ended with status $?"
rm -f "$installed/Uninstall.exe"
left=$(cd "$installed" 2>/dev/null && find . -type f ! -name zwin2025.ini ! -name arfolyam-runs.jsonl ! -name arfolyam.ini | wc -l || echo 0)
[ "$left" -eq 0 ] || fail "the uninstaller left $left of the installed files"
[ ! -e "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/arfolyam" ] || fail "Start-menu entry left"
for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\arfolyam' 'HKLM\Software\Varkeno'; do
    ! wine reg query "$key" >/dev/null 2>&1 || fail "registry key left: $key"
done
echo "  removed, registry keys too (the administrator's zwin2025.ini, the run log and the remembered ticks stay)"

echo "test.sh: $failures failures, $(($(date +%s) - start)) s"
[ "$failures" -eq 0 ]
