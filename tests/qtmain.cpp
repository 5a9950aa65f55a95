// The main of the test programs that make widgets.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // No display needed, also when the test list is gathered at build time.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
