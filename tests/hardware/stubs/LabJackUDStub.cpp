// Stand-in for the request library of the LabJack UE9 and U3. Every call is logged. The box it
// plays has every digital line wired to the others: a digital read gives what was written last
// to any line (0 before). A counter counts the round trips since it was enabled; every other
// result is 0 unless scripted: the entry "GetResult(<IO type>,<channel>)", taken once per
// fetch.
#include <cstdio>
#include <deque>
#include <map>

#include "StubCore.h"

namespace {

struct Request {
    long ioType;
    long channel;
    double value;
};

struct Box {
    std::deque<Request> queue;
    std::map<long, long> counters;  // by counter number: round trips since enabled
    double lastLine = 0.0;
};

Box& TheBox() {
    static Box box;
    return box;
}

constexpr long kHandle = 1;

__attribute__((constructor)) void LabJackUDStubLoaded() {
    zenstub::OnReset([] { TheBox() = Box(); });
    zenstub::Note("# labjackud loaded");
}

}  // namespace

ZEN_STUB_EXPORT long OpenLabJack(long deviceType, long connection, const char* address, long firstFound,
                                 long* handle) {
    zenstub::Log("OpenLabJack(%ld,%ld,\"%s\",%ld,&)", deviceType, connection, address ? address : "",
                 firstFound);
    *handle = kHandle;
    return 0;
}

ZEN_STUB_EXPORT long ePut(long handle, long ioType, long channel, double value, long x1) {
    zenstub::Log("ePut(%ld,%ld,%ld,%g,%ld)", handle, ioType, channel, value, x1);
    return 0;
}

ZEN_STUB_EXPORT long eGet(long handle, long ioType, long channel, double* value, long x1) {
    zenstub::Log("eGet(%ld,%ld,%ld,%g,%ld)", handle, ioType, channel, value ? *value : 0.0, x1);
    return 0;
}

ZEN_STUB_EXPORT long AddRequest(long handle, long ioType, long channel, double value, long x1,
                                double userData) {
    zenstub::Log("AddRequest(%ld,%ld,%ld,%g,%ld,%g)", handle, ioType, channel, value, x1, userData);
    TheBox().queue.push_back({ioType, channel, value});
    return 0;
}

ZEN_STUB_EXPORT long GoOne(long handle) {
    zenstub::Log("GoOne(%ld)", handle);
    Box& box = TheBox();
    for (const Request& r : box.queue) {
        if (r.ioType == 40) box.lastLine = r.value;
        if (r.ioType == 2008) {
            if (r.value != 0.0)
                box.counters[r.channel] = 0;
            else
                box.counters.erase(r.channel);
        }
        if (r.ioType == 2012) box.counters[r.channel] = 0;
    }
    box.queue.clear();
    for (auto& counter : box.counters) ++counter.second;
    return 0;
}

ZEN_STUB_EXPORT long GetResult(long handle, long ioType, long channel, double* value) {
    zenstub::Log("GetResult(%ld,%ld,%ld,&)", handle, ioType, channel);
    char entry[64];
    std::snprintf(entry, sizeof entry, "GetResult(%ld,%ld)", ioType, channel);
    double v = 0.0;
    if (!zenstub::Scripted(entry, v)) {
        const Box& box = TheBox();
        if (ioType == 30) v = box.lastLine;
        if (ioType == 50) {
            const auto it = box.counters.find(channel);
            v = it == box.counters.end() ? 0.0 : double(it->second);
        }
    }
    *value = v;
    return 0;
}
