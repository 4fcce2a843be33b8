#include <gtest/gtest.h>

#include <QCoreApplication>

#include "HeadlessPlatform.h"

// The keys file is found beside the executable through the application object.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", ARFOLYAM_HEADLESS_PLATFORM);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
