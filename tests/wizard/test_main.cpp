#include <gtest/gtest.h>

#include <QApplication>

#include "FormatSettings.h"
#include "StandardTexts.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    FormatSettings::InstallHungarian();
    InstallHungarianTexts();
    return RUN_ALL_TESTS();
}
