/*
 * Shows the date and time on a panel element and switches its state on and off by a list of times
 * that repeats weekly or daily. SyncSwitchTimes works out the state from the whole list and marks
 * what is over; CheckSwitchTimes then takes the entries one by one as they fall due. Both share
 * NextIndex, PreviousNow and the Done flags and rely on the order made by SortSwitchTimes.
 * ShowProperties hands copies of the entries to the dialog and takes them back on OK, followed by
 * a new sync. The list is stored as binary records in the panel stream and as numbered keys in an
 * ini file.
 */
#include "frontpanel/SwitchTimers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <algorithm>

#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/props/ColourDialog.h"
#include "core/services/props/PageHost.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/PlainText.h"
#include "frontpanel/ClockFace.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/PanelDlg.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

namespace {

constexpr TColor kSilver = 0xC0C0C0;
// Hours, minutes, seconds and day as raw 16-bit numbers, then the action byte.
constexpr int kEntryBytes = 9;

// Shared by SaveState and LoadState, which must agree on the key.
const QString kCountKey = QStringLiteral("ActionCount");

// One runner for all dialogs of the program; it stays empty until SetModalRunner fills it, and
// ShowModal then calls it instead of exec().
std::function<int(TWochenUhr_Dlg&)>& ModalRunner() {
    static std::function<int(TWochenUhr_Dlg&)> runner;
    return runner;
}

}  // namespace

// ---------------------------------------------------------------- switching times

void CopySwitchTime(TSchaltZeit& destination, const TSchaltZeit& source) {
    // Copies the five stored values only. Done and Marked stay as they are in the destination, so
    // neither the progress of the timer nor the selection in the dialog travels with a time.
    destination.Hours = source.Hours;
    destination.Minutes = source.Minutes;
    destination.Seconds = source.Seconds;
    destination.Day = source.Day;
    destination.Action = source.Action;
}

// Seconds since midnight, for example 07:30:15 gives 7 * 3600 + 30 * 60 + 15 = 27015.
int SwitchTimeOfDay(const TSchaltZeit& entry) {
    return entry.Hours * 3600 + entry.Minutes * 60 + entry.Seconds;
}

// Orders by day, then time of day; at the same moment OFF goes before ON, so that ON is applied
// last and wins. Two equal OFF entries each precede the other, so this is no strict ordering and
// must not be handed to std::sort.
bool SwitchTimePrecedes(const TSchaltZeit& a, const TSchaltZeit& b) {
    if (a.Day != b.Day) return a.Day < b.Day;
    const int ta = SwitchTimeOfDay(a), tb = SwitchTimeOfDay(b);
    if (ta != tb) return ta < tb;
    return !a.Action;
}

// Exchange sort with a fixed number of passes, so it ends even where two equal OFF entries each
// claim to come first. The whole entry is swapped, Done and Marked included, which is how the
// dialog finds its marked entry again afterwards.
void SortSwitchTimes(std::vector<TSchaltZeit>& list) {
    // Written as i + 1 < size because size() - 1 would wrap around to a huge number for an empty
    // list.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (SwitchTimePrecedes(list[j], list[i])) std::swap(list[i], list[j]);
}

QString SwitchDayText(int day) {
    // The rows follow LanguageIndex: German, English, French. Day 1 is Sunday, so day 3 in row 1
    // gives "Tu".
    static const char* const names[3][7] = {
        {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
        {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"},
        {"Di", "Lu", "Ma", "Me", "Je", "Ve", "Sa"},
    };
    // Day timers store day 0, which has no name and yields an empty text.
    if (day < 1 || day > 7) return {};
    // A language index above 2 falls back to the German row.
    return QString::fromLatin1(names[LanguageIndex <= 2 ? LanguageIndex : 0][day - 1]);
}

QString SwitchActionText(bool on) {
    if (LanguageIndex == 0) return on ? QStringLiteral("einschalten") : QStringLiteral("ausschalten");
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// ---------------------------------------------------------------- elements

TSwitchTimer::TSwitchTimer(QWidget* owner, bool weekly) : TFP_Element(owner), weekly_(weekly) {
    resize(128, 48);
    HintergrundFarbe = kSilver;
    BevelOuter = bvLowered;
    BevelWidth = 2;
    RuntimeAdjustable = true;
}

TWochenSchaltuhr::TWochenSchaltuhr(QWidget* owner) : TSwitchTimer(owner, true) {
    // The hint also serves as the title of the properties dialog, where the user can change it.
    Hint = tr3("Wochenschaltuhr", "Week timer", "Timer semaine");
}

TTagesSchaltuhr::TTagesSchaltuhr(QWidget* owner) : TSwitchTimer(owner, false) {
    Hint = tr3("Tagesschaltuhr", "Day timer", "Timer journalier");
}

uint16_t TSwitchTimer::Today() const {
    return uint16_t(WeekdayOf(CurrentClock().Now().date()));
}

// The current moment in the form of a list entry, so that SwitchTimePrecedes can compare it with
// the program.
TSchaltZeit TSwitchTimer::Now() const {
    // The clock is read once, so date and time belong to the same moment even around midnight.
    const QDateTime now = CurrentClock().Now();
    TSchaltZeit e;
    e.Hours = uint16_t(now.time().hour());
    e.Minutes = uint16_t(now.time().minute());
    e.Seconds = uint16_t(now.time().second());
    // A day timer uses day 0, as EditedEntry does for its entries, so that only the time of day
    // decides the comparison.
    e.Day = weekly_ ? uint16_t(WeekdayOf(now.date())) : 0;
    return e;
}

// Rebuilds the state from scratch and needs a sorted list. Take a day timer with 07:00 ON, 12:00
// OFF and 18:00 ON: at 13:00 the first two are marked done, the state is OFF and NextIndex is 2.
// At 06:00 nothing is done, the state is ON from the last entry and NextIndex is 0.
void TSwitchTimer::SyncSwitchTimes() {
    for (TSchaltZeit& e : SwitchTimes) e.Done = false;
    // Set before the test for an empty list, so that an empty program does not sync again at each
    // check.
    LastSyncDay = Today();
    if (SwitchTimes.empty()) return;
    NowEntry = Now();
    // Without this the next check would compare with a time from before the sync and could take it
    // for a clock set back.
    PreviousNow = NowEntry;
    NextIndex = 0;
    if (SwitchTimePrecedes(SwitchTimes.front(), NowEntry)) {
        for (size_t i = 0; i < SwitchTimes.size(); ++i) {
            // Set before the test, so it stops on the first entry still to come. If all are over
            // it stays on the last one, whose Done flag keeps CheckSwitchTimes waiting for the
            // next sync.
            NextIndex = int(i);
            TSchaltZeit& e = SwitchTimes[i];
            if (!SwitchTimePrecedes(e, NowEntry)) break;
            SwitchState = e.Action;
            e.Done = true;
        }
    } else {
        // Before the whole program: the end of last week (or of yesterday) carries over.
        SwitchState = SwitchTimes.back().Action;
    }
}

// Applies what has fallen due since the last call, looping so that several entries can be taken at
// once. Calls need not hit the exact second: with calls at 06:59:59 and 07:00:02, an entry for
// 07:00:00 is taken by the second one.
void TSwitchTimer::CheckSwitchTimes() {
    for (;;) {
        // A new day clears the Done flags, which lets a day timer start over. It also picks up a
        // day timer's last entry at 23:59:59, which has no later second on its own day: the sync
        // carries its action over.
        if (Today() != LastSyncDay) SyncSwitchTimes();
        if (SwitchTimes.empty()) return;
        NowEntry = Now();
        // The clock went back, the week or day started over, or this is the same second again.
        if (SwitchTimePrecedes(NowEntry, PreviousNow)) SyncSwitchTimes();
        PreviousNow = NowEntry;
        // The list can be replaced without a sync, as LoadFromStream does, and the old index may
        // then lie beyond its end.
        if (NextIndex < 0 || NextIndex >= int(SwitchTimes.size())) NextIndex = 0;
        TSchaltZeit& e = SwitchTimes[size_t(NextIndex)];
        // The next entry is already done when the program has been run through; nothing happens
        // until a sync clears the flags.
        if (e.Done) return;
        if (weekly_ && e.Day != NowEntry.Day) return;
        // An entry of exactly this second is taken in the next one.
        if (SwitchTimePrecedes(NowEntry, e)) return;
        SwitchState = e.Action;
        e.Done = true;
        // After the last entry the index wraps to the first one, which normally is still marked
        // done and so ends the loop.
        NextIndex = NextIndex + 1 < int(SwitchTimes.size()) ? NextIndex + 1 : 0;
    }
}

void TSwitchTimer::InvalidateFace() {
    // Only the area inside the frame changes with the time, so the bevel is not repainted.
    update(ClockInnerRect(*this));
}

void TSwitchTimer::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const QRect inner = ClockInnerRect(*this);
    PaintClockBackground(p, *this, inner);
    const int fw = FrameWidth();
    // With a height of 48 and a frame width of 2, the text starts at x = 2 + 8 + 2 = 12, the font
    // size is (48 - 4 - 4) / 2 = 20, and the two lines stand at y = 4 and y = 24.
    const int x = fw + height() / 6 + 2;
    const QDateTime now = CurrentClock().Now();
    p.save();
    // Text too long for the element is cut off here instead of running over the frame.
    p.setClipRect(inner);
    p.setFont(ClockFont((height() - 2 * fw - 4) / 2));
    p.setPen(ToQColor(FaceTextColor));
    TextOutAt(p, x, fw + 2, ShortDateText(now.date()));
    TextOutAt(p, x, height() / 2, LongTimeText(now.time()));
    p.restore();
}

// LoadFromStream reads the same fields in the same order and widths; change both together. Each
// entry takes four 16-bit numbers and one byte, which must add up to kEntryBytes.
void TSwitchTimer::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    WriteClockRecordHead(w, *this, FaceTextColor);
    w.WriteInteger(0);  // the control's tag; it carries nothing
    w.WriteInteger(int32_t(SwitchTimes.size()));
    for (const TSchaltZeit& e : SwitchTimes) {
        w.WriteRawInt16(int16_t(e.Hours));
        w.WriteRawInt16(int16_t(e.Minutes));
        w.WriteRawInt16(int16_t(e.Seconds));
        w.WriteRawInt16(int16_t(e.Day));
        w.WriteRawUInt8(e.Action ? 1 : 0);
    }
}

void TSwitchTimer::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const QSize size = ReadClockRecordHead(r, *this, FaceTextColor);
    // The tag is read only to get past it.
    r.ReadInteger();
    // The count is bounded by the bytes that are left, before memory is taken for the list: 20
    // remaining bytes allow for 2 entries of 9 bytes at most.
    const int32_t n =
        r.ReadCount(0, int32_t(std::min<qint64>(r.BytesLeft() / kEntryBytes, INT32_MAX)), "switching times");
    // The stored order stands: readers do not sort.
    std::vector<TSchaltZeit> list(static_cast<size_t>(n));
    for (TSchaltZeit& e : list) {
        e.Hours = uint16_t(r.ReadRawInt16());
        e.Minutes = uint16_t(r.ReadRawInt16());
        e.Seconds = uint16_t(r.ReadRawInt16());
        e.Day = uint16_t(r.ReadRawInt16());
        e.Action = r.ReadRawUInt8() != 0;
    }
    // The list is filled aside and replaces the old one only after the last entry has been read.
    // No sync follows here.
    SwitchTimes = std::move(list);
    resize(size);
}

int TSwitchTimer::ShowProperties() {
    TWochenUhr_Dlg dlg(this);
    // Must come before ShowModal, since FillList and EditedEntry depend on whether days are shown.
    dlg.SetDaysShown(weekly_);
    dlg.HelpContext = weekly_ ? 18215 : 18210;
    dlg.setWindowTitle(Hint);
    dlg.SetFaceColour(FaceTextColor);
    dlg.SetBackgroundColour(HintergrundFarbe);
    // The dialog edits copies, so Cancel leaves the running program untouched.
    for (const TSchaltZeit& e : SwitchTimes) {
        TSchaltZeit copy;
        CopySwitchTime(copy, e);
        dlg.Entries.push_back(copy);
    }
    dlg.HintEdit->setText(Hint);
    dlg.cb_Editierbar->setChecked(RuntimeAdjustable);
    // Hidden or not, the box keeps its value and is read back on OK.
    dlg.cb_Editierbar->setVisible(userEdit());
    const int result = dlg.ShowModal();
    if (result == mrOk) {
        RuntimeAdjustable = dlg.cb_Editierbar->isChecked();
        Hint = dlg.HintEdit->text();
        FaceTextColor = dlg.S_Zeichen->Colour();
        SetHintergrundFarbe(dlg.S_BK->Colour());
        SwitchTimes.clear();
        for (const TSchaltZeit& e : dlg.Entries) {
            TSchaltZeit copy;
            CopySwitchTime(copy, e);
            SwitchTimes.push_back(copy);
        }
        // The new entries carry no progress yet, so state and next index are worked out anew.
        SyncSwitchTimes();
    }
    update();
    return result;
}

void TSwitchTimer::SaveState(IniFile& ini, const QString& prefix) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    // The keys are numbered from 1 (Hour1, Minute1 and so on). Keys of a longer earlier list are
    // not removed here; the count tells how many are valid.
    ini.WriteInteger(section, kCountKey, int(SwitchTimes.size()));
    int n = 0;
    for (const TSchaltZeit& e : SwitchTimes) {
        const QString k = QString::number(++n);
        ini.WriteInteger(section, QStringLiteral("Hour") + k, e.Hours);
        ini.WriteInteger(section, QStringLiteral("Minute") + k, e.Minutes);
        ini.WriteInteger(section, QStringLiteral("Second") + k, e.Seconds);
        if (weekly_) ini.WriteInteger(section, QStringLiteral("Day") + k, e.Day);
        ini.WriteBool(section, QStringLiteral("Action") + k, e.Action);
    }
}

// With testOnly the result tells whether the section is complete and valid, and the element stays
// as it is. Otherwise whatever could be read is taken over, with 0 or OFF for the rest, and the
// result is true.
bool TSwitchTimer::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    // No more entries than the section has keys, whatever the count says.
    const int count =
        std::clamp(ini.ReadInteger(section, kCountKey, 0), 0, int(ini.ReadSection(section).size()));
    const TimeKeyReader keys{ini, section};
    // Values that are no part of a time of day (or no weekday) count as missing and read as 0.
    bool complete = ini.ValueExists(section, kCountKey) && count == ini.ReadInteger(section, kCountKey, 0);
    std::vector<TSchaltZeit> list(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString k = QString::number(i + 1);
        TSchaltZeit& e = list[size_t(i)];
        int h, m, s;
        // The &= does not short-circuit, so each Read runs and fills its variable even after an
        // earlier key has failed.
        complete &= keys.Read(QStringLiteral("Hour") + k, 23, h);
        complete &= keys.Read(QStringLiteral("Minute") + k, 59, m);
        complete &= keys.Read(QStringLiteral("Second") + k, 59, s);
        e.Hours = uint16_t(h);
        e.Minutes = uint16_t(m);
        e.Seconds = uint16_t(s);
        if (weekly_) {
            const int day = ini.ReadInteger(section, QStringLiteral("Day") + k, 0);
            complete &= day >= 1 && day <= 7;
            e.Day = uint16_t(day >= 1 && day <= 7 ? day : 0);
        }
        complete &= ini.ValueExists(section, QStringLiteral("Action") + k);
        e.Action = ini.ReadBool(section, QStringLiteral("Action") + k, false);
    }
    if (testOnly) return complete;
    SwitchTimes = std::move(list);
    SyncSwitchTimes();
    update();
    return true;
}

// ---------------------------------------------------------------- dialog

TWochenUhr_Dlg::TWochenUhr_Dlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TWochenUhr_Dlg"));
    resize(469, 302);
    // The context help exists in the editor only.
    setWindowFlag(Qt::WindowContextHelpButtonHint, !RuntimeMode);
    // Kept in a member so that the question can be answered in another way; the window title is
    // read when the question is asked, as ShowProperties sets it later.
    AskYesNo = [this](const QString& text) {
        return ShowMessageBox(this, QMessageBox::Question, windowTitle(), text,
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };

    auto* times = new QGroupBox(tr3("Schaltzeiten", "Alarm time", "Heure d´alarme"), this);
    auto* label4 = new QLabel(QStringLiteral("H   :   M   :   S"), times);
    STD = new QSpinBox(times);
    // A QSpinBox starts at 0 by default, so only the upper limits need setting to keep the input a
    // valid time of day.
    STD->setMaximum(23);
    MIN = new QSpinBox(times);
    MIN->setMaximum(59);
    SEK = new QSpinBox(times);
    SEK->setMaximum(59);
    TagCombo = new QComboBox(times);
    // Sunday must come first: the index plus 1 is the day number stored in an entry.
    for (const char* d : {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"})
        TagCombo->addItem(Translate(QString::fromUtf8(d)));
    // Both buttons share one parent, which makes them exclude each other.
    RB_Ein = new QRadioButton(tr3("E&IN", "O&N", "O&N"), times);
    RB_Aus = new QRadioButton(tr3("A&US", "O&FF", "O&FF"), times);
    RB_Ein->setChecked(true);
    NeuBtn = new QPushButton(tr3("&Neu >>>", "&Add >>>", "&Ajouter >>>"), times);
    auto* label3 = new QLabel(tr3("Schaltfolge", "Sequence", "Séquence"), times);
    ZeitenListbox = new QListWidget(times);
    QFont listFont(DrawingFamily(QStringLiteral("Courier New")));
    listFont.setPixelSize(13);
    ZeitenListbox->setFont(listFont);
    DeleteBtn = new QPushButton(tr3("&Löschen", "&Delete", "&Effacer"), times);
    DeleteAllBtn = new QPushButton(tr3("&Alle löschen", "&Delete all", "&Effacer tout"), times);
    auto* timeGrid = new QGridLayout(times);
    auto* spins = new QHBoxLayout;
    spins->addWidget(STD);
    spins->addWidget(MIN);
    spins->addWidget(SEK);
    timeGrid->addWidget(label4, 0, 0);
    timeGrid->addLayout(spins, 1, 0);
    timeGrid->addWidget(TagCombo, 2, 0);
    timeGrid->addWidget(RB_Ein, 3, 0);
    timeGrid->addWidget(RB_Aus, 4, 0);
    timeGrid->addWidget(NeuBtn, 5, 0);
    timeGrid->addWidget(label3, 0, 1);
    timeGrid->addWidget(ZeitenListbox, 1, 1, 4, 1);
    auto* deletes = new QHBoxLayout;
    deletes->addWidget(DeleteBtn);
    deletes->addWidget(DeleteAllBtn);
    timeGrid->addLayout(deletes, 5, 1);

    auto* colours = new QGroupBox(tr3("Farben", "Colour", "Couleur"), this);
    S_Zeichen = new TColorShape(colours);
    S_BK = new TColorShape(colours);
    S_Zeichen->setFixedSize(24, 16);
    S_BK->setFixedSize(24, 16);
    auto* colourGrid = new QGridLayout(colours);
    colourGrid->addWidget(new QLabel(tr3("Zeichenfarbe:", "System time:", "Heure système:"), colours), 0, 0);
    colourGrid->addWidget(S_Zeichen, 0, 1);
    colourGrid->addWidget(new QLabel(tr3("Hintergrund:", "Background:", "Fond:"), colours), 1, 0);
    colourGrid->addWidget(S_BK, 1, 1);

    auto* preview = new QGroupBox(tr3("Vorschau", "Preview", "Pré-visualisation"), this);
    S_Vorschau = new QWidget(preview);
    // Without this the widget would not paint the palette's window colour, and the preview would
    // not show the chosen background.
    S_Vorschau->setAutoFillBackground(true);
    L_Vorschau = new QLabel(S_Vorschau);
    L_Vorschau2 = new QLabel(S_Vorschau);
    auto* previewLines = new QVBoxLayout(S_Vorschau);
    previewLines->addWidget(L_Vorschau);
    previewLines->addWidget(L_Vorschau2);
    (new QVBoxLayout(preview))->addWidget(S_Vorschau);

    auto* hint = new QGroupBox(tr3("Hinweistext", "Hint", "Commentaire"), this);
    HintEdit = new QLineEdit(hint);
    (new QVBoxLayout(hint))->addWidget(HintEdit);
    cb_Editierbar = new QCheckBox(
        tr3("Eigenschaften zur Laufzeit einstellbar", "&Editable at run-time", "&Modifiable en mode-RUN"),
        this);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button2 = new QPushButton(tr3("&Abbrechen", "&Cancel", "&Annuler"), this);
    Button1->setDefault(true);

    auto* side = new QVBoxLayout;
    side->addWidget(colours);
    side->addWidget(preview);
    side->addWidget(hint);
    auto* top = new QHBoxLayout;
    top->addWidget(times, 1);
    top->addLayout(side);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cb_Editierbar);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(NeuBtn, &QPushButton::clicked, this, [this] { NeuBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(DeleteAllBtn, &QPushButton::clicked, this, [this] { DeleteAllBtnClick(); });
    // itemClicked comes from the user only, so the setCurrentRow call in FillList does not run the
    // click handler.
    connect(ZeitenListbox, &QListWidget::itemClicked, this, [this] { ZeitenListboxClick(); });
    for (QSpinBox* spin : {STD, MIN, SEK})
        connect(spin, &QSpinBox::valueChanged, this, [this] { EditorsChanged(); });
    connect(TagCombo, &QComboBox::currentIndexChanged, this, [this] { EditorsChanged(); });
    // clicked is not sent by setChecked, unlike the change signals of the spin boxes and the combo
    // box, which also fire when code sets a value and therefore need loading_.
    connect(RB_Ein, &QRadioButton::clicked, this, [this] { EditorsChanged(); });
    connect(RB_Aus, &QRadioButton::clicked, this, [this] { EditorsChanged(); });
    S_Zeichen->OnClick = [this] { SetFaceColour(pickColour(S_Zeichen->Colour())); };
    S_BK->OnClick = [this] { SetBackgroundColour(pickColour(S_BK->Colour())); };
}

void TWochenUhr_Dlg::SetDaysShown(bool on) {
    daysShown_ = on;
    TagCombo->setVisible(on);
}

// Colours the swatch and both preview lines together; ShowProperties reads the final colour back
// from the swatch.
void TWochenUhr_Dlg::SetFaceColour(TColor colour) {
    S_Zeichen->SetColour(colour);
    QPalette pal = L_Vorschau->palette();
    pal.setColor(QPalette::WindowText, ToQColor(colour));
    L_Vorschau->setPalette(pal);
    L_Vorschau2->setPalette(pal);
}

void TWochenUhr_Dlg::SetBackgroundColour(TColor colour) {
    S_BK->SetColour(colour);
    QPalette pal = S_Vorschau->palette();
    pal.setColor(QPalette::Window, ToQColor(colour));
    S_Vorschau->setPalette(pal);
}

int TWochenUhr_Dlg::ShowModal() {
    const QDateTime now = CurrentClock().Now();
    // The preview shows the moment of opening and does not run on.
    L_Vorschau->setText(ShortDateText(now.date()));
    L_Vorschau2->setText(LongTimeText(now.time()));
    // Keeps the change of the combo box from being taken as an edit of an entry.
    loading_ = true;
    TagCombo->setCurrentIndex(0);
    loading_ = false;
    FillList();
    if (ModalRunner()) return ModalRunner()(*this);
    // Closing by Escape or the window frame returns another code than mrOk and counts as Cancel.
    return exec() == mrOk ? mrOk : mrCancel;
}

void TWochenUhr_Dlg::SetModalRunner(std::function<int(TWochenUhr_Dlg&)> runner) {
    ModalRunner() = std::move(runner);
}

bool TWochenUhr_Dlg::event(QEvent* e) {
    if (e->type() == QEvent::EnterWhatsThisMode) {
        // The help button opens the topic directly, so the mode that waits for a click on a widget
        // is left at once.
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpTopic(HelpContext);
        return true;
    }
    return QDialog::event(e);
}

TSchaltZeit TWochenUhr_Dlg::EditedEntry() const {
    TSchaltZeit e;
    e.Hours = uint16_t(STD->value());
    e.Minutes = uint16_t(MIN->value());
    e.Seconds = uint16_t(SEK->value());
    e.Day = daysShown_ ? uint16_t(TagCombo->currentIndex() + 1) : 0;
    e.Action = RB_Ein->isChecked();
    return e;
}

void TWochenUhr_Dlg::NeuBtnClick() {
    // Only the new entry may stay marked, as FillList selects the marked one after sorting has
    // moved it.
    for (TSchaltZeit& e : Entries) e.Marked = false;
    TSchaltZeit e = EditedEntry();
    e.Marked = true;
    Entries.push_back(e);
    SortSwitchTimes(Entries);
    FillList();
}

void TWochenUhr_Dlg::DeleteBtnClick() {
    const int row = ZeitenListbox->currentRow();
    if (row < 0 || row >= int(Entries.size())) return;
    Entries.erase(Entries.begin() + row);
    // Erasing keeps the order as it is; the sort matters for a list that was loaded unsorted.
    SortSwitchTimes(Entries);
    FillList();
}

void TWochenUhr_Dlg::DeleteAllBtnClick() {
    const QString question = tr3("Liste mit Schaltzeiten komplett löschen?", "Delete all times from list?",
                                 "Effacer toutes les heures de la liste ?");
    // Without a function to ask, the answer counts as No and the list is kept.
    if (!AskYesNo || !AskYesNo(question)) return;
    Entries.clear();
    FillList();
}

// Adds exactly one line per entry in the same order, so that a row number is also the index into
// Entries; the other handlers rely on this.
void TWochenUhr_Dlg::FillList() {
    const bool wasLoading = loading_;
    loading_ = true;
    ZeitenListbox->clear();
    int marked = -1;
    for (size_t i = 0; i < Entries.size(); ++i) {
        const TSchaltZeit& e = Entries[i];
        QString line;
        if (daysShown_) line = SwitchDayText(e.Day) + QStringLiteral(". ");
        line += LongTimeText(QTime(e.Hours, e.Minutes, e.Seconds)) + QLatin1Char(' ') +
                SwitchActionText(e.Action);
        ZeitenListbox->addItem(line);
        if (e.Marked) marked = int(i);
    }
    // With no marked entry this is -1, which clears the selection and makes UpdateButtons disable
    // DeleteBtn.
    ZeitenListbox->setCurrentRow(marked);
    // Restored rather than set to false, so that a caller that is itself loading stays protected.
    loading_ = wasLoading;
    UpdateButtons();
}

void TWochenUhr_Dlg::UpdateButtons() {
    DeleteBtn->setEnabled(ZeitenListbox->currentRow() >= 0);
    DeleteAllBtn->setEnabled(!Entries.empty());
}

void TWochenUhr_Dlg::ZeitenListboxClick() {
    const int row = ZeitenListbox->currentRow();
    if (row >= 0 && row < int(Entries.size())) {
        // Each setter below fires EditorsChanged. Unguarded, going from 08:15 to an entry of 12:30
        // would set the hour first and write 12:15 into that entry.
        loading_ = true;
        for (TSchaltZeit& e : Entries) e.Marked = false;
        TSchaltZeit& e = Entries[size_t(row)];
        e.Marked = true;
        // An entry without a weekday leaves the combo box as it is.
        if (e.Day >= 1 && e.Day <= 7) TagCombo->setCurrentIndex(e.Day - 1);
        STD->setValue(e.Hours);
        MIN->setValue(e.Minutes);
        SEK->setValue(e.Seconds);
        (e.Action ? RB_Ein : RB_Aus)->setChecked(true);
        loading_ = false;
    }
    UpdateButtons();
}

// Writes the editors straight into the selected entry. With no row selected the values just wait
// for NeuBtnClick.
void TWochenUhr_Dlg::EditorsChanged() {
    if (loading_) return;
    const int row = ZeitenListbox->currentRow();
    if (row < 0 || row >= int(Entries.size())) return;
    TSchaltZeit& e = Entries[size_t(row)];
    CopySwitchTime(e, EditedEntry());
    for (TSchaltZeit& other : Entries) other.Marked = false;
    // Must be set before sorting: the sort moves entries between places, and the reference may
    // then stand for another one.
    e.Marked = true;
    SortSwitchTimes(Entries);
    FillList();
}

// ---------------------------------------------------------------- registration


