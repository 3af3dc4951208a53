#include "StubCore.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct StubState {
    std::mutex lock;
    std::string log;
    // Owns the text last handed out by zen_stub_take_log, so that pointer stays valid until the
    // next take.
    std::string taken;
    std::map<std::string, std::deque<double>> scripts;
    void (*reset)() = nullptr;
    // A hold a test set (zen_stub_hold): the entries, and how long (-1: for ever).
    std::string holdEntries;
    long holdMs = -1;
};

StubState& State() {
    static StubState state;
    return state;
}

// Whether the call logged as `line` ("ePut(...)") is one of `entries` (a comma-separated list).
bool Names(const char* entries, const char* line) {
    if (!entries || !*entries) return false;
    const char* open = std::strchr(line, '(');
    if (!open) return false;
    const size_t n = size_t(open - line);
    for (const char* entry = entries; *entry;) {
        const char* end = std::strchr(entry, ',');
        const size_t length = end ? size_t(end - entry) : std::strlen(entry);
        // Whole names only: "ePut" in the list does not match a line "ePutAll(1)". Spaces around
        // commas are not skipped.
        if (length == n && std::strncmp(entry, line, n) == 0) return true;
        if (!end) break;
        entry = end + 1;
    }
    return false;
}

// How long the call logged as `line` is held: -1 for ever, 0 not at all. A test's hold first,
// then the one of the environment (ZEN_STUB_HOLD, ZEN_STUB_HOLD_FROM, ZEN_STUB_HOLD_MS).
long HoldOf(StubState& s, const char* line) {
    {
        const std::lock_guard<std::mutex> guard(s.lock);
        // A test's hold replaces the environment's entirely, even for calls it does not list.
        if (!s.holdEntries.empty()) return Names(s.holdEntries.c_str(), line) ? s.holdMs : 0;
    }
    if (!Names(std::getenv("ZEN_STUB_HOLD"), line)) return 0;
    const char* from = std::getenv("ZEN_STUB_HOLD_FROM");
    // With a file named here, calls pass freely until that file exists; it is checked anew at each
    // call.
    if (from && *from && ::access(from, F_OK) != 0) return 0;
    const char* ms = std::getenv("ZEN_STUB_HOLD_MS");
    // Zero would mean no hold, so "0" becomes 1 ms.
    return ms && *ms ? std::max(std::atol(ms), 1L) : -1;
}

void AppendToFile(const std::string& line) {
    const char* path = std::getenv("ZEN_STUB_LOG");
    if (!path || !*path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fputs(line.c_str(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

}  // namespace

namespace zenstub {

void Log(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    StubState& s = State();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.log += buffer;
        s.log += '\n';
        AppendToFile(buffer);
    }
    // Outside the lock, which HoldOf and Note take themselves and other threads need while this
    // call is held.
    const long hold = HoldOf(s, buffer);
    if (hold == 0) return;
    // Whole-program cases wait for this line: the call is held from now on.
    Note((std::string("# held ") + buffer).c_str());
    if (hold > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(hold));
        return;
    }
    // pause returns after a handled signal, hence the loop.
    for (;;) ::pause();
}

void Note(const char* text) {
    std::lock_guard<std::mutex> guard(State().lock);
    AppendToFile(text);
}

// Each value serves one call: scripting 3 and then 0 yields 3, 0, then false with value untouched,
// so the caller's default stands.
bool Scripted(const char* entry, double& value) {
    StubState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.scripts.find(entry);
    if (it == s.scripts.end() || it->second.empty()) return false;
    value = it->second.front();
    it->second.pop_front();
    return true;
}

void OnReset(void (*hook)()) {
    State().reset = hook;
}

}  // namespace zenstub

ZEN_STUB_EXPORT const char* zen_stub_take_log(void) {
    StubState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.taken.swap(s.log);
    s.log.clear();
    return s.taken.c_str();
}

ZEN_STUB_EXPORT void zen_stub_script(const char* entry, double value) {
    StubState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.scripts[entry].push_back(value);
}

// A null or empty list lifts the test's hold for later calls; one already held stays held.
ZEN_STUB_EXPORT void zen_stub_hold(const char* entries, long ms) {
    StubState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.holdEntries = entries ? entries : "";
    s.holdMs = ms;
}

ZEN_STUB_EXPORT void zen_stub_reset(void) {
    void (*hook)() = nullptr;
    {
        StubState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        s.log.clear();
        s.scripts.clear();
        s.holdEntries.clear();
        hook = s.reset;
    }
    if (hook) hook();
}
