/*
 * Falling input edges and the element's own commands run the same start, stop and reset methods of
 * the stop watch, whose elapsed time is the difference of two performance counter readings kept in
 * the element, not in the component. The alarm clock and the timers divide the display ticks by
 * 20. The alarm clock then tests whether its alarm time lies in the span since the last check,
 * while a timer lets its element decide and copies the resulting state to "Q". Element() can give
 * null, so each user of it tests the result first.
 */
#include "components/digital/PanelClocks.h"

#include <QPainter>

#include "components/common/Conventions.h"
#include "components/digital/OwnColourMarks.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "frontpanel/ClockFace.h"
#include "frontpanel/Clocks.h"
#include "frontpanel/SwitchTimers.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

namespace {

const QString kRunningKey = QStringLiteral("Running");
const QString kTimeHighKey = QStringLiteral("TimeH");
const QString kTimeLowKey = QStringLiteral("TimeL");
const QString kTriggeredKey = QStringLiteral("Triggered");
// The once-a-second work runs on every 20th display tick.
constexpr int kTicksPerCheck = 20;

// Counts whole seconds since midnight, so that times of day compare as plain integers: 07:30:15
// gives 25200 + 1800 + 15 = 27015.
int SecondsOfDay(const QTime& t) {
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

// The small clock face of the alarm clock and the timers.
void PaintAlarmClock(QPainter& canvas, const TIOBauteil& c) {
    const QPoint centre = BodyCentre(c);
    const int cx = centre.x(), yc = centre.y() - 12;
    const QColor colour = OwnMarkColour(c);
    canvas.save();
    canvas.setPen(symbol::SymbolPen(colour, 3));
    canvas.setBrush(Qt::white);
    canvas.drawEllipse(QPoint(cx, yc), 16, 16);
    canvas.setPen(symbol::SymbolPen(colour, 2));
    canvas.setBrush(Qt::NoBrush);
    // The bells: arcs of radius 22 over the upper and under the lower diagonals (angles in
    // 1/16 degree, counter-clockwise from three o'clock).
    const QRect bells(cx - 22, yc - 22, 44, 44);
    canvas.drawArc(bells, 45 * 16, 90 * 16);
    canvas.drawArc(bells, 225 * 16, 90 * 16);
    canvas.setBrush(colour);
    canvas.setPen(Qt::NoPen);
    // A QRect made from two points includes both corners, so this hub is 5 by 5 pixels and centred
    // exactly on the face.
    canvas.drawRect(QRect(QPoint(cx - 2, yc - 2), QPoint(cx + 2, yc + 2)));
    canvas.setPen(symbol::SymbolPen(colour, 2));
    canvas.drawLine(cx, yc, cx, yc - 12);
    canvas.drawLine(cx, yc, cx + 10, yc);
    canvas.restore();
}

}  // namespace

// ---------------------------------------------------------------- TBTStopUhr

TBTStopUhr::TBTStopUhr() {
    SetInputCount(3);
    SetOutputCount(2);
    FrontClassName = "TStopUhr";
    DesignatorPrefix = "Stp";
    HelpContext = 18200;
}

void TBTStopUhr::AfterConstruction() {
    TBTFront::AfterConstruction();
    NameAfterKind(*this);
}

QString TBTStopUhr::GetDefaultCaption() const {
    return tr3("Stoppuhr", "Stop watch", "Chronomètre");
}

void TBTStopUhr::NameInputs() {
    static const char* const kNames[] = {"|RUN", "|STP", "|RST"};
    // Bounded by the real pin count as well as by the name table, so neither array is indexed past
    // its end when the counts differ.
    for (int i = 0; i < InputCount && i < 3; ++i) Inputs[size_t(i)].SetName(QString::fromLatin1(kNames[i]));
}

void TBTStopUhr::NameOutputs() {
    // Named by count: a project stored with one output has no text output.
    if (OutputCount > 0) Outputs[0].SetName(QStringLiteral("T"));
    if (OutputCount > 1) Outputs[1].SetName(QStringLiteral("$T"));
}

void TBTStopUhr::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    const int cx = c.x(), cy = c.y();
    const QColor colour = OwnMarkColour(*this);
    canvas.save();
    canvas.setPen(symbol::SymbolPen(colour, 3));
    canvas.setBrush(Qt::white);
    canvas.drawEllipse(QRect(QPoint(cx - 30, cy - 44), QPoint(cx + 30, cy + 16)));
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(colour);
    canvas.drawRect(QRect(QPoint(cx - 3, cy - 17), QPoint(cx + 4, cy - 10)));
    canvas.setPen(symbol::SymbolPen(colour, 2));
    canvas.drawLine(cx, cy - 14, cx, cy - 40);
    canvas.drawLine(cx, cy - 14, cx + 20, cy - 14);
    canvas.restore();
}

// Gives null both when there is no front element and when it is of another class, because
// qobject_cast accepts a null pointer.
TStopUhr* TBTStopUhr::Element() const {
    return qobject_cast<TStopUhr*>(FrontElement);
}

void TBTStopUhr::BindFrontElement(TFP_Element& element) {
    auto* watch = qobject_cast<TStopUhr*>(&element);
    if (!watch) return;
    // The callbacks hold a plain pointer to this component and are valid only as long as it lives.
    // They enter the same methods as the input edges in Calculate().
    watch->OnStart = [this](TFP_Element&) { Starten(); };
    watch->OnStop = [this](TFP_Element&) { Stoppen(); };
    watch->OnReset = [this](TFP_Element&) { Ruecksetzen(); };
}

// The text output copies what the element currently displays, so callers run UpdateDisplay()
// before this. Without an element the text is that of a time of zero.
void TBTStopUhr::DriveTime(Extended seconds) {
    SetOutputValue(0, seconds);
    if (OutputCount > 1) {
        TStopUhr* watch = Element();
        SetOutputText(1, watch ? watch->DisplayText : TStopUhr::TimeText(0, false));
    }
}

void TBTStopUhr::SimStart() {
    if (TStopUhr* watch = Element()) {
        // Equal counts mean an elapsed time of zero whatever the counter reads, so no clock
        // reading is needed here. A later Starten() moves both counts up to the present.
        watch->NowCount = watch->StartCount;
        watch->Running = false;
        watch->UpdateDisplay();
    }
    DriveTime(0.0L);
}

void TBTStopUhr::Calculate() {
    const bool run = GetInputBit(kRun), stop = GetInputBit(kStop), reset = GetInputBit(kReset);
    // The commands act on falling edges in the fixed order start, stop, reset. When all three
    // inputs fall in one step the reset comes last, and the watch ends stopped at zero.
    if (PreviousRun && !run) Starten();
    if (PreviousStop && !stop) Stoppen();
    if (PreviousReset && !reset) Ruecksetzen();
    TStopUhr* watch = Element();
    // Tested after the edges, so a stop in this step skips the block and the rounded value put out
    // by Stoppen() stays. While the watch runs, "T" carries the unrounded time.
    if (watch && watch->Running) {
        watch->NowCount = CurrentClock().PerfCounter();
        watch->UpdateDisplay();
        DriveTime(Extended(watch->NowCount - watch->StartCount) / Extended(Clock::kPerfFrequency));
    }
    PreviousRun = run;
    PreviousStop = stop;
    PreviousReset = reset;
}

void TBTStopUhr::Starten() {
    TStopUhr* watch = Element();
    if (!watch) return;
    if (!watch->Running) {
        // The time spent stopped does not count.
        const int64_t now = CurrentClock().PerfCounter();
        // Shifting the start by the length of the pause keeps the elapsed time. With StartCount
        // 1000, NowCount 4000 and a resume at 9000, the start becomes 6000 and the difference is
        // still 3000. A start while running skips this and changes nothing.
        watch->StartCount += now - watch->NowCount;
        watch->NowCount = now;
    }
    watch->Running = true;
}

void TBTStopUhr::Stoppen() {
    TStopUhr* watch = Element();
    // A second stop must not move NowCount, or the time spent stopped would be added to the
    // result.
    if (!watch || !watch->Running) return;
    watch->NowCount = CurrentClock().PerfCounter();
    watch->Running = false;
    watch->UpdateDisplay();
    const Extended seconds = Extended(watch->NowCount - watch->StartCount) / Extended(Clock::kPerfFrequency);
    // The final reading is rounded to whole milliseconds: 1.23456 s becomes 1234.56, then 1235,
    // and is put out as 1.235.
    DriveTime(RoundHalfEven(seconds * 1000.0L) / 1000.0L);
}

void TBTStopUhr::Ruecksetzen() {
    // Clears the counts and also stops a running watch, since SimStart() sets Running to false.
    SimStart();
    if (TStopUhr* watch = Element()) watch->UpdateDisplay();
}

void TBTStopUhr::SaveState(IniFile& ini, const QString& sheetName) const {
    const TStopUhr* watch = Element();
    if (!watch) return;
    const QString section = StateSection(*this, sheetName);
    // The elapsed count is stored rather than the two readings, because LoadState() sets it
    // against a new counter reading. It is split into two 32-bit halves for the integer entries.
    const int64_t elapsed = watch->NowCount - watch->StartCount;
    ini.WriteBool(section, kRunningKey, watch->Running);
    ini.WriteInteger(section, kTimeHighKey, int32_t(elapsed >> 32));
    // The low half as a signed number, as stored files hold it.
    ini.WriteInteger(section, kTimeLowKey, int32_t(uint32_t(uint64_t(elapsed))));
}

void TBTStopUhr::LoadState(const IniFile& ini, const QString& sheetName, int) {
    TStopUhr* watch = Element();
    if (!watch) return;
    const QString section = StateSection(*this, sheetName);
    const int64_t high = ini.ReadInteger(section, kTimeHighKey, 0);
    // The cast to unsigned undoes the signed storage: a low half of 4294967295 is stored as -1 and
    // comes back whole. Without it the sign bits would overwrite the high half in the OR below.
    const auto low = uint32_t(ini.ReadInteger(section, kTimeLowKey, 0));
    const int64_t elapsed = int64_t(uint64_t(high) << 32 | low);
    const int64_t now = CurrentClock().PerfCounter();
    // Places the start so far back that the stored time has elapsed just now. A watch saved while
    // running goes on from that value, and the time between saving and loading does not count.
    watch->StartCount = now - elapsed;
    watch->NowCount = now;
    watch->UpdateDisplay();
    DriveTime(RoundHalfEven(Extended(elapsed) / Extended(Clock::kPerfFrequency) * 1000.0L) / 1000.0L);
    watch->Running = ini.ReadBool(section, kRunningKey, false);
}

// ---------------------------------------------------------------- TBTSchaltUhr

TBTSchaltUhr::TBTSchaltUhr() {
    SetInputCount(1);
    SetOutputCount(1);
    FrontClassName = "TSchaltUhr";
    DesignatorPrefix = "Ti";
    HelpContext = 18205;
    TickFlag = true;
}

void TBTSchaltUhr::AfterConstruction() {
    TBTFront::AfterConstruction();
    NameAfterKind(*this);
}

QString TBTSchaltUhr::GetDefaultCaption() const {
    return tr3("Wecker", "Alarm clock", "Alarme horloge");
}

QString TBTSchaltUhr::GetHint() const {
    QString hint = TBTFront::GetHint();
    const TSchaltUhr* clock = Element();
    if (!clock) return hint;
    const QString day = WeekdayShortName(clock->AlarmDay);
    int hour = 0, minute = 0, second = 0;
    clock->AlarmParts(hour, minute, second);
    hint += QLatin1Char('\r');
    // The weekday is left out when it has no name, and the hint's second line then shows the alarm
    // time alone.
    if (!day.isEmpty()) hint += day + QStringLiteral(". ");
    return hint + LongTimeText(QTime(hour, minute, second));
}

void TBTSchaltUhr::NameInputs() {
    Inputs[0].SetName(QStringLiteral("|RST"));
}

void TBTSchaltUhr::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("Q"));
}

void TBTSchaltUhr::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    PaintAlarmClock(canvas, *this);
}

TSchaltUhr* TBTSchaltUhr::Element() const {
    return qobject_cast<TSchaltUhr*>(FrontElement);
}

void TBTSchaltUhr::SimStart() {
    // Bound at every start: a pasted or loaded alarm clock is bound at the latest now.
    if (TSchaltUhr* clock = Element()) clock->OnAcknowledge = [this](TFP_Element&) { Quittieren(); };
    // Starting, acknowledging and a falling "|RST" all come through here, so it must stand being
    // repeated in the middle of a run. Setting LastCheck to the present time keeps an alarm time
    // that has already gone by from firing afterwards.
    TickCount = 0;
    SetOutputBit(0, false);
    PreviousReset = false;
    LastCheck = CurrentClock().Now().time();
    Triggered = false;
}

void TBTSchaltUhr::Quittieren() {
    SimStart();
}

void TBTSchaltUhr::Calculate() {
    const bool reset = GetInputBit(0);
    // SimStart() clears PreviousReset too, but the line below stores the current level in every
    // case, so one falling edge resets once.
    if (PreviousReset && !reset) SimStart();
    PreviousReset = reset;
}

void TBTSchaltUhr::Tick() {
    // The count is compared before it is raised: calls 1 to 19 see 0 to 18 and return, and call 20
    // sees 19 and goes on.
    if (TickCount++ < kTicksPerCheck - 1) return;
    TickCount = 0;
    CheckAlarm();
}

void TBTSchaltUhr::CheckAlarm() {
    TSchaltUhr* clock = Element();
    if (!clock) return;
    // Comes before the weekday test, so the face is refreshed on days without an alarm as well.
    clock->InvalidateClock();
    const QDateTime now = CurrentClock().Now();
    const QTime previous = LastCheck;
    // Every check moves the last check on, also on days the alarm is not set for: a check
    // left from days before would make the alarm day's first check fire at midnight.
    LastCheck = now.time();
    // An AlarmDay of 0 or less matches every day; a positive one has to equal today's weekday.
    if (clock->AlarmDay > 0 && clock->AlarmDay != WeekdayOf(now.date())) return;
    int hour = 0, minute = 0, second = 0;
    clock->AlarmParts(hour, minute, second);
    const int c = SecondsOfDay(previous), d = hour * 3600 + minute * 60 + second, e = SecondsOfDay(now.time());
    // Fires when the alarm d lies after the previous check c and not after the present one e, so
    // consecutive checks do not both catch it: c = 27014, d = 27015, e = 27016 fires, and the next
    // check starts at 27016. An e below c is taken as a passage through midnight. With no weekday
    // set, c = 86390, e = 5 then catches both d = 86395 and d = 3.
    const bool passed = (c < d && e >= c && e >= d) || (e < c && (e >= d || c < d));
    if (passed) {
        // "Q" latches: later checks do not lower it, and it stays high until SimStart() runs.
        // Triggered keeps the same state for SaveState().
        SetOutputBit(0, true);
        Triggered = true;
    }
}

void TBTSchaltUhr::SaveState(IniFile& ini, const QString& sheetName) const {
    ini.WriteBool(StateSection(*this, sheetName), kTriggeredKey, Triggered);
}

void TBTSchaltUhr::LoadState(const IniFile& ini, const QString& sheetName, int) {
    Triggered = ini.ReadBool(StateSection(*this, sheetName), kTriggeredKey, false);
    SetOutputBit(0, Triggered);
}

// ---------------------------------------------------------------- week and day timers

TSwitchTimerComponent::TSwitchTimerComponent(const char* element, const char* prefix, int help) {
    // The concrete timers differ in the values passed here, their class name and their caption.
    // They have no inputs, and "Q" is driven from SimStart() and Tick(), not from Calculate().
    SetInputCount(0);
    SetOutputCount(1);
    FrontClassName = element;
    DesignatorPrefix = prefix;
    HelpContext = help;
    TickFlag = true;
}

void TSwitchTimerComponent::AfterConstruction() {
    TBTFront::AfterConstruction();
    NameOutputs();
    NameAfterKind(*this);
}

void TSwitchTimerComponent::NameOutputs() {
    for (TBauteilPin& p : Outputs) p.SetName(QStringLiteral("Q"));
}

void TSwitchTimerComponent::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    PaintAlarmClock(canvas, *this);
}

TSwitchTimer* TSwitchTimerComponent::Element() const {
    return qobject_cast<TSwitchTimer*>(FrontElement);
}

void TSwitchTimerComponent::SimStart() {
    TickCount = 0;
    TSwitchTimer* timer = Element();
    if (!timer) return;
    // The sync comes before SwitchState is read, so the run begins with the state it leaves
    // instead of waiting 20 ticks for the first check.
    timer->SyncSwitchTimes();
    SetOutputBit(0, timer->SwitchState);
}

void TSwitchTimerComponent::Tick() {
    // The same divider by 20 as in the alarm clock; it keeps counting even when there is no
    // element.
    if (TickCount++ < kTicksPerCheck - 1) return;
    TickCount = 0;
    TSwitchTimer* timer = Element();
    if (!timer) return;
    timer->InvalidateFace();
    // Must precede the read of SwitchState, or a change would reach "Q" one check later, 20 ticks
    // on.
    timer->CheckSwitchTimes();
    SetOutputBit(0, timer->SwitchState);
}

TBTWochenSchaltuhr::TBTWochenSchaltuhr() : TSwitchTimerComponent("TWochenSchaltuhr", "WTi", 18215) {}

QString TBTWochenSchaltuhr::GetDefaultCaption() const {
    return tr3("Wochenschaltuhr", "Week timer", "Timer semaine");
}

TBTTagesSchaltuhr::TBTTagesSchaltuhr() : TSwitchTimerComponent("TTagesSchaltuhr", "DTi", 18210) {}

QString TBTTagesSchaltuhr::GetDefaultCaption() const {
    return tr3("Tagesschaltuhr", "Day timer", "Timer journalier");
}

