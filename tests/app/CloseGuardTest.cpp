// The guard of the close by signal: once a close signal came, the program ends with the exit
// code of a forced end when its user-interface thread (the one that started the guard) gives no
// sign of life and does no work for the deadline, or when the cap has passed; a close that keeps
// going ends by itself. A thread in a call of a maker's library is alive until the call's bound
// has passed, and the cap grows by that time; held in it beyond, the card and the call are named
// and the work for a forced end (writing what was taken of the run) is done. Without a signal it
// never ends the program.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/SignalClose.h"
#include "platform/CloseBySignal.h"

TEST(CloseGuard, EndsAHeldCloseAndLetsAWorkingOneEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using namespace std::chrono_literals;
    // Far above any pause a busy machine puts between two signs of life.
    static constexpr auto kDeadline = 1000ms;
    static constexpr auto kSign = 50ms;
    const struct {
        const char* what;
        bool signal;
        std::chrono::milliseconds cap;
        // How long the user-interface thread gives signs of life after the signal.
        std::chrono::milliseconds alive;
        // Whether only another thread gives them.
        bool otherThread;
        // How long the user-interface thread then works without a sign (another thread when
        // otherThread is set), as a large teardown on a busy machine does.
        std::chrono::milliseconds works;
        // Whether the close then ends by itself (exit code 3), or the thread is held.
        bool endsItself;
        int code;
        const char* errorOutput;
        // The thread is held in a maker's call with this bound (0: elsewhere), and waits beside
        // it instead of being in it.
        std::chrono::milliseconds callBound = 0ms;
        bool beside = false;
    } rows[] = {
        {"a signal, then the user-interface thread is held", true, 10s, 0ms, false, 0ms, false,
         kForcedEndExitCode, "did not end in time"},
        {"no signal, the thread held", false, 10s, 0ms, false, 0ms, false, 3, ""},
        {"a close giving signs of life five times the deadline ends by itself", true, 10s, 5000ms, false, 0ms,
         true, 3, ""},
        {"signs of life, then held", true, 10s, 2000ms, false, 0ms, false, kForcedEndExitCode,
         "did not end in time"},
        {"signs of life past the cap", true, 3000ms, 8000ms, false, 0ms, true, kForcedEndExitCode,
         "did not end in time"},
        {"signs from another thread only, the user-interface thread held", true, 10s, 8000ms, true, 0ms,
         false, kForcedEndExitCode, "did not end in time"},
        {"a close working without a sign three times the deadline ends by itself", true, 10s, 0ms, false,
         3000ms, true, 3, ""},
        {"working, then held", true, 10s, 0ms, false, 2000ms, false, kForcedEndExitCode,
         "did not end in time"},
        {"working past the cap", true, 3000ms, 0ms, false, 8000ms, true, kForcedEndExitCode,
         "did not end in time"},
        {"another thread works, the user-interface thread held", true, 10s, 0ms, true, 8000ms, false,
         kForcedEndExitCode, "did not end in time"},
        {"held in a maker's call within its bound, past the deadline and the cap: ends by itself", true,
         2000ms, 0ms, false, 0ms, false, 3, "", 10000ms},
        {"held in a maker's call beyond its bound", true, 10s, 0ms, false, 0ms, false, kForcedEndExitCode,
         "Card 1 \\(C1\\): the call ePut did not return within 1.5 s; the program ends now.\n"
         "the run's state written",
         1500ms},
        {"waiting beside a maker's call beyond its bound and the deadline", true, 10s, 0ms, false, 0ms, false,
         kForcedEndExitCode, "Card 1 \\(C1\\): the call ePut did not return within 1 s", 1000ms, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EXIT(
            {
                InstallCloseSignals();
                StartCloseGuard(kDeadline, r.cap);
                SetForcedEndWork([] { std::fputs("the run's state written\n", stderr); });
                if (r.signal) ::raise(SIGTERM);
                auto giveSigns = [&r] {
                    for (auto t = 0ms; t < r.alive; t += kSign) {
                        NoteCloseProgress();
                        std::this_thread::sleep_for(kSign);
                    }
                };
                auto work = [&r] {
                    volatile unsigned sum = 0;
                    const auto until = std::chrono::steady_clock::now() + r.works;
                    while (std::chrono::steady_clock::now() < until)
                        for (unsigned i = 0; i < 10000; ++i) sum = sum + i;
                };
                if (r.otherThread) {
                    std::thread([giveSigns, work] {
                        giveSigns();
                        work();
                    }).detach();
                } else {
                    giveSigns();
                    work();
                }
                if (r.endsItself) std::_Exit(3);
                // Held far beyond the deadline, as in a library call that does not return.
                if (r.callBound > 0ms) {
                    const MakersCallMark call("Card 1 (C1)", "ePut", r.callBound.count(), r.beside);
                    std::this_thread::sleep_for(4s);
                } else {
                    std::this_thread::sleep_for(4s);
                }
                std::_Exit(3);
            },
            testing::ExitedWithCode(r.code), r.errorOutput);
    }
}
