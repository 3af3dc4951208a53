// Test entry: an application on the offscreen platform, so painting, font metrics and
// (in the editor's tests) widgets work without a display.
#include <gtest/gtest.h>

#include "platform/NumberLocale.h"

#ifdef ZEN_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests run as root on the build machines: no test may reach a real I/O port.
    qputenv("ZEN_SIMULATED_PORTS", "1");
    TestApplication app(argc, argv);
    // As the program does: numbers never follow the C locale of the environment.
    PinNumberLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
