#!/bin/sh
# check-imports.sh <installed tree>
# Proves with objdump that the installed Windows program is complete and holds nothing more: every DLL
# that a program, DLL or plug-in of the tree imports is shipped in the tree's top folder or comes with
# Windows; every shipped DLL of the top folder is imported by something shipped. The Qt plug-ins
# (platforms/, styles/, tls/) are loaded by Qt by name, so nothing imports them.
set -eu
tree=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
# What Windows itself provides (lower case), as far as the program and Qt use it.
system="advapi32.dll bcrypt.dll comdlg32.dll crypt32.dll d3d9.dll dwmapi.dll dwrite.dll gdi32.dll imm32.dll
iphlpapi.dll kernel32.dll msvcrt.dll mpr.dll netapi32.dll ole32.dll oleaut32.dll secur32.dll setupapi.dll
shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll ws2_32.dll wtsapi32.dll
authz.dll d3d11.dll dnsapi.dll dxgi.dll ncrypt.dll normaliz.dll rpcrt4.dll shcore.dll winhttp.dll"
shipped=$(find "$tree" -maxdepth 1 -iname '*.dll' -exec basename {} \; | tr 'A-Z' 'a-z' | sort)
imported=""
status=0
for file in $(find "$tree" -iname '*.exe' -o -iname '*.dll' | sort); do
    for dll in $("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
        imported="$imported $dll"
        case " $(echo $shipped) " in *" $dll "*) continue ;; esac
        case " $(echo $system) " in *" $dll "*) continue ;; esac
        case $dll in api-ms-win-*) continue ;; esac
        echo "check-imports: ${file#$tree/} imports $dll, which is neither shipped nor part of Windows" >&2
        status=1
    done
done
for dll in $shipped; do
    case " $imported " in *" $dll "*) ;; *)
        echo "check-imports: $dll is shipped but nothing imports it" >&2
        status=1 ;;
    esac
done
[ $status -eq 0 ] && echo "check-imports: $(echo $shipped | wc -w) DLLs shipped, each imported; every import shipped or part of Windows"
exit $status
