// How soon a meter on a serial line gives its first reading: a Metex meter played on a
// pseudo-terminal answers every "D" with its line "DC -1.234  mV"; the time from the meter
// interface's start to the reading on its output, on the real timers (a 200 ms collect cycle).
// The budget: 500 ms.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "hardware/framework/SerialInterface.h"
#include "hardware/serial/DMMInterface.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/NumberLocale.h"

namespace {

constexpr int kCom = 5;
constexpr double kValue = -0.001234;

// The meter: answers each "D" on the master side of a pseudo-terminal with its line.
class PlayedMetex {
public:
    PlayedMetex() {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = QString::fromLocal8Bit(name);
        thread_ = std::thread([this] {
            static const char kAnswer[] = "DC -1.234  mV\r";
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
                char buf[64];
                const ssize_t n = ::read(master_, buf, sizeof buf);
                for (ssize_t i = 0; i < n; ++i)
                    if (buf[i] == 'D') (void)!::write(master_, kAnswer, sizeof kAnswer - 1);
            }
        });
    }
    ~PlayedMetex() {
        stop_ = true;
        thread_.join();
        ::close(master_);
        ::close(slave_);
    }
    const QString& Path() const { return path_; }

private:
    int master_ = -1, slave_ = -1;
    QString path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_MetexFirstReading(benchmark::State& state) {
    QTemporaryDir folder;
    const QString saved = AppFolder;
    AppFolder = folder.path() + u'/';
    QDir(folder.path()).mkdir(QStringLiteral("Settings"));
    PlayedMetex meter;
    {
        IniFile ini(ProgramPath(QStringLiteral("Settings\\SerialPorts.ini")), IniFile::Links::Followed);
        ini.WriteString(QStringLiteral("COM"), QString::number(kCom), meter.Path());
        if (!ini.UpdateFile()) state.SkipWithError("the port map could not be written");
    }
    double worstMs = 0;
    for (auto _ : state) {
        TDMMInterface in;
        in.name = QStringLiteral("M 3640 D");
        in.SelectComPort(kCom);
        const auto started = std::chrono::steady_clock::now();
        in.SimStart();
        QElapsedTimer cap;
        cap.start();
        while (std::fabs(double(in.getOutputValue(0)) - kValue) > 1e-12 && cap.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(ms / 1000);
        worstMs = std::max(worstMs, ms);
        in.SimStop();
    }
    state.counters["worst_ms"] = worstMs;
    ClearSerialPortTable();
    AppFolder = saved;
}
BENCHMARK(BM_MetexFirstReading)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PinNumberLocale();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("a meter's first reading: budget 500 ms (worst_ms above)\n");
    return 0;
}
