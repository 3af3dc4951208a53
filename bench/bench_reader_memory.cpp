// The memory the readers of line-oriented files take, whose files are bounded by size only: each
// reads a file of nothing but line ends (the most lines a size allows) in a process of its own,
// and the peak resident size of that process is reported (peak_MiB), beside the peak of the
// same reader on an empty file (the program's own share) and the file's size. The recorder
// file is read by the y(t) recorder's import, the INI file by the INI layer, the parts list by
// the parts-list window. For the recorder file also a file of the shortest samples ("0" lines),
// whose samples the recorder keeps.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "app/PartsList.h"
#include "instruments/YtRecorder.h"
#include "platform/IniFile.h"

extern char** environ;

namespace {

enum Reader : int64_t { kRecorderFile, kIniFile, kPartsList, kRecorderSamples };

const char* ReaderName(int64_t reader) {
    switch (reader) {
        case kRecorderFile:
            return "recorder";
        case kIniFile:
            return "ini";
        case kPartsList:
            return "partslist";
        default:
            return "recorder samples";
    }
}

// The reader's work in the child process; its peak is what the parent measures.
int ReadInChild(const char* reader, const QString& path) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_reader_memory";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    if (std::strncmp(reader, "recorder", 8) == 0) {
        TFPGraf element;
        element.ShowFileError = [](const QString&) {};
        element.LoadGrfFile(path);
    } else if (std::strcmp(reader, "ini") == 0) {
        const IniFile ini(path);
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

// `mib` MiB of line ends; for kRecorderSamples a recorder file of one channel whose samples
// fill `mib` MiB.
QString MakeFile(const QTemporaryDir& dir, int64_t reader, int64_t mib) {
    const QString path = dir.filePath(QStringLiteral("file-%1-%2").arg(reader).arg(mib));
    QFile file(path);
    if (file.exists() || !file.open(QIODevice::WriteOnly)) return path;
    if (reader == kRecorderSamples) {
        const int64_t samples = (mib << 20) / 4;
        file.write("0\nt\nV\n0\n1\n0\n1\n0\n1\n0\n1\n#FileVersion40\n0\n0\n0\n1\nV\nA\n255\n" +
                   QByteArray::number(samples) + '\n');
        QByteArray chunk;
        for (int i = 0; i < (1 << 18); ++i) chunk += "0\n0\n";
        for (int64_t i = 0; i < samples / (1 << 18); ++i) file.write(chunk);
        file.write("0\n");
    } else {
        const QByteArray chunk(1 << 20, '\n');
        for (int64_t i = 0; i < mib; ++i) file.write(chunk);
    }
    return path;
}

// Peak resident size of the child reading `path`, in MiB; -1 when it did not end well.
double PeakMiB(int64_t reader, const QString& path) {
    char self[] = "/proc/self/exe";
    char child[] = "--child";
    std::string which = ReaderName(reader);
    std::string file = QFile::encodeName(path).toStdString();
    char* argv[] = {self, child, which.data(), file.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_PeakMemoryOfLineEnds(benchmark::State& state) {
    const int64_t reader = state.range(0);
    const int64_t mib = state.range(1);
    QTemporaryDir dir;
    const QString empty = MakeFile(dir, kRecorderFile, 0);
    const QString lines = MakeFile(dir, reader, mib);
    double peak = 0, baseline = 0;
    for (auto _ : state) {
        baseline = PeakMiB(reader, empty);
        peak = PeakMiB(reader, lines);
    }
    if (peak < 0 || baseline < 0) state.SkipWithError("the reader's process did not end well");
    state.SetLabel(ReaderName(reader));
    state.counters["file_MiB"] = double(mib);
    state.counters["peak_MiB"] = peak;
    state.counters["empty_file_peak_MiB"] = baseline;
}
// The recorder file's bound is 256 MiB, the INI file's 64 MiB, the parts list's 16 MiB.
BENCHMARK(BM_PeakMemoryOfLineEnds)
    ->ArgNames({"reader", "MiB"})
    ->Args({kRecorderFile, 20})
    ->Args({kRecorderFile, 250})
    ->Args({kRecorderSamples, 20})
    ->Args({kIniFile, 60})
    ->Args({kPartsList, 15})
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
