// Prints the text on the clipboard of the X server (the CLIPBOARD selection as UTF-8), as a
// program pasting it would get it; exit code 1 when there is none within 5 s.
//
//   clipboard_text
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <string>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "clipboard_text: no display\n");
        return 2;
    }
    // Never mapped, so nothing shows: the window only gives the selection's owner a place to put
    // the text.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "CLIPBOARD_TEXT", False);
    // This only asks; the answer comes later as a SelectionNotify event, once the text lies in
    // `property` of `window`.
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int code = 1;
    while (std::chrono::steady_clock::now() < until) {
        // Events Xlib has already read would not wake poll, so its queue is checked first. The
        // wait of 100 ms at most lets the loop look at the deadline again.
        if (!XPending(display)) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionNotify) continue;
        // The request was refused, or nobody owns the clipboard: `code` stays 1.
        if (event.xselection.property == None) break;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        // The length is in units of 4 bytes, so up to 64 MiB are read.
        if (XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            std::fwrite(data, 1, items, stdout);
            std::fputc('\n', stdout);
            XFree(data);
            code = 0;
        }
        break;
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return code;
}
