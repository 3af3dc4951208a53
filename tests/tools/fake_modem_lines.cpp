// Modem lines for pseudo-terminals, preloaded into the program in whole-program runs
// (LD_PRELOAD): a pseudo-terminal has no DTR, RTS, CTS or break of its own. On a descriptor
// of /dev/pts/*, the line requests are written to the log named by ZEN_FAKE_MODEM_LOG (the
// request, its bits, the terminal) and succeed; the modem status is read from the file named by
// ZEN_FAKE_MODEM_SCRIPT on every request (the names CTS, DSR, RI, DCD separated by blanks; a
// missing file = no line set) and logged as "get" with the bits it gave. Every other request
// goes to the real ioctl.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PtyDescriptor.h"

namespace {

using IoctlFn = int (*)(int, unsigned long, ...);

IoctlFn RealIoctl() {
    static IoctlFn real = reinterpret_cast<IoctlFn>(::dlsym(RTLD_NEXT, "ioctl"));
    return real;
}

void Log(const char* what, int bits, int device) {
    const char* path = std::getenv("ZEN_FAKE_MODEM_LOG");
    if (!path || !*path) return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char link[64], tty[128] = "?";
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", device);
    const ssize_t n = ::readlink(link, tty, sizeof tty - 1);
    tty[n > 0 ? n : 1] = '\0';
    char line[192];
    const int len = std::snprintf(line, sizeof line, "%s %03x %s\n", what, unsigned(bits), tty);
    if (len > 0) (void)!::write(fd, line, size_t(len));
    ::close(fd);
}

int ScriptedStatus() {
    const char* path = std::getenv("ZEN_FAKE_MODEM_SCRIPT");
    if (!path) return 0;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    static const struct {
        const char* name;
        int bit;
    } kLines[] = {{"CTS", TIOCM_CTS}, {"DSR", TIOCM_DSR}, {"RI", TIOCM_RI}, {"DCD", TIOCM_CD}};
    int bits = 0;
    for (char* word = std::strtok(text, " \t\r\n"); word; word = std::strtok(nullptr, " \t\r\n"))
        for (const auto& l : kLines)
            if (std::strcmp(word, l.name) == 0) bits |= l.bit;
    return bits;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    switch (request) {
    case TIOCMGET:
    case TIOCMBIS:
    case TIOCMBIC:
    case TIOCMSET:
    case TIOCSBRK:
    case TIOCCBRK:
        if (IsPtySlave(fd)) {
            if (request == TIOCMGET) {
                // Logged too, so that a case sees when a line it raised was read.
                const int bits = ScriptedStatus();
                *static_cast<int*>(arg) = bits;
                Log("get", bits, fd);
            } else {
                const int bits = arg && request != TIOCSBRK && request != TIOCCBRK ? *static_cast<int*>(arg) : 0;
                Log(request == TIOCMBIS   ? "set"
                    : request == TIOCMBIC ? "clear"
                    : request == TIOCMSET ? "lines"
                    : request == TIOCSBRK ? "break-on"
                                          : "break-off",
                    bits, fd);
            }
            return 0;
        }
        break;
    default:
        break;
    }
    return RealIoctl()(fd, request, arg);
}
