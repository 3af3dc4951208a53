#pragma once
// For the libraries preloaded into programs under test: whether a descriptor is the slave side
// of a pseudo-terminal (/dev/pts/*), which is what they stand in for.
#include <unistd.h>

#include <cstdio>
#include <cstring>

inline bool IsPtySlave(int fd) {
    char link[64], target[256];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    return std::strncmp(target, "/dev/pts/", 9) == 0;
}
