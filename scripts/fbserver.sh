#!/bin/bash
# A private Firebird 3 SuperServer for the tests: its own root folder, security database, lock and temp
# folders, listening on 127.0.0.1 only, on a free port of its own.
#   fbserver.sh start <dir>    writes <dir>/port, <dir>/sysdba-password, <dir>/pid
#   fbserver.sh stop <dir>     ends the server started there (SIGTERM, then SIGKILL)
#   fbserver.sh kill <dir>     ends it at once with SIGKILL, as a crash or a power cut would, and returns
#                              when it has ended (for fault tests)
#   fbserver.sh restart <dir>  starts it again on what start made there: the same security database,
#                              SYSDBA password and database files; writes <dir>/port and <dir>/pid anew
set -eu

FB_LIB=${FB_LIB:-/usr/lib/x86_64-linux-gnu/firebird/3.0}
FB_SERVER=${FB_SERVER:-/usr/sbin/firebird}
FB_ISQL=${FB_ISQL:-/usr/bin/isql-fb}
FB_SECURITY_SQL=${FB_SECURITY_SQL:-/usr/share/firebird/3.0/security.sql}

usage() {
    echo "usage: $0 start|stop|kill|restart <dir>" >&2
    exit 2
}

[ $# -eq 2 ] || usage
action=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
root=$dir/root

alive() {
    [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null || return 1
    # A server whose starting shell has gone is nobody's child; where nothing reaps such processes, an
    # ended one stays a zombie. It holds no port, file or lock any more: count it as ended.
    local state
    state=$(sed -e 's/.*) //' -e 's/ .*//' "/proc/$1/stat" 2>/dev/null) || return 1
    [ "$state" != Z ]
}

# Only the server started from this folder is ever signalled: a PID left in a stale file may belong to
# another process by now.
ours() {
    tr '\0' '\n' 2>/dev/null <"/proc/$1/environ" | grep -qxF "FIREBIRD=$root"
}

# Waits up to <tenths> tenths of a second for <pid> to end; false when it is still there.
wait_gone() {
    for _ in $(seq 1 "$2"); do
        alive "$1" || return 0
        sleep 0.1
    done
    ! alive "$1"
}

stop_server() {
    [ -f "$dir/pid" ] || return 0
    local pid
    pid=$(cat "$dir/pid")
    if alive "$pid" && ours "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        # Firebird 3.0.11 sometimes ignores SIGTERM for good; committed data survives a SIGKILL.
        if ! wait_gone "$pid" 30; then
            kill -KILL "$pid" 2>/dev/null || true
            wait_gone "$pid" 50 || true
        fi
    fi
    rm -f "$dir/pid"
}

kill_server() {
    [ -f "$dir/pid" ] || return 0
    local pid
    pid=$(cat "$dir/pid")
    if alive "$pid" && ours "$pid"; then
        kill -KILL "$pid" 2>/dev/null || true
        if ! wait_gone "$pid" 100; then
            echo "Firebird (pid $pid) did not end after SIGKILL" >&2
            return 1
        fi
    fi
    rm -f "$dir/pid" "$dir/port"
}

port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

make_root() {
    rm -rf "$root" "$dir/lock" "$dir/tmp" "$dir/dbs" "$dir/users"
    mkdir -p "$root/intl" "$dir/lock" "$dir/tmp"
    cp "$FB_LIB/plugins.conf" "$root/plugins.conf"
    : >"$root/databases.conf"
    ln -s "$FB_LIB/firebird.msg" "$root/firebird.msg"
    # A link is not enough here: WIN1250 is then reported as undefined.
    cp "$FB_LIB/intl/libfbintl.so" "$root/intl/libfbintl.so"
    cp "$FB_LIB/intl/fbintl.conf" "$root/intl/fbintl.conf"
}

write_conf() {
    cat >"$root/firebird.conf" <<CONF
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
ServerMode = Super
SecurityDatabase = $root/security3.fdb
TempDirectories = $dir/tmp
UdfAccess = None
CONF
}

make_security_db() {
    local password=$1
    # Embedded, before the server runs; FIREBIRD must point at the private root or the user lands in the
    # system's security database.
    FIREBIRD=$root FIREBIRD_LOCK=$dir/lock FIREBIRD_TMP=$dir/tmp "$FB_ISQL" -q >"$dir/security.log" 2>&1 <<SQL
create database '$root/security3.fdb';
input '$FB_SECURITY_SQL';
create or alter user SYSDBA password '$password' using plugin Srp;
commit;
quit;
SQL
}

# Starts the server on the root made before, with the SYSDBA password given, on a free port.
launch_server() {
    local password=$1 attempt port pid
    for attempt in $(seq 1 20); do
        port=$((20000 + RANDOM % 40000))
        port_open "$port" && continue
        write_conf "$port"
        FIREBIRD=$root FIREBIRD_LOCK=$dir/lock FIREBIRD_TMP=$dir/tmp \
            "$FB_SERVER" </dev/null >>"$dir/server.log" 2>&1 &
        pid=$!
        echo "$pid" >"$dir/pid"
        for _ in $(seq 1 100); do
            alive "$pid" || break
            if port_open "$port"; then
                echo "$password" >"$dir/sysdba-password"
                echo "$port" >"$dir/port"
                echo "Firebird started: pid $pid, 127.0.0.1/$port, dir $dir"
                return 0
            fi
            sleep 0.1
        done
        # The port was taken between the check and the bind, or the server died: try another one.
        stop_server
        echo "attempt $attempt on port $port failed" >>"$dir/server.log"
    done
    echo "Firebird did not start; see $dir/server.log" >&2
    return 1
}

start_server() {
    stop_server
    make_root
    local password
    password=$(openssl rand -hex 16)
    write_conf 0
    make_security_db "$password"
    rm -f "$dir/port" "$dir/sysdba-password"
    launch_server "$password"
}

restart_server() {
    stop_server
    if [ ! -f "$root/security3.fdb" ] || [ ! -s "$dir/sysdba-password" ]; then
        echo "no server was started in $dir" >&2
        return 1
    fi
    local password
    password=$(cat "$dir/sysdba-password")
    rm -f "$dir/port"
    launch_server "$password"
}

case $action in
start) start_server ;;
stop) stop_server ;;
kill) kill_server ;;
restart) restart_server ;;
*) usage ;;
esac
