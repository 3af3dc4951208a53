// The memory and time the readers of line-oriented files take. Each reads a file in a process of
// its own, and the peak resident size of that process is reported (peak_MiB) with the time it
// took (seconds), beside the peak of the same process on an empty file (empty_file_peak_MiB:
// the program's own share) and the file's size. The recorder file (the y(t) recorder's import)
// reads a file of line ends (blank lines), one channel of the shortest samples ("0" lines), a
// comment block of empty lines and a file of one long line (refused for its length); the parts
// list (its window) a file of line ends and a file of one long line; the INI layer a file of the
// shortest keys ("k=" lines), since it skips empty lines. The child runs under a limit of 4 GiB
// of address space, so that a reader that takes without bound fails (reported as an error)
// instead of taking the machine.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>

#include "app/PartsList.h"
#include "instruments/YtRecorder.h"
#include "platform/IniFile.h"
#include "platform/NumberLocale.h"

extern char** environ;

namespace {

enum Reader : int64_t {
    kRecorderFile,
    kIniFile,
    kPartsList,
    kRecorderSamples,
    kRecorderComments,
    kPartsListOneLine,
    kRecorderOneLine
};

const char* ReaderName(int64_t reader) {
    switch (reader) {
        case kRecorderFile:
            return "recorder blank lines";
        case kIniFile:
            return "ini";
        case kPartsList:
            return "partslist";
        case kRecorderSamples:
            return "recorder samples";
        case kRecorderComments:
            return "recorder comments";
        case kRecorderOneLine:
            return "recorder one line";
        default:
            return "partslist one line";
    }
}

// The reader's work in the child process; its peak is what the parent measures.
int ReadInChild(const char* reader, const QString& path) {
    const struct rlimit space { rlim_t(4) << 30, rlim_t(4) << 30 };
    ::setrlimit(RLIMIT_AS, &space);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_reader_memory";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    PinNumberLocale();
    if (std::strncmp(reader, "recorder", 8) == 0) {
        TFPGraf element;
        element.ShowFileError = [](const QString&) {};
        element.LoadGrfFile(path);
    } else if (std::strcmp(reader, "ini") == 0) {
        const IniFile ini(path, IniFile::Links::Followed);
        benchmark::DoNotOptimize(ini.ReadSections().size());
    } else {
        TSList list;
        list.ShowError = [](const QString&) {};
        list.LoadFrom(path);
    }
    // Nothing to tear down: the process ends here.
    std::fflush(nullptr);
    ::_exit(0);
}

// A file of `mib` MiB for `reader`.
QString MakeFile(const QTemporaryDir& dir, int64_t reader, int64_t mib) {
    const QString path = dir.filePath(QStringLiteral("file-%1-%2").arg(reader).arg(mib));
    QFile file(path);
    if (file.exists() || !file.open(QIODevice::WriteOnly)) return path;
    QByteArray line = "\n";
    const QByteArray head = "0\nt\nV\n0\n1\n0\n1\n0\n1\n0\n1\n#FileVersion40\n0\n0\n";
    if (reader == kIniFile) line = "k=\n";
    if (reader == kRecorderSamples) {
        line = "0\n0\n";
        file.write(head + "0\n1\nV\nA\n255\n" + QByteArray::number((mib << 20) / line.size()) + '\n');
    }
    if (reader == kRecorderComments) file.write(head + QByteArray::number(mib << 20) + '\n');
    if (reader == kPartsListOneLine || reader == kRecorderOneLine) line = "x";
    const QByteArray chunk = line.repeated((1 << 20) / line.size());
    for (int64_t written = 0; written + chunk.size() <= (mib << 20); written += chunk.size()) file.write(chunk);
    if (reader == kRecorderSamples) file.write("0\n");
    if (reader == kRecorderComments) file.write("0\n0\n");
    return path;
}

// Peak resident size of the child reading `path`, in MiB, and the seconds it took; a peak of
// -1 when it did not end well.
struct ChildRun {
    double PeakMiB = -1;
    double Seconds = 0;
};

ChildRun ReadInOwnProcess(int64_t reader, const QString& path) {
    char self[] = "/proc/self/exe";
    char child[] = "--child";
    std::string which = ReaderName(reader);
    std::string file = QFile::encodeName(path).toStdString();
    char* argv[] = {self, child, which.data(), file.data(), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (::posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return {};
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return {double(usage.ru_maxrss) / 1024.0,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

void BM_ReaderPeakMemory(benchmark::State& state) {
    const int64_t reader = state.range(0);
    const int64_t mib = state.range(1);
    QTemporaryDir dir;
    const QString empty = MakeFile(dir, kRecorderFile, 0);
    const QString full = MakeFile(dir, reader, mib);
    ChildRun run, baseline;
    for (auto _ : state) {
        baseline = ReadInOwnProcess(reader, empty);
        run = ReadInOwnProcess(reader, full);
    }
    if (run.PeakMiB < 0 || baseline.PeakMiB < 0) state.SkipWithError("the reader's process did not end well");
    state.SetLabel(ReaderName(reader));
    state.counters["file_MiB"] = double(mib);
    state.counters["peak_MiB"] = run.PeakMiB;
    state.counters["seconds"] = run.Seconds;
    state.counters["empty_file_peak_MiB"] = baseline.PeakMiB;
}
// The recorder file's bound is 256 MiB, the INI file's 64 MiB, the parts list's 16 MiB.
BENCHMARK(BM_ReaderPeakMemory)
    ->ArgNames({"reader", "MiB"})
    ->Args({kRecorderFile, 20})
    ->Args({kRecorderFile, 200})
    ->Args({kRecorderFile, 250})
    ->Args({kRecorderSamples, 20})
    ->Args({kRecorderSamples, 200})
    ->Args({kRecorderComments, 200})
    ->Args({kRecorderOneLine, 64})
    ->Args({kIniFile, 60})
    ->Args({kPartsList, 15})
    ->Args({kPartsListOneLine, 15})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return ReadInChild(argv[2], QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
