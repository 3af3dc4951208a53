// Cost of reading a large INI section: the keys of a section of 100,000 keys, and the settings
// write's carrying over of the kept-edits note when a damaged settings file holds that many
// keys in the note's section.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/KeptCopies.h"
#include "platform/IniFile.h"

namespace {
constexpr int kKeys = 100'000;

// A settings file whose section `section` holds kKeys keys, every 1,000th twice in another case.
QString WriteBigIni(const QTemporaryDir& dir, const char* section) {
    QByteArray bytes = QByteArray("[") + section + "]\r\n";
    for (int i = 0; i < kKeys; ++i) {
        bytes += "Key" + QByteArray::number(i) + "=C:\\Projekte\\P" + QByteArray::number(i) + ".prj\r\n";
        if (i % 1000 == 0) bytes += "KEY" + QByteArray::number(i) + "=again\r\n";
    }
    const QString path = dir.filePath(QStringLiteral("big.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
    return path;
}

void BM_ReadSectionOf100000Keys(benchmark::State& state) {
    QTemporaryDir dir;
    const IniFile ini(WriteBigIni(dir, "Big"), IniFile::Links::Followed);
    for (auto _ : state) benchmark::DoNotOptimize(ini.ReadSection(QStringLiteral("Big")));
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ReadSectionOf100000Keys)->Unit(benchmark::kMillisecond);

// What every settings write does with the note: the file as it is on the disk, and the
// settings in memory read from it.
void BM_TakeNoteFromANoteSectionOf100000Keys(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WriteBigIni(dir, "Backup");
    const IniFile disk(path, IniFile::Links::Followed);
    IniFile settings(path, IniFile::Links::Followed);
    for (auto _ : state) KeptCopies::TakeNote(disk, settings);
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_TakeNoteFromANoteSectionOf100000Keys)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
