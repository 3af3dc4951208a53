/*
 * Draws, stores and configures a stop watch and an alarm clock for the panel. The stop watch turns
 * the distance between two performance counter readings into text; its menu and hotkeys only raise
 * events, and the handlers decide what starting, stopping or resetting means. The alarm clock
 * holds its alarm as a fraction of a day, which is split into hour, minute and second for painting
 * and for the saved state. In both, the stream methods must read exactly what they write, base
 * record first.
 */
#include "frontpanel/Clocks.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "core/services/Globals.h"
#include "core/services/Gradient.h"
#include "core/services/Language.h"
#include "core/services/TimeTexts.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ClockFace.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

namespace {

constexpr TColor kSilver = 0xC0C0C0;
constexpr int64_t kMsPerHour = 3600000;
// The alarm day is stored from this version on; older records mean every day.
constexpr int kVersionAlarmDay = 2;

const QString kHourKey = QStringLiteral("Hour");
const QString kMinuteKey = QStringLiteral("Minute");
const QString kSecondKey = QStringLiteral("Second");
const QString kDayKey = QStringLiteral("Day");

// The frame and look both clock elements start with.
void ClockDefaults(TFP_Element& e, int height) {
    e.resize(128, height);
    e.HintergrundFarbe = kSilver;
    e.BevelOuter = bvLowered;
    e.BevelWidth = 2;
}

}  // namespace

QString WeekdayShortName(int day) {
    static const char* const names[3][7] = {
        {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
        {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"},
        {"Di", "Lu", "Ma", "Me", "Ju", "Ve", "Sa"},
    };
    // Days count from 1 for Sunday; 0, which stands for every day, and other values outside 1 to 7
    // give an empty text. A language index above 2 uses the first row.
    if (day < 1 || day > 7) return {};
    return QString::fromLatin1(names[LanguageIndex <= 2 ? LanguageIndex : 0][day - 1]);
}

// The inverse of AlarmParts: 18:00:00 gives 64800 / 86400 = 0.75.
double TimeOfDaySerial(int hour, int minute, int second) {
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

// ---------------------------------------------------------------- stop watch

TStopUhr::TStopUhr(QWidget* owner) : TFP_Element(owner), menu_(new QMenu(this)) {
    ClockDefaults(*this, 32);
    Hint = tr3("Stoppuhr", "Stop watch", "Chronomètre");
    CreateHotkeys(10, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    HotkeyActions = std::make_unique<QStringList>(QStringList{
        QStringLiteral(" ---"), QStringLiteral("= RUN"), QStringLiteral("= STP"), QStringLiteral("= RST")});
    // The same texts in every language.
    connect(menu_->addAction(QStringLiteral("Start")), &QAction::triggered, this, [this] { Fire(OnStart); });
    // The handler is looked up when the entry is chosen, so one assigned after construction still
    // takes effect.
    connect(menu_->addAction(QStringLiteral("Stop")), &QAction::triggered, this, [this] { Fire(OnStop); });
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Reset")), &QAction::triggered, this, [this] { Fire(OnReset); });
}

// An event without a handler is skipped, so menu and hotkeys may be used before the handlers are
// set.
void TStopUhr::Fire(const ElementEvent& event) {
    if (event) event(*this);
}

// Peels off hours, minutes and seconds in turn; the remainder is milliseconds. 3723456 ms gives
// 01:02:03:456 when stopped and 01:02:03:400 while running.
QString TStopUhr::TimeText(int64_t ms, bool running) {
    const int64_t h = ms / kMsPerHour;
    const int64_t rest = ms - h * kMsPerHour;
    const int64_t m = rest / 60000;
    const int64_t s = (rest - m * 60000) / 1000;
    const int64_t r = rest - m * 60000 - s * 1000;
    QString text = QStringLiteral("%1:%2:%3:%4")
                       .arg(h, 2, 10, QLatin1Char('0'))
                       .arg(m, 2, 10, QLatin1Char('0'))
                       .arg(s, 2, 10, QLatin1Char('0'))
                       .arg(r, 3, 10, QLatin1Char('0'));
    // A running watch shows tenths of a second.
    if (running) text.replace(text.size() - 2, 2, QStringLiteral("00"));
    return text;
}

void TStopUhr::UpdateDisplay() {
    // Multiplying before the division keeps the milliseconds; dividing first would cut the time to
    // whole seconds.
    const int64_t ms = (NowCount - StartCount) * 1000 / CurrentClock().PerfFrequency();
    // The watch stops at 99 hours.
    if (ms / kMsPerHour > 98) Fire(OnStop);
    // Running is read after the stop event above, so a handler that clears it already gets the
    // full milliseconds in this text.
    DisplayText = TimeText(ms, Running);
    // A running watch's text changes only every tenth of a second, so further calls within the
    // same tenth cause no repaint.
    if (DisplayText == PaintedText) return;
    const int fw = FrameWidth();
    update(QRect(fw, fw, width() - 2 * fw, height() - 2 * fw));
    PaintedText = DisplayText;
}

void TStopUhr::HotkeyPress(int action) {
    switch (action) {
        case actRun:
            Fire(OnStart);
            break;
        case actStop:
            Fire(OnStop);
            break;
        case actReset:
            Fire(OnReset);
            break;
        default:
            break;
    }
}

void TStopUhr::contextMenuEvent(QContextMenuEvent* event) {
    // In edit mode the designer has the mouse.
    if (userEdit()) return;
    // popup returns at once; the chosen entry arrives through the connections made in the
    // constructor.
    menu_->popup(event->globalPos());
}

void TStopUhr::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const QRect inner = ClockInnerRect(*this);
    PaintClockBackground(p, *this, inner);
    p.save();
    p.setClipRect(inner);
    const int fw = FrameWidth();
    QFont font = ClockFont(height() - 2 * fw - 4);
    p.setFont(font);
    p.setPen(ToQColor(TimeTextColor));
    // Padding to 12 characters lets the text be cut at fixed places even while it is still empty:
    // 8 for hours to seconds, 4 for the colon and milliseconds.
    const QString text = DisplayText.leftJustified(12, QLatin1Char(' '));
    const int x = fw + height() / 12 + 2;
    TextOutAt(p, x, fw + 2, text.left(8));
    const QFontMetrics m(font);
    // The milliseconds start after the large text plus the width of one "l" as a gap. Both are
    // measured in the large font, before font is replaced by the smaller one.
    const int w = m.horizontalAdvance(text.left(8)) + m.horizontalAdvance(QLatin1Char('l'));
    // Three quarters of the large size: with a height of 32 and a frame width of 2, the cells are
    // 24 and 18 pixels high.
    font = ClockFont(RoundToInt((height() - 2 * fw - 4) * 3.0 / 4.0), font);
    p.setFont(font);
    TextOutAt(p, x + w, fw + 2, text.mid(8, 4));
    p.restore();
}

void TStopUhr::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    WriteClockRecordHead(w, *this, TimeTextColor);
}

void TStopUhr::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    // The colours are set while the head is read, so the resize comes after them.
    resize(ReadClockRecordHead(r, *this, TimeTextColor));
}

int TStopUhr::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18200;
    page.AddColor(Translate(QStringLiteral("Farbe")), TimeTextColor);
    // The same condition under which PaintClockBackground draws; otherwise the colour would have
    // no visible effect there.
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    update();
    return result;
}

// ---------------------------------------------------------------- alarm clock

TSchaltUhr::TSchaltUhr(QWidget* owner) : TFP_Element(owner) {
    ClockDefaults(*this, 48);
    RuntimeAdjustable = true;
    Hint = tr3("Wecker", "Alarm clock", "Heure d´alarme");
    CreateHotkeys(5, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    HotkeyActions =
        std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= RST")});
}

// The upper half, which holds the current time. Both corners are inclusive: at 128 x 48 with a
// frame width of 2 it spans (2, 2) to (125, 22), and the alarm row starts at y = 24.
QRect TSchaltUhr::ClockRect() const {
    const int fw = FrameWidth();
    return QRect(QPoint(fw, fw), QPoint(width() - fw - 1, height() / 2 - 2));
}

// Repaints the current time without asking for the alarm row, which changes only with the
// settings.
void TSchaltUhr::InvalidateClock() {
    update(ClockRect());
}

void TSchaltUhr::AlarmParts(int& hour, int& minute, int& second) const {
    // Only the part within the day counts, so 2.75 means 18:00:00 just as 0.75 does.
    const double fraction = AlarmTime - std::floor(AlarmTime);
    // Rounding to whole seconds can reach 86400, for example from 0.999999; the clamp makes that
    // 23:59:59 instead of an hour 24. A time that is not finite counts as midnight.
    const int s = std::isfinite(fraction) ? std::clamp(RoundToInt(fraction * 86400.0), 0, 86399) : 0;
    hour = s / 3600;
    minute = s / 60 % 60;
    second = s % 60;
}

void TSchaltUhr::HotkeyPress(int action) {
    if (action == actAcknowledge && OnAcknowledge) OnAcknowledge(*this);
}

void TSchaltUhr::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const QRect inner = ClockInnerRect(*this);
    PaintClockBackground(p, *this, inner);
    const int fw = FrameWidth();
    const QFont font = ClockFont((height() - 2 * fw - 4) / 2);
    const int x0 = fw + height() / 6 + 2;
    // The times of both rows start in this column, 1.7 cell heights right of the weekday. With a
    // height of 48 and a frame width of 2 the cell is 20 high, x0 is 12 and x1 is 46.
    const int x1 = x0 + RoundToInt((height() - 2 * fw - 4) / 2 * 1.7);
    p.save();
    p.setClipRect(inner);
    p.setFont(font);
    int hour, minute, second;
    AlarmParts(hour, minute, second);
    p.setPen(ToQColor(AlarmColor));
    // Day 0 means every day and shows no weekday; the time keeps its column.
    if (AlarmDay > 0) TextOutAt(p, x0, height() / 2, WeekdayShortName(AlarmDay) + QStringLiteral(", "));
    TextOutAt(p, x1, height() / 2, LongTimeText(QTime(hour, minute, second)));
    // Read once, so that weekday and time belong to the same moment even around midnight.
    const QDateTime now = CurrentClock().Now();
    p.setPen(ToQColor(TimeColor));
    TextOutAt(p, x0, fw + 2, WeekdayShortName(WeekdayOf(now.date())) + QStringLiteral(", "));
    TextOutAt(p, x1, fw + 2, LongTimeText(now.time()));
    p.restore();
}

void TSchaltUhr::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    WriteClockRecordHead(w, *this, TimeColor);
    w.WriteRawInt32(int32_t(AlarmColor));
    w.WriteRawDouble(AlarmTime);
    // The day stays at the end of the record, since records before version 2 stop after the alarm
    // time.
    w.WriteInteger(AlarmDay);
}

void TSchaltUhr::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const QSize size = ReadClockRecordHead(r, *this, TimeColor);
    AlarmColor = TColor(r.ReadRawInt32());
    AlarmTime = r.ReadRawDouble();
    // For an older record AlarmDay is left as it is; reading it would run past the fields that
    // were written.
    if (version >= kVersionAlarmDay) AlarmDay = r.ReadInteger();
    resize(size);
}

int TSchaltUhr::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18205;
    page.AddCaption(Translate(QStringLiteral("Alarm")));
    page.AddDayTime(Translate(QStringLiteral("Zeit")), AlarmTime);
    // The combo works on a copy limited to the list's indexes, 0 for every day and 1 to 7 for
    // Sunday to Saturday, the numbering WeekdayOf uses.
    int day = std::clamp(AlarmDay, 0, 7);
    QStringList days;
    for (const char* d :
         {"Täglich", "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"})
        days << Translate(QString::fromUtf8(d));
    page.AddCombo(Translate(QStringLiteral("Wochentag")), day, days, 120);
    page.AddCaption(Translate(QStringLiteral("Farbe")));
    page.AddColor(Translate(QStringLiteral("Zeit")), TimeColor);
    page.AddColor(Translate(QStringLiteral("Alarm")), AlarmColor);
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    // The copy is taken over only on OK, so cancelling leaves the alarm day alone.
    if (result == mrOk) AlarmDay = day;
    update();
    return result;
}

void TSchaltUhr::SaveState(IniFile& ini, const QString& prefix) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    int hour, minute, second;
    // The state holds whole seconds, so any finer part of AlarmTime is not kept.
    AlarmParts(hour, minute, second);
    ini.WriteInteger(section, kHourKey, hour);
    ini.WriteInteger(section, kMinuteKey, minute);
    ini.WriteInteger(section, kSecondKey, second);
    ini.WriteInteger(section, kDayKey, AlarmDay);
}

bool TSchaltUhr::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    // A value that is no part of a time of day is reported as not matching. Read anyway, the
    // time it names does not exist: that is told as the conversion error of a time, and the
    // alarm keeps its time; restoring the settings goes on, so the start is never broken off.
    const TimeKeyReader keys{ini, section};
    int hour = 0, minute = 0, second = 0;
    const std::pair<QString, int> parts[] = {{kHourKey, 23}, {kMinuteKey, 59}, {kSecondKey, 59}};
    int* values[] = {&hour, &minute, &second};
    // complete asks for all four keys with a valid time, while exists turns false only when a key
    // is present but unusable. A missing minute beside hour 7 and second 0 thus fails the test but
    // still loads as 07:00:00; hour 25 fails both.
    bool complete = ini.ValueExists(section, kDayKey), exists = true;
    for (size_t i = 0; i < 3; ++i) {
        const bool read = keys.Read(parts[i].first, parts[i].second, *values[i]);
        complete &= read;
        exists &= read || !ini.ValueExists(section, parts[i].first);
    }
    // A test ends here, before the element is changed or a message is shown.
    if (testOnly) return complete;
    // The day is taken over even when the time below is refused.
    AlarmDay = ini.ReadInteger(section, kDayKey, 0);
    if (exists) {
        AlarmTime = TimeOfDaySerial(hour, minute, second);
    } else if (ShowConversionError) {
        // The raw texts are read again because the failed parts were set to 0; the message shows
        // what the keys really hold, with 0 for a missing one.
        QStringList typed;
        for (const auto& part : parts)
            typed << ini.ReadString(section, part.first, QStringLiteral("0")).trimmed();
        ShowConversionError(tr3("'%1' ist keine gültige Uhrzeit", "'%1' is not a valid time",
                                "'%1' n´est pas une heure valide")
                                .arg(typed.join(QLatin1Char(':'))));
    }
    update();
    return true;
}

// ---------------------------------------------------------------- registration


