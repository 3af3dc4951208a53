/*
 * Builds a main window and compares its title, version included.
 */
#include <gtest/gtest.h>

#include "core/app/MainWindow.h"

TEST(MainWindow, CarriesTheApplicationTitle) {
    MainWindow w;
    EXPECT_EQ(w.windowTitle(), "Zenvarit 4.0");
}
