#pragma once
// The stop watch and the alarm clock of the front panel. Neither keeps time of its own: the
// clock components of the digital library write the stop watch's counters and refresh its text,
// and read the alarm setting and repaint the alarm clock's face once a second. The operator's
// requests (start, stop, reset, acknowledge) leave the elements only as events, which the
// pairing binds to the component.
#include <QString>
#include <cstdint>

#include "frontpanel/ElementEvent.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;
class QMenu;

// The short name of weekday d (1 Sunday ... 7 Saturday) in the current language; empty for any
// other d.
QString WeekdayShortName(int day);

class TStopUhr : public TFP_Element {
    Q_OBJECT

public:
    explicit TStopUhr(QWidget* owner = nullptr);

    enum Action { actNone, actRun, actStop, actReset };

    TColor TimeTextColor = 0;
    // Written by the component: while running the text shows tenths only.
    bool Running = false;
    QString DisplayText = QStringLiteral("00:00:00:000");
    QString PaintedText = QStringLiteral("00:00:00:000");
    // Performance-counter readings; elapsed time = NowCount - StartCount.
    int64_t StartCount = 0;
    int64_t NowCount = 0;

    ElementEvent OnStart;
    ElementEvent OnStop;
    ElementEvent OnReset;

    // The text of the counters; fires OnStop from 99 hours on. Invalidates the inner area when
    // the text changed.
    void UpdateDisplay();
    // The text of `ms` elapsed milliseconds ("HH:MM:SS:mmm", tenths only while running).
    static QString TimeText(int64_t ms, bool running);

    void HotkeyPress(int action);
    // Start, Stop, a separator and Reset.
    QMenu* PopupMenu() const { return menu_; }

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Fire(const ElementEvent& event);

    QMenu* menu_;
};

class TSchaltUhr : public TFP_Element {
    Q_OBJECT

public:
    explicit TSchaltUhr(QWidget* owner = nullptr);

    enum Action { actNone, actAcknowledge };

    TColor TimeColor = 0;
    TColor AlarmColor = 0x000080;
    // Only the time of day counts (fraction of a day, as a date-time serial).
    double AlarmTime = 0;
    // 0 every day, 1 Sunday ... 7 Saturday.
    int32_t AlarmDay = 0;

    ElementEvent OnAcknowledge;

    // Invalidates the upper line (today and now) without erasing; the component calls it once a
    // second.
    void InvalidateClock();
    // The rectangle InvalidateClock repaints.
    QRect ClockRect() const;
    // The alarm time as hours, minutes and seconds.
    void AlarmParts(int& hour, int& minute, int& second) const;

    void HotkeyPress(int action);

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;
};

// The time of day h:m:s as a fraction of a day.
double TimeOfDaySerial(int hour, int minute, int second);

void registerClockClasses(ElementRegistry& registry);
