#pragma once
// The week and day timers of the front panel: a program of switching times (weekday or every
// day, time of day, on or off), today's date and the time on the face, and the switching state
// worked out from the clock, which their components put on their output. The program is edited
// in TWochenUhr_Dlg, which both share (the day timer without the weekday).
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "frontpanel/FP_Element.h"

class ElementRegistry;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TColorShape;

// One switching time.
struct TSchaltZeit {
    uint16_t Hours = 0;
    uint16_t Minutes = 0;
    uint16_t Seconds = 0;
    uint16_t Day = 0;     // 1 Sunday ... 7 Saturday (week timer); 0 (day timer)
    bool Action = false;  // true switches on
    bool Marked = false;  // the entry selected in the dialog's list
    bool Done = false;    // switched since the last synchronisation
};

// Copies hours, minutes, seconds, day and action.
void CopySwitchTime(TSchaltZeit& destination, const TSchaltZeit& source);
// The entry's time of day in seconds.
int SwitchTimeOfDay(const TSchaltZeit& entry);
// Day first, then the time of day; at the same moment an off entry comes first.
bool SwitchTimePrecedes(const TSchaltZeit& a, const TSchaltZeit& b);
// Sorts by exchanging: each later entry that precedes the one at position i moves there.
void SortSwitchTimes(std::vector<TSchaltZeit>& list);
// The dialog list's day name (1 ... 7; empty for 0) and action text.
QString SwitchDayText(int day);
QString SwitchActionText(bool on);

class TSwitchTimer : public TFP_Element {
    Q_OBJECT

public:
    TColor FaceTextColor = 0;
    std::vector<TSchaltZeit> SwitchTimes;
    // The current moment as an off entry, and that of the previous check.
    TSchaltZeit NowEntry;
    TSchaltZeit PreviousNow;
    int NextIndex = 0;
    bool SwitchState = false;
    uint16_t LastSyncDay = 0;

    // Whether entries carry a weekday.
    bool Weekly() const { return weekly_; }

    // State, next entry and the done flags from the clock.
    void SyncSwitchTimes();
    // The once-a-second step.
    void CheckSwitchTimes();
    // Invalidates the inner area without erasing.
    void InvalidateFace();

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;

protected:
    TSwitchTimer(QWidget* owner, bool weekly);

private:
    // The clock's moment as an off entry; the day is today's weekday on a week timer.
    TSchaltZeit Now() const;
    uint16_t Today() const;

    bool weekly_;
};

class TWochenSchaltuhr : public TSwitchTimer {
    Q_OBJECT

public:
    explicit TWochenSchaltuhr(QWidget* owner = nullptr);
};

class TTagesSchaltuhr : public TSwitchTimer {
    Q_OBJECT

public:
    explicit TTagesSchaltuhr(QWidget* owner = nullptr);
};

// The editor of a switching program; it works on its own copy of the entries.
class TWochenUhr_Dlg : public QDialog {
    Q_OBJECT

public:
    explicit TWochenUhr_Dlg(QWidget* parent = nullptr);

    std::vector<TSchaltZeit> Entries;

    QSpinBox* STD;
    QSpinBox* MIN;
    QSpinBox* SEK;
    QComboBox* TagCombo;
    QRadioButton* RB_Ein;
    QRadioButton* RB_Aus;
    QPushButton* NeuBtn;
    QPushButton* DeleteBtn;
    QPushButton* DeleteAllBtn;
    QListWidget* ZeitenListbox;
    TColorShape* S_Zeichen;
    TColorShape* S_BK;
    QWidget* S_Vorschau;
    QLabel* L_Vorschau;
    QLabel* L_Vorschau2;
    QLineEdit* HintEdit;
    QCheckBox* cb_Editierbar;
    QPushButton* Button1;
    QPushButton* Button2;

    // Whether the weekday is chosen (the week timer's dialog).
    bool DaysShown() const { return daysShown_; }
    void SetDaysShown(bool on);
    void SetFaceColour(TColor colour);
    void SetBackgroundColour(TColor colour);
    int HelpContext = 18215;

    // Shows the dialog modally; mrOk or mrCancel.
    int ShowModal();
    // Tests run the dialog through this instead of a modal loop; empty brings the loop back.
    static void SetModalRunner(std::function<int(TWochenUhr_Dlg&)> runner);
    // Asks the question of "Delete all"; the default shows a Yes/No box.
    std::function<bool(const QString& text)> AskYesNo;

    // The editors as an entry.
    TSchaltZeit EditedEntry() const;
    void NeuBtnClick();
    void DeleteBtnClick();
    void DeleteAllBtnClick();
    void FillList();
    void ZeitenListboxClick();
    // The editors changed: the selected entry takes them.
    void EditorsChanged();

protected:
    bool event(QEvent* e) override;

private:
    void UpdateButtons();

    bool daysShown_ = true;
    bool loading_ = false;
};

void registerSwitchTimerClasses(ElementRegistry& registry);
