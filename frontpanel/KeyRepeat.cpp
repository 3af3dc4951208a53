// The display's way of repeating a held key, kept apart: the X headers define names that
// clash with Qt's, so they come last and only here.
#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>

#include "frontpanel/Hotkey.h"

// After every Qt header.
#include <X11/XKBlib.h>

namespace {

// The display a test gave (null: the application's own), and whether it was last asked to
// repeat without release.
Display* givenDisplay = nullptr;
bool asked = false;

}  // namespace

void RepeatHeldKeysWithoutRelease(bool on) {
    if (asked == on) return;
    Display* display = givenDisplay;
    if (!display) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        display = x11 ? x11->display() : nullptr;
    }
    if (!display) return;
    asked = on;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, on ? True : False, &supported);
}

void RepeatHeldKeysOnDisplay(_XDisplay* display) {
    givenDisplay = display;
    // A connection begins with the display's default.
    asked = false;
}
