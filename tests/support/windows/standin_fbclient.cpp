// A stand-in fbclient.dll for showing the Windows program's window under Wine, where no Windows build of
// the Firebird client can be had: it passes the client's loading (the three entry points, a master
// interface), but it cannot reach a database. Every call of its master interface ends the program with
// status 70 and says so, so nothing can take it for a client. Never installed; scripts/windows/test.sh
// puts it beside the installed program for the window's screenshot alone.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void NoDatabaseHere() {
    std::fputs("fbclient stand-in: no Firebird client here, so no database can be reached\n", stderr);
    std::fflush(stderr);
    std::_Exit(70);
}

// An interface as the OO API lays it out: a dummy slot and a table of its version and its routines.
struct Table {
    void* dummy = nullptr;
    std::uintptr_t version = 2;  // IMaster of Firebird 3.0
    void (*routines[64])();
};

struct Interface {
    void* dummy = nullptr;
    Table* table = nullptr;
};

Table masterTable;
Interface master;

}  // namespace

extern "C" {

__declspec(dllexport) void* fb_get_master_interface() {
    for (auto& routine : masterTable.routines) routine = NoDatabaseHere;
    master.table = &masterTable;
    return &master;
}

__declspec(dllexport) void fb_sqlstate(char* state, const std::intptr_t*) {
    std::memcpy(state, "HY000", 6);
}

__declspec(dllexport) std::intptr_t fb_shutdown_callback(std::intptr_t*, void*, const int, void*) {
    return 0;
}
}
