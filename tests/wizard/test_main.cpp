/*
 * Runs the tests under one QApplication, setting the headless platform first because Qt reads it
 * while constructing the application.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "FormatSettings.h"
#include "HeadlessPlatform.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", ARFOLYAM_HEADLESS_PLATFORM);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    FormatSettings::InstallHungarian();
    return RUN_ALL_TESTS();
}
