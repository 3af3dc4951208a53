#include "StubCore.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace {

struct StubState {
    std::mutex lock;
    std::string log;
    std::string taken;
    std::map<std::string, std::deque<double>> scripts;
    void (*reset)() = nullptr;
};

StubState& State() {
    static StubState state;
    return state;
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
    {
        StubState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        s.log += buffer;
        s.log += '\n';
        AppendToFile(buffer);
    }
    const char* hold = std::getenv("ZEN_STUB_HOLD");
    const size_t n = hold ? std::strlen(hold) : 0;
    if (n == 0 || std::strncmp(buffer, hold, n) != 0 || buffer[n] != '(') return;
    const char* from = std::getenv("ZEN_STUB_HOLD_FROM");
    if (from && *from && ::access(from, F_OK) != 0) return;
    for (;;) ::pause();
}

void Note(const char* text) {
    std::lock_guard<std::mutex> guard(State().lock);
    AppendToFile(text);
}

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

ZEN_STUB_EXPORT void zen_stub_reset(void) {
    void (*hook)() = nullptr;
    {
        StubState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        s.log.clear();
        s.scripts.clear();
        hook = s.reset;
    }
    if (hook) hook();
}
