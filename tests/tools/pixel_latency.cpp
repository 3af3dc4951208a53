// How long a window takes to show the answer to an input: reads one pixel of the window, runs
// the command that sends the input (xdotool), and from the moment the command has ended (its
// events are with the X server) reads the pixel again until it changes. Prints the time in
// milliseconds; exits 1 when the pixel has not changed within the timeout.
//
//   pixel_latency <window id> <x> <y> <timeout ms> <command> [arguments...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

bool Pixel(Display* display, Window window, int x, int y, unsigned long& out) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    out = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return true;
}

double MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s <window id> <x> <y> <timeout ms> <command> [arguments...]\n", argv[0]);
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const double timeoutMs = std::atof(argv[4]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    unsigned long before = 0, now = 0;
    if (!Pixel(display, window, x, y, before)) {
        std::fprintf(stderr, "cannot read the pixel\n");
        return 2;
    }
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the command failed\n");
        return 2;
    }
    const auto sent = std::chrono::steady_clock::now();
    while (MsSince(sent) < timeoutMs) {
        if (!Pixel(display, window, x, y, now)) return 2;
        if (now != before) {
            std::printf("%.1f\n", MsSince(sent));
            return 0;
        }
    }
    std::printf("timeout\n");
    return 1;
}
