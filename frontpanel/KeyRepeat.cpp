// The display's way of repeating a held key, kept apart: the X headers define names that
// clash with Qt's, so they come last and only here.
#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>

#include "frontpanel/Hotkey.h"

// After every Qt header.
#include <X11/XKBlib.h>

void RepeatHeldKeysWithoutRelease(bool on) {
    static bool asked = false;
    if (asked == on) return;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return;
    asked = on;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, on ? True : False, &supported);
}
