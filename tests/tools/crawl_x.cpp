// What the whole-program crawl asks the X server:
//
//   crawl_x windows
//     one line per top-level window on the screen, bottom to top: id, its type as the program
//     gave it (normal, dialog, popup_menu, tooltip, ...; "-" for none; "popup:" before it for a
//     window that bypasses the window manager, as menus and tool tips do), x, y, width, height
//     and the title; serving, a line "mapped ID N" follows each window shown N times since the
//     helper started, so that a window that opens again once closed tells
//   crawl_x serve <process id>
//     serves a whole pass of the crawl, without a process started for each question: reads one
//     request a line and answers each with lines that end with a line "end"
//       settle <window id> <milliseconds>
//         waits until the window's program has handled what it was sent, then the windows as
//         above, and a line "no answer" when it gave no answer in time or the process ended
//       click <window id> <x> <y> <button> <window id to settle> <milliseconds>
//         the pointer to x,y of the first window (0: the screen), a click of the button, the
//         pointer to where it rests (see rest), away from every tool tip; then settle
//         on the second window
//       double <window id> <x> <y> <button> <window id to settle> <milliseconds>
//         as click, with two clicks at the place
//       rest <x> <y>
//         where the pointer goes after a click, on the screen (at first its bottom-right
//         corner); answered by a line "end"
//       pixels <window id> <x> <y> <width> <height>
//         a line "pixels N": a number made of the colours of the pixels of that rectangle of
//         the window, which changes when they change
//       clipboard clear
//         the clipboard is left without an owner, so that a copy made afterwards shows
//       clipboard
//         what the clipboard holds now: a line "owner none" or "owner ID", a line "targets"
//         with the kinds of data its owner offers, and, when it offers text, one line "text
//         LINE" per line of that text
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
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
#include <iostream>
#include <map>
#include <sstream>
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

// How often each top-level window has been shown since the helper started (serving only).
std::map<Window, int> mapped;

// Counts the windows shown since the last look from the events read so far.
void CountMaps(const XEvent& event) {
    if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(event.xmap.display)) ++mapped[event.xmap.window];
}

int ListWindows(Display* display) {
    // The events that came since the last look, counted.
    XSync(display, False);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        CountMaps(event);
    }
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
        if (const auto n = mapped.find(children[i]); n != mapped.end())
            std::printf("mapped 0x%lx %d\n", children[i], n->second);
    }
    if (children) XFree(children);
    return 0;
}

// The state letter of a /proc stat file (R, S, Z, ...): kNoStatFile when it cannot be opened, 0
// when it cannot be read. The state follows the name in parentheses, which may hold blanks.
constexpr int kNoStatFile = -1;
int StatState(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) return kNoStatFile;
    char text[1024] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    const char* p = std::strrchr(text, ')');
    return n > 0 && p && p[1] == ' ' ? p[2] : 0;
}

// Whether the process has ended: gone, or a zombie its parent has not yet reaped.
bool Ended(pid_t process) {
    if (kill(process, 0) != 0 && errno == ESRCH) return true;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(process));
    const int state = StatState(path);
    return state == kNoStatFile || state == 'Z' || state == 'X';
}

int PingOnce(Display* display, Window w, std::chrono::steady_clock::time_point end, pid_t process) {
    const Window root = DefaultRootWindow(display);
    // The answer goes to the root window for those that watch its structure; the windows shown
    // there are counted.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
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
    while (std::chrono::steady_clock::now() < end) {
        while (XPending(display)) {
            XEvent answer;
            XNextEvent(display, &answer);
            CountMaps(answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                Atom(answer.xclient.data.l[0]) == ping && answer.xclient.data.l[1] == stamp)
                return 0;
        }
        if (process > 0 && Ended(process)) return 1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        // Woken at least every 100 ms to see whether the process still runs.
        poll(&fd, 1, int(std::clamp<long long>(left.count(), 1, 100)));
    }
    return 1;
}

// Asks the window's program for an answer to the window manager's ping and waits for it. A
// program answers once it has read every event sent before, but it may deliver what it read,
// and do what that asks for (show a menu, open a dialog, run a deferred command), only in its
// next rounds: so the ping is sent again after each answer, for a few rounds.
int Ping(Display* display, Window w, int ms, pid_t process) {
    constexpr int kRounds = 3;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (int round = 0; round < kRounds; ++round)
        if (PingOnce(display, w, end, process) != 0) return 1;
    return 0;
}

// Whether the process's main thread waits now (for an event, a timer); false when it runs, is
// ready to run, or cannot be read.
bool MainThreadWaits(pid_t process) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", int(process), int(process));
    return StatState(path) == 'S';
}

// Waits until the program has handled what it was sent and what that asked for: the pings,
// then until its main thread is found waiting three times in a row, 10 ms apart, pinged again
// after each time it was found busy. A run's steps and displays may keep that thread busy all
// the time, which is no work of the command's: after half a second the wait ends all the same.
int Settle(Display* display, Window w, int ms, pid_t process) {
    if (Ping(display, w, ms, process) != 0) return 1;
    const auto quietEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    int waits = 0;
    while (process > 0 && waits < 3 && std::chrono::steady_clock::now() < quietEnd) {
        if (MainThreadWaits(process)) {
            ++waits;
        } else {
            waits = 0;
            if (Ended(process)) return 1;
            if (Ping(display, w, ms, process) != 0) return 1;
        }
        poll(nullptr, 0, 10);
    }
    return 0;
}

// A click as the user gives it: pressed and released where the pointer was moved.
// Where the pointer rests between clicks, away from every tool tip; negative: the screen's
// bottom-right corner.
int restX = -1, restY = -1;

void Click(Display* display, Window w, int x, int y, unsigned button, int times = 1) {
    const Window root = DefaultRootWindow(display);
    int rx = x, ry = y;
    Window child = 0;
    if (w != 0) XTranslateCoordinates(display, w, root, x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display, -1, rx, ry, CurrentTime);
    for (int i = 0; i < times; ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    if (restX >= 0)
        XTestFakeMotionEvent(display, -1, restX, restY, CurrentTime);
    else
        XTestFakeMotionEvent(display, -1, WidthOfScreen(DefaultScreenOfDisplay(display)) - 1,
                             HeightOfScreen(DefaultScreenOfDisplay(display)) - 1, CurrentTime);
    XSync(display, False);
}

unsigned long Pixels(Display* display, Window w, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return 0;
    XImage* image = XGetImage(display, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return 0;
    unsigned long sum = 0;
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j) sum = sum * 31 + XGetPixel(image, i, j);
    XDestroyImage(image);
    return sum;
}

// Waits up to 2 s for the answer to a conversion of the clipboard asked for on `w`; false when
// none came or the owner refused.
bool ConversionArrived(Display* display, Window w) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        XEvent event;
        if (XCheckTypedWindowEvent(display, w, SelectionNotify, &event)) return event.xselection.property != None;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 20);
    }
    return false;
}

// The property `property` of `w` as bytes, then deleted.
std::string TakeProperty(Display* display, Window w, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    if (XGetWindowProperty(display, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 8) bytes.assign(reinterpret_cast<const char*>(data), count);
        if (format == 32) bytes.assign(reinterpret_cast<const char*>(data), count * sizeof(long));
    }
    if (data) XFree(data);
    return bytes;
}

// Answers the request "clipboard": its owner, the kinds of data offered and the text.
void PrintClipboard(Display* display, Window own) {
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom property = XInternAtom(display, "CRAWL_X_CLIPBOARD", False);
    const Window owner = XGetSelectionOwner(display, clipboard);
    if (owner == None) {
        std::printf("owner none\n");
        return;
    }
    std::printf("owner 0x%lx\ntargets", owner);
    bool text = false;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XConvertSelection(display, clipboard, XInternAtom(display, "TARGETS", False), property, own, CurrentTime);
    if (ConversionArrived(display, own)) {
        const std::string atoms = TakeProperty(display, own, property);
        for (size_t i = 0; i + sizeof(long) <= atoms.size(); i += sizeof(long)) {
            long atom = 0;
            std::memcpy(&atom, atoms.data() + i, sizeof atom);
            if (char* name = XGetAtomName(display, Atom(atom))) {
                std::printf(" %s", name);
                XFree(name);
            }
            text = text || Atom(atom) == utf8;
        }
    }
    std::printf("\n");
    if (!text) return;
    XConvertSelection(display, clipboard, utf8, property, own, CurrentTime);
    if (!ConversionArrived(display, own)) return;
    std::istringstream lines(TakeProperty(display, own, property));
    for (std::string line; std::getline(lines, line);) std::printf("text %s\n", line.c_str());
}

int Serve(Display* display, pid_t process) {
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask | SubstructureNotifyMask);
    // The window that asks for the clipboard's contents; never shown.
    const Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // A window id as xdotool prints it (decimal) or as the list shows it (0x...).
    const auto id = [](const std::string& text) { return Window(std::strtoul(text.c_str(), nullptr, 0)); };
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string request, ping;
        int ms = 0;
        in >> request;
        if (request == "rest") {
            in >> restX >> restY;
            std::printf("end\n");
            std::fflush(stdout);
            continue;
        }
        if (request == "clipboard") {
            std::string what;
            in >> what;
            if (what == "clear") {
                XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), None, CurrentTime);
                XSync(display, False);
            } else {
                PrintClipboard(display, own);
            }
            std::printf("end\n");
            std::fflush(stdout);
            continue;
        }
        if (request == "pixels") {
            std::string w;
            int x = 0, y = 0, width = 0, height = 0;
            if (in >> w >> x >> y >> width >> height)
                std::printf("pixels %lu\nend\n", Pixels(display, id(w), x, y, width, height));
            else
                std::printf("bad request\nend\n");
            std::fflush(stdout);
            continue;
        }
        const bool click = request == "click" || request == "double";
        if (click) {
            std::string w;
            int x = 0, y = 0;
            unsigned button = 0;
            if (in >> w >> x >> y >> button) Click(display, id(w), x, y, button, request == "double" ? 2 : 1);
        }
        if (!(in >> ping >> ms) || (!click && request != "settle")) {
            std::printf("bad request\nend\n");
        } else {
            const int answered = Settle(display, id(ping), ms, process);
            ListWindows(display);
            std::printf("%send\n", answered == 0 ? "" : "no answer\n");
        }
        std::fflush(stdout);
    }
    return 0;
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
    if (argc == 2 && std::strcmp(argv[1], "windows") == 0) {
        code = ListWindows(display);
    } else if (argc == 3 && std::strcmp(argv[1], "serve") == 0) {
        code = Serve(display, pid_t(std::atol(argv[2])));
    } else {
        std::fprintf(stderr, "usage: crawl_x windows | crawl_x serve <process id>\n");
    }
    XCloseDisplay(display);
    return code;
}
