// What the whole-program crawl asks the X server, each in one quick call:
//
//   crawl_x windows
//     one line per top-level window on the screen, bottom to top: id, its type as the program
//     gave it (normal, dialog, popup_menu, tooltip, ...; "-" for none; "popup:" before it for a
//     window that bypasses the window manager, as menus and tool tips do), x, y, width, height
//     and the title
//   crawl_x ping <window id> [<milliseconds>]
//     asks the window's program for an answer to the window manager's ping and waits for it
//     (10 s unless given). A program answers once it has handled every event sent before, so
//     after the answer what a click opened is on the screen. Exit code 1 without an answer.
//   crawl_x settle <window id> <milliseconds> [<process id>]
//     the ping, then the windows as above; exit code 1 without an answer. With a process id
//     the wait ends as soon as that process has ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Title(Display* display, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string title;
    if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False, utf8,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, w, &name) && name) title = name;
        if (name) XFree(name);
    }
    for (char& c : title)
        if (c == '\n' || c == '\r') c = ' ';
    return title;
}

// The window type a program gave its window, in lower case without the common prefix.
std::string Type(Display* display, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name = "-";
    if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), 0, 1, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && count > 0) {
        if (char* atom = XGetAtomName(display, *reinterpret_cast<Atom*>(data))) {
            name = atom;
            XFree(atom);
            const std::string prefix = "_NET_WM_WINDOW_TYPE_";
            if (name.rfind(prefix, 0) == 0) name.erase(0, prefix.size());
            for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (data) XFree(data);
    return name;
}

int ListWindows(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 1;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        // A window that bypasses the window manager (a menu, a tool tip) is marked "popup:".
        const std::string type = (a.override_redirect ? "popup:" : "") + Type(display, children[i]);
        std::printf("0x%lx %s %d %d %d %d %s\n", children[i], type.c_str(), a.x, a.y, a.width, a.height,
                    Title(display, children[i]).c_str());
    }
    if (children) XFree(children);
    return 0;
}

int Ping(Display* display, Window w, int ms, pid_t process) {
    const Window root = DefaultRootWindow(display);
    // The answer goes to the root window for those that watch its structure.
    XSelectInput(display, root, StructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // A stamp of our own, so that an answer to an earlier ping is not taken for this one.
    const long stamp = long(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = long(w);
    if (!XSendEvent(display, w, False, NoEventMask, &event)) return 1;
    XFlush(display);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        while (XPending(display)) {
            XEvent answer;
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                Atom(answer.xclient.data.l[0]) == ping && answer.xclient.data.l[1] == stamp)
                return 0;
        }
        if (process > 0 && kill(process, 0) != 0 && errno == ESRCH) return 1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        // Woken at least every 100 ms to see whether the process still runs.
        poll(&fd, 1, int(std::clamp<long long>(left.count(), 1, 100)));
    }
    return 1;
}

// A window that went away meanwhile (the program ended) is no reason to stop.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "crawl_x: no display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    int code = 2;
    const bool ping = (argc == 3 || argc == 4) && std::strcmp(argv[1], "ping") == 0;
    const bool settle = (argc == 4 || argc == 5) && std::strcmp(argv[1], "settle") == 0;
    if (argc == 2 && std::strcmp(argv[1], "windows") == 0) {
        code = ListWindows(display);
    } else if (ping || settle) {
        code = Ping(display, std::strtoul(argv[2], nullptr, 0), argc >= 4 ? std::atoi(argv[3]) : 10000,
                    argc == 5 ? pid_t(std::atol(argv[4])) : 0);
        if (settle) ListWindows(display);
    } else {
        std::fprintf(stderr,
                     "usage: crawl_x windows | crawl_x ping <window id> [<milliseconds>] | "
                     "crawl_x settle <window id> <milliseconds> [<process id>]\n");
    }
    XCloseDisplay(display);
    return code;
}
