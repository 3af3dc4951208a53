// The guard of the close by signal: once a close signal came, the program ends with exit code
// 0 within its deadline, whatever holds the user-interface thread; without a signal it never
// ends the program.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "app/SignalClose.h"

TEST(CloseGuard, AfterASignalEndsAHeldProgramWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using namespace std::chrono_literals;
    const struct {
        const char* what;
        bool signal;
        int code;
        const char* errorOutput;
    } rows[] = {
        {"a signal, then the user-interface thread is held", true, 0, "did not end in time"},
        {"no signal", false, 3, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EXIT(
            {
                InstallCloseSignals();
                StartCloseGuard(300ms);
                if (r.signal) ::raise(SIGTERM);
                // Held far beyond the deadline, as in a library call that does not return.
                std::this_thread::sleep_for(3s);
                std::_Exit(3);
            },
            testing::ExitedWithCode(r.code), r.errorOutput);
    }
}
