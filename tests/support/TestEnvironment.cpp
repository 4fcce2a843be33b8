// Linked into every test program: gives the test environment its defaults when ctest did not pass them
// (the same values ctest would pass; a variable already set is left alone).

#include <QByteArray>
#include <QtGlobal>

#include "HeadlessPlatform.h"

namespace {
struct TestEnvironment {
    TestEnvironment() {
        Default("QT_QPA_PLATFORM", ARFOLYAM_HEADLESS_PLATFORM);
        Default("ARFOLYAM_BIN_DIR", ARFOLYAM_TEST_BIN_DIR);
        Default("ARFOLYAM_SOURCE_DIR", ARFOLYAM_TEST_SOURCE_DIR);
        Default("ARFOLYAM_TEST_DIR", ARFOLYAM_TEST_DATA_DIR);
        Default("ARFOLYAM_FB_DIR", ARFOLYAM_TEST_FB_DIR);
    }
    static void Default(const char* name, const char* value) {
        if (!qEnvironmentVariableIsSet(name)) qputenv(name, QByteArray(value));
    }
} const testEnvironment;
}  // namespace
