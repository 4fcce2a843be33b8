#include <gtest/gtest.h>

#include <QCoreApplication>

#include "FormatSettings.h"

// A plain core application: the run needs nothing of a window system.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FormatSettings::InstallHungarian();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
