// The display's way of repeating a held key, kept apart: the X headers define names that
// clash with Qt's.
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>

#include <QGuiApplication>

#include "frontpanel/Hotkey.h"

void RepeatHeldKeysWithoutRelease() {
    static bool asked = false;
    if (asked) return;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return;
    asked = true;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
}
