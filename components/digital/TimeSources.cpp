/*
 * Provides components that put the system time, the system date and a measured frequency on output
 * pins. The time and date classes share a base that names and paints them and sends the text
 * output only when it changes, while their Calculate writes the numeric outputs in every step. The
 * frequency counter instead collects rising edges across steps and updates its output once per
 * window of about a second. All three read the time through CurrentClock().
 */
#include "components/digital/TimeSources.h"

#include <QDateTime>
#include <QPainter>

#include "components/common/Conventions.h"
#include "components/digital/OwnColourMarks.h"
#include "core/services/Language.h"
#include "core/services/TimeTexts.h"
#include "core/sheet/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/Rounding.h"

namespace {

const char* const kTimeOutputs[5] = {"ms", "S", "M", "H", "$"};
const char* const kDateOutputs[5] = {"DOW", "D", "M", "Y", "$"};

// Used by both the hint and the text output, so the two show the time in the same format.
QString LongTime(const QTime& time) {
    const SystemFormats& f = CurrentSystemFormats();
    return f.locale.toString(time, f.longTimeFormat);
}

QString ShortDate(const QDate& date) {
    const SystemFormats& f = CurrentSystemFormats();
    return f.locale.toString(date, f.shortDateFormat);
}

}  // namespace

// ---------------------------------------------------------------- time and date

TClockReading::TClockReading(const char* prefix, int help, const char* const (&names)[5], const char* letter)
    : names_(names), letter_(letter) {
    SetInputCount(0);
    SetOutputCount(5);
    DesignatorPrefix = prefix;
    HelpContext = help;
}

void TClockReading::AfterConstruction() {
    TGrundBT::AfterConstruction();
    // The base constructor set the count before the class's names could apply.
    NameOutputs();
}

// The limit of 5 is the size of the name tables and keeps the index inside them.
void TClockReading::NameOutputs() {
    for (int j = 0; j < OutputCount && j < 5; ++j) Outputs[size_t(j)].SetName(QString::fromLatin1(names_[j]));
}

void TClockReading::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawOwnMarkText(canvas, *this, c.x() - 22, c.y() - 38, 80, QString::fromLatin1(letter_));
}

// LastText holds the text last sent; an unchanged text leaves the output untouched, so in steps
// within the same second the time text is normally not sent again.
void TClockReading::DriveText(const QString& text) {
    if (text == LastText) return;
    SetOutputText(4, text);
    LastText = text;
}

TBTSysTime::TBTSysTime() : TClockReading("TM", 18220, kTimeOutputs, "T") {}

QString TBTSysTime::GetDefaultCaption() const {
    return tr3("Systemzeit", "System time", "Heure système");
}

QString TBTSysTime::GetHint() const {
    return TGrundBT::GetHint() + QLatin1Char('\r') + LongTime(CurrentClock().Now().time());
}

void TBTSysTime::Calculate() {
    // The clock is read once for all outputs. Separate readings could straddle a change, such as
    // minute 59 taken before the full hour and the new hour after it.
    const QTime now = CurrentClock().Now().time();
    SetOutputValue(0, now.msec());
    SetOutputValue(1, now.second());
    SetOutputValue(2, now.minute());
    SetOutputValue(3, now.hour());
    if (HasText()) DriveText(LongTime(now));
}

TBTSysDate::TBTSysDate() : TClockReading("DT", 18225, kDateOutputs, "D") {}

QString TBTSysDate::GetDefaultCaption() const {
    return tr3("Systemdatum", "System date", "Date système");
}

QString TBTSysDate::GetHint() const {
    return TGrundBT::GetHint() + QLatin1Char('\r') + ShortDate(CurrentClock().Now().date());
}

void TBTSysDate::Calculate() {
    const QDate today = CurrentClock().Now().date();
    // Counted from Sunday (1) to Saturday (7).
    SetOutputValue(0, today.dayOfWeek() % 7 + 1);
    SetOutputValue(1, today.day());
    SetOutputValue(2, today.month());
    SetOutputValue(3, today.year());
    if (HasText()) DriveText(ShortDate(today));
}

// ---------------------------------------------------------------- TBTFreqCount

TBTFreqCount::TBTFreqCount() {
    SetInputCount(1);
    SetOutputCount(1);
    DesignatorPrefix = "FC";
    HelpContext = 18510;
    TickFlag = true;
}

void TBTFreqCount::AfterConstruction() {
    TGrundBT::AfterConstruction();
    NameAfterKind(*this);
}

QString TBTFreqCount::GetDefaultCaption() const {
    return tr3("Frequenzzähler", "Frequency\rcounter", "Compteur\rfréquence");
}

void TBTFreqCount::NameInputs() {
    Inputs[0].SetName(QStringLiteral("CLK"));
}

void TBTFreqCount::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("f"));
}

void TBTFreqCount::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawOwnMarkText(canvas, *this, c.x() - 10, c.y() - 42, 60, QStringLiteral("f"), true);
}

// The window opens with the run, so the output stays at 0 until the first window is over.
void TBTFreqCount::SimStart() {
    WindowStart = CurrentClock().PerfCounter();
    EdgeCount = 0;
    SetOutputValue(0, 0.0L);
    Estimate = 0.0L;
}

// Keeps two measurements side by side, the number of rising edges in the window and an estimate
// from the time between the last two edges, and chooses between them when the window closes.
void TBTFreqCount::Calculate() {
    const int64_t t = CurrentClock().PerfCounter();
    const Extended frequency = Extended(Clock::kPerfFrequency);
    const bool level = GetInputBit(0);
    if (level && !PreviousLevel) {
        // Two edges with the same counter reading would give a period of 0 and a division by it;
        // such an edge is still counted below.
        if (t != LastEdge) {
            const Extended period = Extended(t - LastEdge) / frequency;
            // The newest period has a weight of 9999 in 10000 and the old estimate 1 in 10000.
            // Starting from 0, a period of 0.02 s gives 499950 / 10000 = 49.995.
            Estimate = (Estimate + 9999.0L / period) / 10000.0L;
        }
        ++EdgeCount;
        LastEdge = t;
    }
    PreviousLevel = level;
    // Compares in units of 10 microseconds, rounded, so 0.999996 s already counts as a full
    // second. Until then the output keeps its value.
    if (RoundToInt64(Extended(t - WindowStart) / frequency * 100000.0L) < 100000) return;
    // Above 100 Hz the edges of the window count; below, the last period is finer.
    SetOutputValue(0, Estimate > 100.0L ? Extended(EdgeCount) : Estimate);
    EdgeCount = 0;
    WindowStart = t;
}

// Makes the three classes known to the registry under their own names.
void registerTimeSourceClasses(ClassRegistry& registry) {
    registry.Register<TBTSysTime>(QStringLiteral("TBTSysTime"));
    registry.Register<TBTSysDate>(QStringLiteral("TBTSysDate"));
    registry.Register<TBTFreqCount>(QStringLiteral("TBTFreqCount"));
}
