/*
 * Runs the tests under one QApplication with Hungarian formats installed.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "FormatSettings.h"
#include "HeadlessPlatform.h"

int main(int argc, char** argv) {
    // QApplication picks its platform plugin when constructed, so this must come first.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", ARFOLYAM_HEADLESS_PLATFORM);
    FormatSettings::InstallHungarian();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
