#pragma once
// What every stand-in for a vendor library shares: each call it takes is logged as one line
// ("cbDOut(0,13,5)"), results can be scripted per entry, and a test reaches the log and the
// script through three functions every stand-in exports with C linkage:
//
//   const char* zen_stub_take_log(void);   the lines since the last call, each ended by "\n"
//   void zen_stub_script(const char* entry, double value);   the next result of `entry`
//   void zen_stub_reset(void);   no lines, no scripts, no hold, the stand-in's own state as loaded
//   void zen_stub_hold(const char* entries, long ms);   calls of `entries` (comma-separated)
//        are held `ms` milliseconds (-1: for ever); empty entries: the environment's hold
//
// With the environment variable ZEN_STUB_LOG naming a file, every line is appended to it as
// well (whole-program cases read it), with a line "# <library> loaded" when the library is
// loaded. With ZEN_STUB_HOLD naming entries (separated by commas), a call of one of them is
// logged and then never returns, as a library that hangs in a call; with ZEN_STUB_HOLD_FROM
// naming a file, only once that file exists; with ZEN_STUB_HOLD_MS giving milliseconds, it
// returns after that long, as a call that runs into a device's time-out. A held call is told in
// the file by a line "# held " and its own line.
#define ZEN_STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace zenstub {

// Appends one line, formatted as printf does.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line for the file only.
void Note(const char* text);
// The next scripted result of `entry`, taken from its queue; false when none is queued.
bool Scripted(const char* entry, double& value);
// The stand-in's own state is reset with the log (one hook per stand-in).
void OnReset(void (*hook)());

}  // namespace zenstub
