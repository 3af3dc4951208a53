// The other inputs a user opens or types, walked the same way: random formulas through the
// evaluator, damaged recorder files, memory files and category libraries. Each input either
// reads or is refused; none crashes, hangs or runs away with memory.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <array>
#include <cmath>
#include <iostream>

#include "WalkSupport.h"
#include "app/ClassRegistration.h"
#include "app/Palette.h"
#include "components/analog/FormulaEvaluator.h"
#include "components/digital/Memories.h"
#include "core/sheet/ClassRegistry.h"
#include "instruments/GrfFile.h"

namespace {

// A formula of random pieces: numbers of every size, input names, operators, functions and
// brackets, some of them unbalanced, with a blank or a lower-case letter now and then.
QString RandomFormula(std::mt19937& g) {
    static const char* const kPieces[] = {"0",      "1",       "2",     "-3",
                                          "0.5",    "7.25E-3", "1E308", "1.7976931348623157E308",
                                          "1E-400", "E0",      "E12",   "M",
                                          "+",      "-",       "*",     "/",
                                          "^",      "(",       ")",     "SIN(",
                                          "COS(",   "ABS(",    "LOG(",  "LN(",
                                          "INT(",   " ",       "E+",    "E-",
                                          "EP",     "EM",      ".",     "x",
                                          "#",      "((",      "))",    "99999999999999999999"};
    std::uniform_int_distribution<int> length(1, 40), piece(0, int(std::size(kPieces)) - 1);
    QString f;
    for (int n = length(g); n > 0; --n) f += QString::fromLatin1(kPieces[piece(g)]);
    return f;
}

TEST(FormulaWalk, RandomFormulasGiveANumberTextOrTheErrorMark) {
    std::mt19937 g = walk::Generator(QStringLiteral("formulas"));
    const int count = walk::Settings().Formulas;
    int numbers = 0;
    for (int i = 0; i < count; ++i) {
        QString f = RandomFormula(g);
        const walk::Guard guard(QStringLiteral("formula %1: %2").arg(i).arg(f));
        FormelNormieren(f);
        const QString r = FormelBerechnen(f);
        if (r == QStringLiteral("#")) continue;
        ++numbers;
        // A number text of 23 characters whose value, as the formula component reads it, is
        // finite (the largest doubles round up past the double range in 15 digits).
        ASSERT_EQ(r.size(), 23) << f.toStdString() << " gives " << r.toStdString();
        ASSERT_TRUE(std::isfinite(FormelZahlExtended(r))) << f.toStdString() << " gives " << r.toStdString();
    }
    std::cout << "walked " << count << " formulas, " << numbers << " with a value" << std::endl;
    EXPECT_GT(numbers, 0);
}

// A recording with every part: comments, two channels with samples, an annotation.
QByteArray RecorderFile() {
    GrfRecording g;
    g.TimebaseIndex = 6;
    g.XLabel = QStringLiteral("t");
    g.YLabel = QStringLiteral("V");
    g.View = std::array<double, 4>{0, 10, -1, 1};
    g.XLimitLow = 0, g.XLimitHigh = 100, g.YLimitLow = -5, g.YLimitHigh = 5;
    g.Headline = QStringLiteral("Messung");
    g.TimeMode = 0;
    g.StartZeit = 0;
    g.CommentLines = QStringList{QStringLiteral("eins"), QStringLiteral("zwei")};
    for (int c = 0; c < 2; ++c) {
        GrfRecording::Channel& channel = g.Channels.emplace_back();
        channel.Unit = QStringLiteral("V");
        channel.Name = QStringLiteral("K%1").arg(c);
        channel.Colour = 255;
        for (int i = 0; i < 5; ++i) channel.Samples.push_back({i * 0.1, std::sin(i)});
    }
    GrfRecording::Annotation& a = g.Annotations.emplace_back();
    a.Text = QStringLiteral("Spitze");
    a.LabelX = 1, a.LabelY = 2, a.PointX = 3, a.PointY = 4;
    return GrfFileBytes(g);
}

// A line of the file replaced by a hostile one, the file cut at a line, or bytes flipped.
QByteArray DamagedLines(const QByteArray& file, std::mt19937& g) {
    static const char* const kLines[] = {
        "2147483647",           "-2147483648",           "-1", "0", "", "Nan", "1e4000", "x",
        "99999999999999999999", "#FileVersion2147483647"};
    QList<QByteArray> lines = file.split('\n');
    std::uniform_int_distribution<int> kind(0, 2), line(0, int(lines.size()) - 1),
        value(0, int(std::size(kLines)) - 1);
    switch (kind(g)) {
        case 0:
            lines[line(g)] = QByteArray(kLines[value(g)]) + '\r';
            return lines.join('\n');
        case 1:
            return lines.mid(0, line(g)).join('\n');
        default:
            return walk::Flipped(file, 0, file.size(), g);
    }
}

TEST(FileWalk, DamagedRecorderFilesReadOrAreRefused) {
    const QByteArray file = RecorderFile();
    GrfRecording whole;
    ASSERT_EQ(ReadGrfRecording(file, 4, whole), QString());
    std::mt19937 g = walk::Generator(QStringLiteral("recorder files"));
    int refused = 0;
    const int count = walk::Settings().FileMutations * 4;
    for (int i = 0; i < count; ++i) {
        const QByteArray damaged = DamagedLines(file, g);
        const walk::Guard guard(
            QStringLiteral("recorder file %1:\n%2").arg(i).arg(QString::fromLatin1(damaged)));
        GrfRecording r;
        if (!ReadGrfRecording(damaged, 4, r).isEmpty()) ++refused;
        // What was read came from the file's lines: no part holds more items than it has.
        EXPECT_LE(r.Channels.size(), 4u);
        EXPECT_LE(r.CommentLines.value_or(QStringList()).size(), damaged.count('\n') + 1);
    }
    std::cout << "walked " << count << " recorder files, " << refused << " refused" << std::endl;
}

TEST(FileWalk, DamagedMemoryFilesFillNoMoreThanTheMemory) {
    std::array<uint8_t, 256> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
    const QByteArray file = MemoryFileText(bytes.data(), int(bytes.size()));
    std::mt19937 g = walk::Generator(QStringLiteral("memory files"));
    const int count = walk::Settings().FileMutations * 4;
    for (int i = 0; i < count; ++i) {
        const QByteArray damaged =
            i % 2 ? DamagedLines(file, g) : file + walk::Flipped(file, 0, file.size(), g);
        const walk::Guard guard(QStringLiteral("memory file %1").arg(i));
        // The memory is smaller than the file: the parser stops at its end.
        std::array<uint8_t, 128 + 8> memory{};
        memory.fill(0xEE);
        const int n = ParseMemoryFile(damaged, memory.data(), 128);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 128);
        for (size_t k = 128; k < memory.size(); ++k) ASSERT_EQ(memory[k], 0xEE) << "written past the memory";
    }
    std::cout << "walked " << count << " memory files" << std::endl;
}

TEST(FileWalk, DamagedCategoryLibrariesReadOrAreRefused) {
    ClassRegistry registry;
    registerProgramClasses(registry);
    const QDir folder(QStringLiteral(ZEN_PROGRAM_FOLDER "/VLQ_BIBO"));
    const QStringList names = folder.entryList({QStringLiteral("*.bib")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << "no category library in " << folder.path().toStdString();
    int walked = 0;
    for (const QString& name : names) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray file = f.readAll();
        {
            TBibo bibo(registry);
            const walk::Guard guard(name);
            EXPECT_NO_THROW(bibo.ReadLibrary(file)) << name.toStdString();
        }
        std::mt19937 g = walk::Generator(name);
        std::vector<QByteArray> damaged =
            walk::Mutations(file, 5, file.size(), walk::Settings().FileMutations / 4, g);
        std::uniform_int_distribution<qsizetype> cut(0, file.size());
        for (int i = 0; i < walk::Settings().FileMutations / 8; ++i) damaged.push_back(file.left(cut(g)));
        for (size_t i = 0; i < damaged.size(); ++i) {
            const walk::Guard guard(QStringLiteral("%1 damaged copy %2").arg(name).arg(i));
            TBibo bibo(registry);
            try {
                bibo.ReadLibrary(damaged[i]);
            } catch (const StreamError&) {
            }
            ++walked;
        }
    }
    std::cout << "walked " << walked << " damaged copies of " << names.size() << " category libraries"
              << std::endl;
}

}  // namespace
