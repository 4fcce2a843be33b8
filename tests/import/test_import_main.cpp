/*
 * Runs the import tests under a Qt application object, with Hungarian formats installed first.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "FormatSettings.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FormatSettings::InstallHungarian();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
