// A shared object that looks like a Firebird 2.5 client to the loader: it has the older API's routines the
// program also takes, but not the OO API's fb_get_master_interface. The loader must refuse it.

#include <ibase.h>

#include <cstring>

extern "C" {

void ISC_EXPORT fb_sqlstate(char* state, const ISC_STATUS*) {
    std::memcpy(state, "HY000", 6);
}

ISC_STATUS ISC_EXPORT fb_shutdown_callback(ISC_STATUS*, FB_SHUTDOWN_CALLBACK, const int, void*) {
    return 0;
}
}
