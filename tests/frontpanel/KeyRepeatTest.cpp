// The display repeats a held key with presses alone while the circuit runs, and as a keyboard
// does (a release before each repeat) when it does not: the panel window's run mode asks it.
// The display is a connection of the test's own to the X server of the session; without one
// the case is skipped (its ctest entry frontpanel.key_repeat_on_a_display gives it a server).
#include "frontpanel/DesignFixture.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/Hotkey.h"

// After every Qt header: the X headers define names that clash with Qt's.
#include <X11/XKBlib.h>

namespace {

using KeyRepeat = DesignFixture;

}  // namespace

TEST_F(KeyRepeat, HeldKeysRepeatByPressesAloneForARunAndAsAKeyboardDoesAfterIt) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) GTEST_SKIP() << "no X display";
    RepeatHeldKeysOnDisplay(display);
    // The display's answer for this connection.
    const auto pressesAlone = [display] {
        Bool supported = False;
        return XkbGetDetectableAutoRepeat(display, &supported) == True;
    };
    {
        TFrontplatte panel;
        ASSERT_FALSE(pressesAlone()) << "a connection begins with the keyboard's own repeat";
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            panel.SetRunMode(true);
            EXPECT_TRUE(pressesAlone()) << "during the run";
            panel.SetRunMode(false);
            EXPECT_FALSE(pressesAlone()) << "after the run";
        }
    }
    RepeatHeldKeysOnDisplay(nullptr);
    XCloseDisplay(display);
}
