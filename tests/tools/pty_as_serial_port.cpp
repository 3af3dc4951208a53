// Lets an outside serial program use a pseudo-terminal as a serial port, for the tests that
// compare our meter readings with another decoder's (preloaded with LD_PRELOAD). A
// pseudo-terminal has no entry among the kernel's serial ports, no modem lines and takes only
// 8 bits without parity; for descriptors and names of /dev/pts/* this library answers as a
// plain on-board port would: the port's class entry is a link to a serial driver, the modem
// lines read CTS and DSR, and line settings are accepted. Everything else goes to the C
// library.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "PtyDescriptor.h"

namespace {

const char kClassPrefix[] = "/sys/class/tty/pts/";
const char kDriverLink[] = "../../devices/platform/serial8250/tty/pts";

bool IsPtyClassEntry(const char* path) {
    return path && std::strncmp(path, kClassPrefix, sizeof kClassPrefix - 1) == 0;
}

template <class Fn>
Fn Next(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

template <class Stat>
void AsDriverLink(Stat* st) {
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFLNK | 0777;
}

}  // namespace

extern "C" {

int __lxstat(int version, const char* path, struct stat* st) {
    if (IsPtyClassEntry(path)) {
        AsDriverLink(st);
        return 0;
    }
    static auto real = Next<int (*)(int, const char*, struct stat*)>("__lxstat");
    return real(version, path, st);
}

int __lxstat64(int version, const char* path, struct stat64* st) {
    if (IsPtyClassEntry(path)) {
        AsDriverLink(st);
        return 0;
    }
    static auto real = Next<int (*)(int, const char*, struct stat64*)>("__lxstat64");
    return real(version, path, st);
}

int lstat(const char* path, struct stat* st) {
    if (IsPtyClassEntry(path)) {
        AsDriverLink(st);
        return 0;
    }
    static auto real = Next<int (*)(const char*, struct stat*)>("lstat");
    return real(path, st);
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
    if (IsPtyClassEntry(path)) {
        const size_t n = std::min(size, sizeof kDriverLink - 1);
        std::memcpy(buffer, kDriverLink, n);
        return ssize_t(n);
    }
    static auto real = Next<ssize_t (*)(const char*, char*, size_t)>("readlink");
    return real(path, buffer, size);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    switch (request) {
        case TIOCMGET:
        case TIOCMSET:
        case TIOCMBIS:
        case TIOCMBIC:
            if (IsPtySlave(fd)) {
                if (request == TIOCMGET) *static_cast<int*>(arg) = TIOCM_CTS | TIOCM_DSR;
                return 0;
            }
            break;
        default: break;
    }
    static auto real = Next<int (*)(int, unsigned long, ...)>("ioctl");
    return real(fd, request, arg);
}

int tcsetattr(int fd, int actions, const struct termios* t) {
    static auto real = Next<int (*)(int, int, const struct termios*)>("tcsetattr");
    const int result = real(fd, actions, t);
    // The terminal keeps 8 bits without parity whatever is asked.
    if (result != 0 && errno == EINVAL && IsPtySlave(fd)) return 0;
    return result;
}

}  // extern "C"
