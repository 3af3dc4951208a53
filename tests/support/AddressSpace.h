#pragma once
// A bound on the memory of the test process, for tests of code that must not allocate for
// what a file declares: past it an allocation fails at once instead of taking the machine's
// memory.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

// Holds the address space of this process to what it uses now and `more` bytes, for the life
// of the object. Without effect under the address sanitizer, which reserves its shadow memory
// up front and bounds allocations itself.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t more) {
        getrlimit(RLIMIT_AS, &saved_);
#if defined(__SANITIZE_ADDRESS__)
        (void)more;
#else
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        rlimit limit = saved_;
        const rlim_t wanted = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + more;
        if (saved_.rlim_max == RLIM_INFINITY || wanted < saved_.rlim_max) limit.rlim_cur = wanted;
        setrlimit(RLIMIT_AS, &limit);
#endif
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit saved_{};
};
