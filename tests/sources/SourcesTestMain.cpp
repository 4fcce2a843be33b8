#include <gtest/gtest.h>

#include <QCoreApplication>

#include "FormatSettings.h"

int main(int argc, char** argv) {
    // The download and the service must reach the local fixtures directly, whatever the shell says.
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    qunsetenv("ARFOLYAM_MNB_URL");
    qunsetenv("ARFOLYAM_OTP_URL");
    qunsetenv("ARFOLYAM_ECB_URL");
    qunsetenv("ARFOLYAM_CA_FILE");
    QCoreApplication app(argc, argv);
    FormatSettings::InstallHungarian();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
