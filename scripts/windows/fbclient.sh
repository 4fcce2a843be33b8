#!/bin/sh
# Builds a 64-bit Windows Firebird client, fbclient.dll, from Debian's own source packages of Firebird 3.0
# and libtommath, once, into a cache folder outside the checkout (ARFOLYAM_WIN_CACHE, default
# ~/.cache/arfolyam-win), keyed by the version; a later run finds it there and does nothing. It is what the
# Windows tests under Wine connect through; the installer ships no client (an office's Firebird
# installation brings its own).
#   fbclient.sh      prints the folder that holds fbclient.dll on its last line
#
# Client only: the y-valve, the remote provider (TCP, named pipes, XNET), SRP, Legacy and SSPI
# authentication, Arc4 wire encryption and zlib wire compression (zlib1.dll is loaded only when asked
# for), libtommath; the file lists are those of the source's own Windows projects. Firebird's configure
# builds the whole server, so a small makefile over those files is made here instead. Made natively first:
# CLOOP (the C++ interface header), btyacc (the parser's token numbers) and, with Debian's gpre of the same
# version, the two embedded-SQL files of the y-valve. Needs the cross tools of scripts/windows/deps.sh and
# the Firebird 3.0 utilities (gpre, isql-fb) of scripts/install-deps.sh.
set -eu
cache=${ARFOLYAM_WIN_CACHE:-$HOME/.cache/arfolyam-win}
fbver=3.0.11.33637.ds4-2+deb12u1
tmver=1.2.0-6+deb12u1
prefix=$cache/fbclient-3.0.11-mingw
work=$cache/fbclient-3.0.11-build
jobs=${ARFOLYAM_WIN_JOBS:-$(nproc)}
mkdir -p "$cache"

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
if [ -z "${ARFOLYAM_FBCLIENT_LOCKED:-}" ]; then
    exec env ARFOLYAM_FBCLIENT_LOCKED=1 flock "$cache/fbclient-3.0.11.lock" sh "$0" "$@"
fi
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
start=$(date +%s)

if [ ! -f "$work/src/.unpacked" ]; then
    rm -rf "$work"
    mkdir -p "$work/apt/lists/partial" "$work/apt/sources.list.d" "$work/dl"
    # A private deb-src list for the archive and suite the system's own list names; the system's apt
    # sources stay untouched.
    uri=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources | head -n 1)
    [ -n "$uri" ] || { echo "fbclient.sh: no archive address in /etc/apt/sources.list.d/debian.sources" >&2; exit 1; }
    cat >"$work/apt/sources.list.d/src.sources" <<SRC
Types: deb-src
URIs: $uri
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    : >"$work/apt/sources.list"
    aptopts="-o Dir::Etc::sourcelist=$work/apt/sources.list -o Dir::Etc::sourceparts=$work/apt/sources.list.d -o Dir::State::Lists=$work/apt/lists -o APT::Sandbox::User=root"
    # shellcheck disable=SC2086
    apt-get $aptopts update -qq
    # shellcheck disable=SC2086
    (cd "$work/dl" && apt-get $aptopts source --download-only -qq "firebird3.0=$fbver" "libtommath=$tmver")
    (cd "$work/dl" && dpkg-source --no-check -x firebird3.0_*.dsc "$work/src" >/dev/null &&
        dpkg-source --no-check -x libtommath_*.dsc "$work/tommath" >/dev/null)
    # Debian's own change that signals a waiting parent with SIGUSR1 has no meaning on Windows.
    perl -0pi -e 's/(\tchar \*parent_pid;\n\tif \(parent_pid = getenv\("FB_SIGNAL_PROCESS"\)\)\n\t\{\n\t\tkill\(atoi\(parent_pid\), SIGUSR1\);\n\t\}\n)/#ifndef WIN_NT\n$1#endif\n/' \
        "$work/src/src/remote/inet.cpp"
    grep -B1 -A6 '^#ifndef WIN_NT$' "$work/src/src/remote/inet.cpp" | grep -q 'SIGUSR1' \
        || { echo "fbclient.sh: the change to inet.cpp did not apply" >&2; exit 1; }
    touch "$work/src/.unpacked"
fi

src=$work/src
gen=$work/gen
rm -rf "$gen" "$work/obj"
mkdir -p "$gen/tools" "$gen/include/gen" "$gen/include/firebird" "$gen/case" "$gen/host" "$gen/yvalve" "$work/obj"

# The C++ interface header, by CLOOP from the interface definition.
g++ -O1 -w -o "$gen/tools/cloop" "$src"/extern/cloop/src/cloop/*.cpp
"$gen/tools/cloop" "$src/src/include/firebird/FirebirdInterface.idl" c++ \
    "$gen/include/firebird/IdlFbInterfaces.h" IDL_FB_INTERFACES_H Firebird I

# The parser's token numbers (the keyword table needs them), by btyacc from the SQL grammar.
(cd "$src/extern/btyacc" && cc -O1 -w -o "$gen/tools/btyacc" closure.c error.c lalr.c lr0.c main.c mkpar.c \
    output.c mstring.c reader.c readskel.c skeleton.c symtab.c verbose.c warshall.c 2>/dev/null)
sed -n '/%type .*/p' "$src/src/dsql/parse.y" >"$gen/tools/types.y"
sed 's/%type .*//' "$src/src/dsql/parse.y" >"$gen/tools/y.y"
(cd "$gen/tools" && ./btyacc -l -d -S "$src/src/dsql/btyacc_fb.ske" y.y >btyacc.log 2>&1)
cp "$gen/tools/y_tab.h" "$gen/include/gen/parse.h"

# The y-valve's embedded SQL, by Debian's gpre of the same version against an empty database of the name
# the files declare.
export FIREBIRD_LOCK="$gen/tools/lock" FIREBIRD_TMP="$gen/tools/tmp"
mkdir -p "$FIREBIRD_LOCK" "$FIREBIRD_TMP"
echo "create database '$gen/tools/yachts.lnk';" | isql-fb -q >/dev/null
for f in array blob; do
    (cd "$gen/tools" && gpre -m -z -n "$src/src/yvalve/$f.epp" "$gen/yvalve/$f.cpp" >/dev/null)
done

# No configure step: the source's settings for Windows, with the 64-bit branch taken for GCC as well.
sed -e '/^#pragma warning/d' -e 's/^#elif defined(_M_AMD64)$/#elif defined(_M_AMD64) || defined(__x86_64__)/' \
    "$src/src/include/gen/autoconfig_msvc.h" >"$gen/include/gen/autoconfig.h"
grep -q '__x86_64__' "$gen/include/gen/autoconfig.h" || { echo "fbclient.sh: autoconfig.h not made" >&2; exit 1; }

# The source names a few Windows headers in mixed case; MinGW's are lower case.
for h in Windows WinSock2 Winsock2 Ws2tcpip Wspiapi Security Aclapi Psapi Lmcons Shlobj Sddl Accctrl Iphlpapi \
    Winternl Tlhelp32 Shellapi Userenv Mstcpip Ntsecapi Windns Wincrypt Dbghelp Setupapi; do
    printf '#include <%s.h>\n' "$(echo "$h" | tr 'A-Z' 'a-z')" >"$gen/case/$h.h"
done
# Headers the client needs only at compile time, from the build machine: ICU's (the client loads ICU only
# for collations, never here) and zlib's (zlib1.dll is loaded at run time).
ln -s /usr/include/unicode "$gen/host/unicode"
cp /usr/include/zlib.h /usr/include/zconf.h "$gen/host/"

# The file lists of the source's Windows projects.
list() {
    sed -n 's/.*<ClCompile Include="\([^"]*\)".*/\1/p' "$src/builds/win32/msvc14/$1.vcxproj" | tr '\\' / |
        sed 's|^\.\./\.\./\.\./||'
}
{
    list common
    list remote
    list yvalve | sed 's|^gen/yvalve/|GEN/yvalve/|'
} >"$gen/files"
grep -q 'remote/client/interface.cpp' "$gen/files" || { echo "fbclient.sh: no file lists" >&2; exit 1; }

cxx=x86_64-w64-mingw32-g++-posix
cc=x86_64-w64-mingw32-gcc-posix
flags="-O2 -mthreads -DWIN32 -DMINGW -D_WIN32_WINNT=0x0600 -DSUPERSERVER -DNDEBUG -w"
includes="-I$gen/include -I$gen/include/firebird -I$gen/include/gen -I$src/src/include -I$src/src/include/gen -I$work/tommath -I$gen/case -idirafter $gen/host"
{
    echo ".POSIX:"
    printf 'objects ='
    while read -r f; do printf ' %s' "$(echo "$f" | tr / _ | sed 's/\.cpp$/.o/')"; done <"$gen/files"
    for c in "$work"/tommath/bn_*.c; do printf ' tommath_%s' "$(basename "$c" .c).o"; done
    printf '\n\nall: $(objects)\n\n'
    while read -r f; do
        o=$(echo "$f" | tr / _ | sed 's/\.cpp$/.o/')
        s=$(echo "$f" | sed "s|^GEN/|$gen/|; t; s|^|$src/|")
        extra=
        case "$f" in *CRC32C.cpp) extra=-msse4.2 ;; esac
        printf '%s:\n\t%s -std=gnu++03 %s %s %s -c %s -o %s\n' "$o" "$cxx" "$flags" "$extra" "$includes" "$s" "$o"
    done <"$gen/files"
    for c in "$work"/tommath/bn_*.c; do
        o=tommath_$(basename "$c" .c).o
        printf '%s:\n\t%s -O2 -w -I%s -c %s -o %s\n' "$o" "$cc" "$work/tommath" "$c" "$o"
    done
} >"$work/obj/Makefile"
make -C "$work/obj" -s -j "$jobs" all >"$work/compile.log" 2>&1 || { grep -m 20 -B2 -A3 'error' "$work/compile.log" >&2; exit 1; }

x86_64-w64-mingw32-windres -I"$src/src/jrd" -I"$src/src/include" -I"$gen/include/gen" \
    "$src/src/jrd/version.rc" -O coff -o "$work/obj/version.res"
mkdir -p "$prefix"
(cd "$work/obj" && $cxx -shared -static -mthreads -s -o "$prefix/fbclient.dll" ./*.o version.res \
    "$src/builds/win32/defs/firebird.def" -lws2_32 -lmpr -ladvapi32 -lole32 -lpsapi -lshell32 -luser32 \
    -lsecur32 >"$work/link.log" 2>&1) || { tail -n 30 "$work/link.log" >&2; exit 1; }
touch "$prefix/.complete"
echo "fbclient.sh: fbclient.dll ($(stat -c %s "$prefix/fbclient.dll") bytes) in $(($(date +%s) - start)) s" >&2
echo "$prefix"
