// The recorder file: the bytes against a file written by hand from its layout, reading it back,
// the older layouts and the failures.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cmath>

#include "core/services/FloatText.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/TimeTexts.h"
#include "instruments/GrfFile.h"
#include "instruments/YtRecorder.h"
#include "platform/Clock.h"
#include "platform/CloseBySignal.h"
#include "platform/FileIO.h"

namespace {

// Lines joined with CR LF, each line ended; the text is Latin-1 so that "\xFC" is one byte.
QByteArray Lines(std::initializer_list<const char*> lines) {
    QByteArray bytes;
    for (const char* l : lines) bytes += QByteArray(l) + "\r\n";
    return bytes;
}

// The bytes the reads of this process have taken so far, as the kernel counts them (the
// reader threads that ended included); -1 where it does not tell.
qint64 BytesReadSoFar() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Two channels of three samples, a comment line with Windows-1252 letters, one annotation.
const QByteArray kGolden = Lines({
    "6",
    "t",
    "mV",
    " 0.00000000000000E+0000",
    " 1.00000000000000E+0001",
    "-5.00000000000000E+0000",
    " 5.00000000000000E+0000",
    "-1.00000000000000E+0033",
    " 1.00000000000000E+0033",
    "-1.00000000000000E+0020",
    " 1.00000000000000E+0020",
    "Messung#FileVersion40",
    "1",
    " 4.63685000000000E+0004",
    "1",
    "Gr\xFC\xDF"
    "e 5 \x80",
    "4",
    "V",
    "Spannung",
    "255",
    "3",
    " 0.00000000000000E+0000",
    " 1.50000000000000E+0000",
    " 5.00000000000000E-0001",
    "-2.25000000000000E+0000",
    " 1.00000000000000E+0000",
    " 1.00000000000000E-0001",
    "",
    "Kurve",
    "16711680",
    "3",
    " 0.00000000000000E+0000",
    " 1.00000000000000E+0002",
    " 5.00000000000000E-0001",
    " 1.00000000000000E-0005",
    " 1.00000000000000E+0000",
    "-1.23456780000000E+0003",
    "",
    "Kurve",
    "32768",
    "0",
    "",
    "Kurve",
    "16711935",
    "0",
    "1",
    "Spitze",
    " 7.50000000000000E-0001",
    " 2.00000000000000E+0000",
    " 5.00000000000000E-0001",
    "-2.25000000000000E+0000",
});

// The end of a small file from the comment count on: one channel of one sample (2, 3).
QByteArray Tail() {
    return Lines(
        {"0", "1", "", "Kurve", "255", "1", " 2.00000000000000E+0000", " 3.00000000000000E+0000", "0"});
}

class GrfFile : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageIndex = 0;
        SetCurrentClock(&clock);
        e = std::make_unique<TFPGraf>();
        e->resize(544, 384);
        e->show();
        e->ShowFileError = [this](const QString& text) { errors << text; };
        e->OnStop = [this](TFPGraf&) { ++stops; };
    }
    void TearDown() override {
        e.reset();
        SetCurrentClock(nullptr);
    }

    QString Write(const QByteArray& bytes, const char* name = "in.GRF") {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QByteArray Saved(TFPGraf& element) {
        const QString path = dir.filePath(QStringLiteral("out.GRF"));
        EXPECT_TRUE(element.SaveGrfFile(path));
        QByteArray bytes;
        EXPECT_EQ(ReadFileBytes(path, bytes, kAnyFileSize), 0);
        return bytes;
    }

    FakeClock clock;
    QTemporaryDir dir;
    std::unique_ptr<TFPGraf> e;
    QStringList errors;
    int stops = 0;
};

}  // namespace

TEST(FloatToFileText, TwentyThreeCharactersWithAFourDigitExponent) {
    const struct {
        Extended value;
        const char* text;
    } cases[] = {
        {0.1, " 1.00000000000000E-0001"},
        {0, " 0.00000000000000E+0000"},
        {-0.0L, " 0.00000000000000E+0000"},
        {-1234.5678, "-1.23456780000000E+0003"},
        {1e-300, " 1.00000000000000E-0300"},
        {1.23456789012345678, " 1.23456789012346E+0000"},
        // A decimal tie at the 15th digit goes away from zero.
        {1000000000000005.0L, " 1.00000000000001E+0015"},
        {NAN, "                    Nan"},
        {INFINITY, "                   +Inf"},
        {-INFINITY, "                   -Inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToFileText(c.value), QLatin1String(c.text)) << double(c.value);
}

TEST_F(GrfFile, TheSavedBytesEqualAFileWrittenByHandAndLoadThenSaveKeepsThem) {
    e->TimebaseIndex = 6;
    e->ApplyTimebase();
    e->Graf->SetZoom(0, 10, -5, 5);
    e->Graf->Print.Headline = QStringLiteral("Messung");
    e->Graf->SetStartZeit(46368.5);
    e->Graf->Print.CommentLines = {QString::fromUtf8("Grüße 5 €")};
    e->Graf->Kurven[0]->CurveUnit = QStringLiteral("V");
    e->Graf->Kurven[0]->CurveName = QStringLiteral("Spannung");
    const double samples[2][3] = {{1.5, -2.25, 0.1}, {100, 1e-5, -1234.5678}};
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i) e->AddSample(c, i * 0.5, samples[c][i]);
    TKommentar* k = e->Graf->PlotArea->AddKommentar(0, 0);
    k->setText(QStringLiteral("Spitze"));
    k->LabelX = 0.75;
    k->LabelY = 2;
    k->PointX = 0.5;
    k->PointY = -2.25;
    EXPECT_EQ(Saved(*e), kGolden);

    TFPGraf back;
    back.resize(544, 384);
    ASSERT_TRUE(back.LoadGrfFile(Write(kGolden)));
    EXPECT_EQ(back.TimebaseIndex, 6);
    EXPECT_EQ(back.Toolbar->TB_Combo->currentIndex(), 6);
    EXPECT_DOUBLE_EQ(back.SampleInterval, Stored6(0.1));
    EXPECT_EQ(back.Graf->Print.Headline, QStringLiteral("Messung"));
    EXPECT_EQ(back.Graf->Print.CommentLines, QStringList{QString::fromUtf8("Grüße 5 €")});
    EXPECT_EQ(back.Graf->TimeMode, tmZeit);
    EXPECT_DOUBLE_EQ(back.Graf->StartZeit, 46368.5);
    EXPECT_DOUBLE_EQ(double(back.Graf->PlotArea->ViewXHigh), 10);
    EXPECT_DOUBLE_EQ(double(back.Graf->PlotArea->ViewYLow), -5);
    ASSERT_EQ(back.SampleLists[1].size(), 3u);
    EXPECT_DOUBLE_EQ(back.SampleLists[1][2].Y, -1234.5678);
    EXPECT_TRUE(back.SampleLists[2].empty());
    EXPECT_EQ(back.Graf->Kurven[0]->CurveName, QStringLiteral("Spannung"));
    ASSERT_EQ(back.Graf->PlotArea->Kommentare.size(), 1);
    EXPECT_EQ(back.Graf->PlotArea->Kommentare[0]->text(), QStringLiteral("Spitze"));
    EXPECT_EQ(Saved(back), kGolden);
}

TEST(GrfRecordingFile, TheFileReadsIntoAPlainRecordingAndWritesItBack) {
    GrfRecording g;
    EXPECT_EQ(ReadGrfRecording(kGolden, 4, g), QString());
    EXPECT_EQ(g.TimebaseIndex, int16_t(6));
    EXPECT_EQ(g.Headline, QStringLiteral("Messung"));
    ASSERT_EQ(g.Channels.size(), 4u);
    ASSERT_EQ(g.Channels[1].Samples.size(), 3u);
    EXPECT_DOUBLE_EQ(g.Channels[1].Samples[2].Value, -1234.5678);
    ASSERT_EQ(g.Annotations.size(), 1u);
    EXPECT_EQ(g.Annotations[0].Text, QStringLiteral("Spitze"));
    EXPECT_EQ(GrfFileBytes(g), kGolden);
    // Fewer channels than the file holds: the parts before the one too many are kept.
    GrfRecording two;
    EXPECT_FALSE(ReadGrfRecording(kGolden, 2, two).isEmpty());
    EXPECT_EQ(two.Channels.size(), 2u);
    EXPECT_TRUE(two.CommentLines.has_value());
    EXPECT_TRUE(two.Annotations.empty());
}

TEST_F(GrfFile, OlderLayoutsLoad) {
    const struct {
        const char* name;
        QByteArray head;
        int16_t index;
        const char* xLabel;
        const char* headline;
        uint8_t timeMode;
    } cases[] = {
        // No time-base line: the first line is the x label, the time base 0.1 s.
        {"old t", Lines({"t", "mV"}), 6, "t", "Alt", tmZeit},
        // A label with a digit is still a label.
        {"old Zeit 2", Lines({"Zeit 2", "mV"}), 6, "Zeit 2", "Alt", tmZeit},
        {"index 0", Lines({"0", "s", "mV"}), 0, "s", "Alt", tmZeit},
    };
    const QByteArray view =
        Lines({" 0.00000000000000E+0000", " 1.00000000000000E+0001", "-1.00000000000000E+0000",
               " 1.00000000000000E+0000", "-1.00000000000000E+0033", " 1.00000000000000E+0033",
               "-1.00000000000000E+0020", " 1.00000000000000E+0020"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e->TimebaseIndex = 3;
        ASSERT_TRUE(e->LoadGrfFile(Write(c.head + view + Lines({"Alt"}) + Tail())));
        EXPECT_EQ(e->TimebaseIndex, c.index);
        EXPECT_EQ(e->Graf->XLabel->text(), QLatin1String(c.xLabel));
        EXPECT_EQ(e->Graf->Print.Headline, QLatin1String(c.headline));
        ASSERT_EQ(e->SampleLists[0].size(), 1u);
        EXPECT_DOUBLE_EQ(e->SampleLists[0][0].Y, 3);
    }

    // Format 40 reads time mode and start; 39 and a headline without the mark have neither.
    const QByteArray head = Lines({"9", "t", "mV"}) + view;
    e->Graf->SetTimeMode(tmZeit);
    ASSERT_TRUE(
        e->LoadGrfFile(Write(head + Lines({"Test#FileVersion40", "2", " 4.50000000000000E+0004"}) + Tail())));
    EXPECT_EQ(e->Graf->Print.Headline, QStringLiteral("Test"));
    EXPECT_EQ(e->Graf->TimeMode, tmUhrzeit);
    EXPECT_DOUBLE_EQ(e->Graf->StartZeit, 45000);
    EXPECT_EQ(e->TimebaseIndex, 9);
    for (const char* line : {"Test#FileVersion39", "Test"}) {
        e->Graf->SetTimeMode(tmZeit);
        ASSERT_TRUE(e->LoadGrfFile(Write(head + Lines({line}) + Tail()))) << line;
        EXPECT_EQ(e->Graf->Print.Headline, QStringLiteral("Test"));
        EXPECT_EQ(e->Graf->TimeMode, tmZeit);
        EXPECT_EQ(e->SampleLists[0].size(), 1u);
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(GrfFile, NumbersAreReadAsTextFilesReadThemAndNonFiniteValuesComeBack) {
    // Blank lines and blanks before a number are skipped, the rest of its line dropped.
    const QByteArray head = Lines({"6",
                                   "t",
                                   "mV",
                                   "",
                                   "   0 rest",
                                   "10",
                                   "-1",
                                   "1",
                                   "-1e33",
                                   "1e33",
                                   "-1e20",
                                   "1e20",
                                   "#FileVersion40",
                                   "  1  ",
                                   "0",
                                   "0",
                                   "1",
                                   "",
                                   "",
                                   "255",
                                   "3"});
    ASSERT_TRUE(e->LoadGrfFile(Write(head + Lines({"0", "Nan", "1", "+Inf", "2", "-Inf", "0"}))));
    ASSERT_EQ(e->SampleLists[0].size(), 3u);
    EXPECT_TRUE(std::isnan(e->SampleLists[0][0].Y));
    EXPECT_EQ(e->SampleLists[0][1].Y, INFINITY);
    EXPECT_EQ(e->SampleLists[0][2].Y, -INFINITY);
    EXPECT_DOUBLE_EQ(double(e->Graf->PlotArea->ViewXHigh), 10);
    // What the writer wrote reads back the same.
    const QByteArray saved = Saved(*e);
    EXPECT_TRUE(saved.contains("                    Nan\r\n"));
    EXPECT_TRUE(saved.contains("                   -Inf\r\n"));
    ASSERT_TRUE(e->LoadGrfFile(dir.filePath(QStringLiteral("out.GRF"))));
    EXPECT_EQ(Saved(*e), saved);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(GrfFile, FailuresEndTheLoadAndKeepWhatWasRead) {
    const QByteArray head = Lines({"6", "t", "mV", "0", "10", "-1", "1", "-1e33", "1e33", "-1e20", "1e20",
                                   "#FileVersion40", "1", "0", "0"});
    QByteArray channels;
    for (int i = 0; i < 5; ++i) channels += Lines({"", "Kurve", "255", "1", "0", "7"});
    // A fifth channel: four are read, its samples and the annotations are not.
    EXPECT_FALSE(
        e->LoadGrfFile(Write(head + Lines({"5"}) + channels + Lines({"1", "A", "0", "0", "0", "0"}))));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("4 Kan"))) << errors[0].toStdString();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e->SampleLists[i].size(), 1u);
    EXPECT_TRUE(e->Graf->PlotArea->Kommentare.isEmpty());

    // A line without a number where one belongs; the sample before it stays.
    errors.clear();
    EXPECT_FALSE(e->LoadGrfFile(Write(head + Lines({"1", "", "Kurve", "255", "2", "0", "7", "1", "x7"}))));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("'x7'")));
    EXPECT_EQ(e->SampleLists[0].size(), 1u);

    // A cut file, a missing file.
    errors.clear();
    EXPECT_FALSE(e->LoadGrfFile(Write(head.left(30))));
    EXPECT_FALSE(e->LoadGrfFile(dir.filePath(QStringLiteral("none.GRF"))));
    EXPECT_EQ(errors.size(), 2);

    // A save into a folder that does not exist fails and is reported.
    QStringList failed;
    SetWriteFailureHandler([&failed](const QString& path, int) { failed << path; });
    EXPECT_FALSE(e->SaveGrfFile(dir.filePath(QStringLiteral("no/such.GRF"))));
    SetWriteFailureHandler({});
    EXPECT_EQ(failed.size(), 1);
}

TEST_F(GrfFile, MoreThanTheSamplesAChannelHoldsAsksToStop) {
    QByteArray bytes = Lines({"0", "t", "mV", "0", "10", "-1", "1", "-1e33", "1e33", "-1e20", "1e20", "x",
                              "0", "1", "", "Kurve", "255", "72001"});
    for (int i = 0; i < 72001; ++i) bytes += "0\r\n1\r\n";
    bytes += "0\r\n";
    ASSERT_TRUE(e->LoadGrfFile(Write(bytes)));
    EXPECT_EQ(e->SampleLists[0].size(), 72001u);
    EXPECT_EQ(stops, 2);
}

TEST(GrfRecordingFile, DamagedCountsAndTextsPastTheEndAreReadErrors) {
    const QByteArray head = Lines(
        {"6", "t", "mV", "0", "10", "-1", "1", "-1e33", "1e33", "-1e20", "1e20", "#FileVersion40", "1", "0"});
    const struct {
        const char* name;
        QByteArray rest;
    } cases[] = {
        // Counts far beyond the lines left: refused before anything is read for them.
        {"comment count", Lines({"2147483647", "Kommentar"})},
        {"sample count", Lines({"0", "1", "", "Kurve", "255", "2147483647", "0", "7"})},
        {"annotation count", Lines({"0", "0", "2147483647", "A", "0", "0", "0", "0"})},
        // One line short: the last text would lie past the end.
        {"comment past the end", Lines({"2", "Kommentar"})},
        {"channel name past the end", Lines({"0", "1", ""})},
    };
    const int language = LanguageIndex;
    LanguageIndex = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GrfRecording g;
        EXPECT_EQ(ReadGrfRecording(head + c.rest, 4, g), QStringLiteral("Read error: end of file reached"));
    }
    LanguageIndex = language;
    // Counts that the lines left hold still read.
    GrfRecording g;
    EXPECT_EQ(ReadGrfRecording(head + Lines({"1", "", "0", "1", "A", "0", "0", "0", "0"}), 4, g), QString());
    ASSERT_EQ(g.Annotations.size(), 1u);
    EXPECT_EQ(g.CommentLines->size(), 1);
}

TEST(GrfRecordingFile, CommentSampleAndBlankLineFilesStayWithinTheBounds) {
    // Bounds lowered to small files: what is at a bound reads, one more is refused at its count
    // (before anything is read for it) with what was read before kept; blank lines cost
    // nothing; a line longer than the bound is refused wherever it stands.
    GrfLimits limits;
    limits.Samples = 10;
    limits.CommentLines = 5;
    limits.Annotations = 2;
    limits.LineBytes = 32;
    const QByteArray head = Lines(
        {"6", "t", "mV", "0", "10", "-1", "1", "-1e33", "1e33", "-1e20", "1e20", "#FileVersion40", "1", "0"});
    // Channels of n samples each, then no annotations.
    const auto channels = [](std::initializer_list<int> counts) {
        QByteArray bytes = QByteArray::number(int(counts.size())) + "\r\n";
        for (int n : counts) {
            bytes += Lines({"V", "Kurve", "255"}) + QByteArray::number(n) + "\r\n";
            for (int i = 0; i < n; ++i) bytes += "0\r\n1\r\n";
        }
        return bytes;
    };
    const auto comments = [](int n, int width = 0) {
        QByteArray bytes = QByteArray::number(n) + "\r\n";
        for (int i = 0; i < n; ++i) bytes += QByteArray(width, 'c') + "\r\n";
        return bytes;
    };
    const QByteArray noAnnotations = "0\r\n";
    const QByteArray blanks = QByteArray(5000, '\n');
    const struct {
        const char* name;
        QByteArray bytes;
        const char* error;  // empty: read whole
        int comments;       // -1: not reached
        std::vector<size_t> samples;
    } cases[] = {
        {"comments at the bound", head + comments(5) + channels({1}) + noAnnotations, "", 5, {1}},
        {"a comment too many",
         head + comments(6) + channels({1}) + noAnnotations,
         "The file holds more than 5 comment lines",
         0,
         {}},
        {"samples at the bound", head + comments(0) + channels({6, 4}) + noAnnotations, "", 0, {6, 4}},
        {"a sample too many in the second channel",
         head + comments(0) + channels({6, 5}) + noAnnotations,
         "The file holds more than 10 samples",
         0,
         {6, 0}},
        {"a sample too many in one channel",
         head + comments(0) + channels({11}) + noAnnotations,
         "The file holds more than 10 samples",
         0,
         {0}},
        {"blank lines around every number",
         head + comments(0) + blanks + "1\r\n" + Lines({"V", "Kurve"}) + blanks + "255" + blanks + "2" +
             blanks + "0" + blanks + "1\r\n" + blanks + " 2 \r\n" + blanks + "3" + blanks + noAnnotations,
         "",
         0,
         {2}},
        {"nothing but blank lines", blanks, "Read error: end of file reached", -1, {}},
        {"a comment as long as a line may be",
         head + comments(1, 32) + channels({1}) + noAnnotations,
         "",
         1,
         {1}},
        {"a comment longer",
         head + comments(2, 33) + channels({1}) + noAnnotations,
         "Line 16 is longer than 32 characters",
         0,
         {}},
        {"a sample line longer",
         head + comments(0) + channels({2}).replace("1\r\n0\r\n", "1\r\n" + QByteArray(40, ' ') + "0\r\n") +
             noAnnotations,
         "Line 23 is longer than 32 characters",
         0,
         {1}},
        {"annotations at the bound",
         head + comments(0) + channels({1}) + "2\r\n" + Lines({"A", "0", "0", "0", "0"}).repeated(2),
         "",
         0,
         {1}},
        {"an annotation too many",
         head + comments(0) + channels({1}) + "3\r\n" + Lines({"A", "0", "0", "0", "0"}).repeated(3),
         "The file holds more than 2 annotations",
         0,
         {1}},
    };
    const int language = LanguageIndex;
    LanguageIndex = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GrfRecording g;
        EXPECT_EQ(ReadGrfRecording(c.bytes, 4, g, limits), QString::fromLatin1(c.error));
        EXPECT_EQ(g.CommentLines ? int(g.CommentLines->size()) : -1, c.comments);
        std::vector<size_t> samples;
        for (const GrfRecording::Channel& channel : g.Channels) samples.push_back(channel.Samples.size());
        EXPECT_EQ(samples, c.samples);
    }
    LanguageIndex = language;
}

TEST(GrfRecordingFile, AFileReadsAsItsBytesWithinItsSizeUntilACancel) {
    // The file read a piece at a time gives what its bytes give, a line across two pieces
    // included; beyond its size it is refused; a cancel ends the counting of its lines and the
    // reading of them.
    QTemporaryDir dir;
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    // The comment line lies across the first piece's end.
    QByteArray golden = kGolden;
    golden.insert(golden.indexOf("1\r\nGr"), QByteArray((1 << 20) - 5 - golden.indexOf("1\r\nGr"), '\n'));
    const QString path = write("golden.GRF", golden);
    GrfRecording fromFile, fromBytes;
    int error = -1;
    EXPECT_EQ(ReadGrfFile(path, golden.size(), 4, fromFile, error), QString());
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadGrfRecording(golden, 4, fromBytes), QString());
    EXPECT_EQ(GrfFileBytes(fromFile), GrfFileBytes(fromBytes));
    EXPECT_EQ(fromFile.CommentLines, QStringList{QString::fromUtf8("Grüße 5 €")});

    GrfRecording g;
    EXPECT_EQ(ReadGrfFile(path, golden.size() - 1, 4, g, error), QString());
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadGrfFile(dir.filePath(QStringLiteral("none.GRF")), golden.size(), 4, g, error), QString());
    EXPECT_EQ(error, ENOENT);

    // A line past the bound is refused without being read whole: beside the count of the
    // lines, which reads the file once, no more than a piece of it is read.
    const QByteArray oneLine(8 << 20, 'x');
    const QString longLine = write("one-line.GRF", oneLine);
    const qint64 before = BytesReadSoFar();
    ASSERT_GE(before, 0);
    {
        const int language = LanguageIndex;
        LanguageIndex = 1;
        GrfRecording h;
        EXPECT_EQ(ReadGrfFile(longLine, oneLine.size(), 4, h, error),
                  QStringLiteral("Line 1 is longer than 4096 characters"));
        EXPECT_EQ(error, 0);
        EXPECT_FALSE(h.XLabel.has_value());
        LanguageIndex = language;
    }
    EXPECT_LE(BytesReadSoFar() - before, oneLine.size() + (qint64(1) << 20) + 4096);

    const std::atomic<bool> cancel{true};
    EXPECT_EQ(ReadGrfFile(path, golden.size(), 4, g, error, GrfLimits(), &cancel), QString());
    EXPECT_EQ(error, ECANCELED);
    const int language = LanguageIndex;
    LanguageIndex = 1;
    EXPECT_EQ(ReadGrfRecording(golden, 4, g, GrfLimits(), &cancel), QStringLiteral("Reading was cancelled"));
    LanguageIndex = language;
}

TEST_F(GrfFile, ACloseBySignalDuringALoadCutsItShortAndTellsNothing) {
    // The close comes while the load waits for its reader: the load gives up, takes nothing and
    // shows nothing; the element stays usable.
    QByteArray bytes = kGolden;
    bytes.insert(bytes.indexOf("1\r\nGr"), QByteArray(16 << 20, '\n'));
    const QString path = Write(bytes);
    QTimer::singleShot(0, [] { BeginClosingBySignal(); });
    const qint64 before = BytesReadSoFar();
    ASSERT_GE(before, 0);
    EXPECT_FALSE(e->LoadGrfFile(path));
    EndClosingBySignal();
    // The read was cut, not finished: a finished one reads the file twice, once to count its
    // lines and once for them.
    EXPECT_LT(BytesReadSoFar() - before, 2 * qint64(bytes.size()));
    EXPECT_TRUE(errors.isEmpty());
    for (const auto& list : e->SampleLists) EXPECT_TRUE(list.empty());
    ASSERT_TRUE(e->LoadGrfFile(path));
    EXPECT_EQ(e->SampleLists[0].size(), 3u);
}
