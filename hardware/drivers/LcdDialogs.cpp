/*
 * Builds and runs two modal dialogs: one edits the inserts of a character display's screens with a
 * live preview, the other edits the format of a single insert. The editor changes its own Screens
 * at once: a field change goes through InsertChanged into the chosen insert, then Refresh renders
 * the screen, brings the list in line and loads the fields again. The flag filling_ and signal
 * blockers keep that reloading from counting as a new edit. Cancelling does not undo edits in
 * Screens, so the caller decides by ShowModal's result whether to take them over.
 */
#include "hardware/drivers/LcdDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QWhatsThis>
#include <algorithm>
#include <cmath>

#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "hardware/drivers/Lcd.h"
#include "hardware/framework/IoPorts.h"
#include "hardware/framework/PinEdit.h"

namespace {

// The static inside the function is created on first use and shared by every editor; the reference
// lets SetModalRunner assign it. An empty function tests false, which ShowModal takes as "use
// exec()".
std::function<int(TLCDDlg&)>& EditorRunner() {
    static std::function<int(TLCDDlg&)> runner;
    return runner;
}

// Kept apart from the editor's runner, so the format dialog that EditFormat opens can be driven on
// its own while the editor itself runs.
std::function<int(TLCDFormatDLG&)>& FormatRunner() {
    static std::function<int(TLCDFormatDLG&)> runner;
    return runner;
}

// A control that paints through a function.
class PaintBox : public QWidget {
public:
    PaintBox(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent), paint_(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The painter lives only for this one paint event, so the function must not keep a
        // reference to it.
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

// Courier New at `pixels`, or at the size of the other texts of the dialog.
QFont CourierNew(int pixels = 0) {
    QFont font(QStringLiteral("Courier New"));
    // The hint makes Qt look for a typewriter-like font when Courier New is not installed.
    font.setStyleHint(QFont::TypeWriter);
    if (pixels > 0)
        font.setPixelSize(pixels);
    else
        font.setPointSizeF(QApplication::font().pointSizeF());
    return font;
}

// The width a list needs to show `texts` whole beside its vertical scroll bar.
int ListWidthFor(const QListWidget& list, const QStringList& texts) {
    // Measures with the list's current font, so the font has to be set before this is called.
    const QFontMetrics metrics(list.font());
    int widest = 0;
    for (const QString& t : texts) widest = std::max(widest, metrics.horizontalAdvance(t));
    const QStyle& style = *list.style();
    // The style's focus margin plus one pixel, on both sides: a margin of 2 gives 2 * (2 + 1) = 6.
    const int itemMargins = 2 * (style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    // Room for the scroll bar is counted even while none shows, so captions stay whole once the
    // list grows past its height.
    return widest + itemMargins + 2 * list.frameWidth() +
           style.pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
}

// The captions of a default insert of each kind: what a new program shows.
QStringList DefaultInsertCaptions() {
    // Walks InsertKindNames instead of a fixed list, so a kind added there is measured by Arrange
    // without a change here.
    QStringList captions;
    for (int kind = 0; kind < InsertKindNames().size(); ++kind) {
        TInsert insert;
        insert.kind = kind;
        captions.append(InsertCaption(insert));
    }
    return captions;
}

// Geometry of the editor: the left edge of the preview's group decides both widths.
constexpr int kDisplayLeft = 8;
// A minimum, not the final width: Arrange widens the groups when a translated caption needs more.
constexpr int kDisplayWidth = 340;
constexpr int kPinEditorWidth = 300;
constexpr int kFormHeight = 478;

// The kinds whose text FormatInsert builds from the digits field; TEXT, BOOL, TIME and DATE ignore
// it.
bool UsesDigits(int kind) {
    return kind == kInsertInt || kind == kInsertFixed || kind == kInsertFloat || kind == kInsertExp ||
           kind == kInsertHex || kind == kInsertBin || kind == kInsertBar || kind == kInsertString;
}

// The kinds that go through FormatInt or FormatNumeric, where the sign option decides whether a
// minus is shown.
bool UsesSign(int kind) {
    return kind == kInsertInt || kind == kInsertFixed || kind == kInsertFloat || kind == kInsertExp;
}

}  // namespace

// ---------------------------------------------------------------- format dialog

TLCDFormatDLG::TLCDFormatDLG(QWidget* parent) : QDialog(parent) {
    setFixedSize(290, 230);
    const auto label = [this](const QString& text, int y) {
        auto* l = new QLabel(text, this);
        l->setGeometry(12, y, 120, 21);
        return l;
    };
    StellenLabel = label(tr3("Stellen:", "Digits", "Chiffres"), 12);
    // No range is set here because it depends on the kind and the line length; Load sets it.
    StellenEdit = new QSpinBox(this);
    StellenEdit->setGeometry(140, 12, 60, 21);
    NachkommaLabel = label(tr3("Nachkomma:", "Decimal places", "Positions décimales"), 38);
    NachkommaEdit = new QSpinBox(this);
    // The spin box holds values to this range, so an insert loaded with 0 decimals shows 1, and
    // Store then writes 1.
    NachkommaEdit->setRange(1, 8);
    NachkommaEdit->setGeometry(140, 38, 60, 21);
    HTextLabel = label(QStringLiteral("High:"), 64);
    HTextEdit = new QLineEdit(this);
    HTextEdit->setMaxLength(40);
    HTextEdit->setGeometry(140, 64, 138, 21);
    LTextLabel = label(QStringLiteral("Low:"), 90);
    LTextEdit = new QLineEdit(this);
    LTextEdit->setMaxLength(40);
    LTextEdit->setGeometry(140, 90, 138, 21);
    cbVorzeichen =
        new QCheckBox(tr3("&Vorzeichen anzeigen", "&Sign indication", "Indication de &signe"), this);
    cbVorzeichen->setGeometry(12, 118, 266, 20);
    cbNullen = new QCheckBox(
        tr3("Führende &Nullen unterdrücken", "No leading &zero", "Aucun &zéro principal"), this);
    cbNullen->setGeometry(12, 140, 266, 20);
    cbRechtsbuendig = new QCheckBox(tr3("&Rechtsbündig", "Flush &right", "Á &droite"), this);
    cbRechtsbuendig->setGeometry(12, 162, 266, 20);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setGeometry(110, 194, 80, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr3("&Abbrechen", "&Cancel", "&Annuler"), this);
    CancelBtn->setGeometry(198, 194, 80, 25);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Must run before ShowModal and Store. It fills the disabled fields too, because Store writes
// every field back whatever the kind is.
void TLCDFormatDLG::Load(const TInsert& insert, int lineLength) {
    setWindowTitle(InsertCaption(insert));
    const int kind = insert.kind;
    const bool wide = kind == kInsertBar || kind == kInsertString;
    // The range comes before the value, or setValue would be held to the range of before. With
    // lines of 20 characters a bar may be 1 to 20 wide, an INT 1 to 8; the inner max keeps the
    // range valid for a length of 0.
    StellenEdit->setRange(1, wide ? std::max(lineLength, 1) : 8);
    StellenEdit->setValue(insert.digits);
    NachkommaEdit->setValue(insert.decimals);
    cbVorzeichen->setChecked(insert.sign);
    // The box is the inverse of the field: it is ticked when leading zeros are left out, while
    // zeroFill means they are written. Store turns it round again.
    cbNullen->setChecked(!insert.zeroFill);
    cbRechtsbuendig->setChecked(insert.flushRight);
    LTextEdit->setText(insert.lowText);
    HTextEdit->setText(insert.highText);
    const bool texts = kind == kInsertBool || kind == kInsertBin;
    for (QWidget* w : {static_cast<QWidget*>(StellenLabel), static_cast<QWidget*>(StellenEdit)})
        w->setEnabled(UsesDigits(kind));
    NachkommaLabel->setEnabled(kind == kInsertFixed);
    NachkommaEdit->setEnabled(kind == kInsertFixed);
    for (QWidget* w : {static_cast<QWidget*>(HTextLabel), static_cast<QWidget*>(HTextEdit),
                       static_cast<QWidget*>(LTextLabel), static_cast<QWidget*>(LTextEdit)})
        w->setEnabled(texts);
    cbVorzeichen->setEnabled(UsesSign(kind));
    cbNullen->setEnabled(kind == kInsertInt || kind == kInsertFixed || kind == kInsertFloat);
    cbRechtsbuendig->setEnabled(UsesSign(kind) || kind == kInsertBar);
}

// Relies on Load having filled the fields from the same insert. Kind, position, text and input are
// not edited here and stay as they were.
void TLCDFormatDLG::Store(TInsert& insert) const {
    insert.digits = StellenEdit->value();
    insert.decimals = NachkommaEdit->value();
    insert.sign = cbVorzeichen->isChecked();
    insert.zeroFill = !cbNullen->isChecked();
    insert.flushRight = cbRechtsbuendig->isChecked();
    insert.lowText = LTextEdit->text();
    insert.highText = HTextEdit->text();
}

int TLCDFormatDLG::ShowModal() {
    // The runner's return value is passed on unchanged, so it has to return mrOk for EditFormat to
    // store anything.
    if (FormatRunner()) return FormatRunner()(*this);
    return exec() == QDialog::Accepted ? mrOk : mrCancel;
}

void TLCDFormatDLG::SetModalRunner(std::function<int(TLCDFormatDLG&)> runner) {
    // Holds for every format dialog opened from now on, until another runner or an empty one is
    // set.
    FormatRunner() = std::move(runner);
}

// ---------------------------------------------------------------- screen editor

TLCDDlg::TLCDDlg(QWidget* parent) : QDialog(parent), Screens(TLCD::kScreenCount) {
    setWindowTitle(QStringLiteral("Dialog"));
    // A new TLCDScreen starts with one default insert; clearing them lets the editor begin with
    // empty screens.
    for (TLCDScreen& screen : Screens) ClearInserts(screen);

    gbDisplay = new QGroupBox(tr3("Display", "Display", "Affichage"), this);
    gbDisplay->setGeometry(kDisplayLeft, 8, kDisplayWidth, 86);
    // PaintPreview reads controls that are created further down. That works because painting
    // happens only once the dialog is shown, after this constructor has finished.
    Preview = new PaintBox(gbDisplay, [this](QPainter& p) { PaintPreview(p); });

    FeldTitel = new QGroupBox(tr3("Anschluß", "Port address [HEX]", "Adresse port [HEX]"), this);
    FeldTitel->setGeometry(kDisplayLeft, 100, 165, 124);
    LPT1Btn = new QRadioButton(QStringLiteral("LPT1 ($378)"), FeldTitel);
    LPT1Btn->setGeometry(8, 20, 150, 20);
    LPT2Btn = new QRadioButton(QStringLiteral("LPT2 ($278)"), FeldTitel);
    LPT2Btn->setGeometry(8, 42, 150, 20);
    AndereBtn = new QRadioButton(tr3("Selbstdefiniert:", "User defined:", "Definition:"), FeldTitel);
    AndereBtn->setGeometry(8, 64, 105, 20);
    PortEdit = new QLineEdit(FeldTitel);
    PortEdit->setMaxLength(4);
    PortEdit->setGeometry(113, 64, 44, 20);
    NoneBtn = new QRadioButton(tr3("KEIN", "None", "Aucun"), FeldTitel);
    NoneBtn->setGeometry(8, 86, 150, 20);
    // Bound to clicked, not toggled, so the setChecked call in ChoosePort does not call ChoosePort
    // again.
    for (QRadioButton* b : {LPT1Btn, LPT2Btn, AndereBtn, NoneBtn})
        connect(b, &QRadioButton::clicked, this, [this, b] { ChoosePort(b); });

    LCD = new QGroupBox(QStringLiteral("LCD"), this);
    LCD->setGeometry(181, 100, 167, 52);
    TypeCombo = new QComboBox(LCD);
    TypeCombo->addItems(LCDTypeNames());
    TypeCombo->setGeometry(8, 20, 151, 24);

    gb_Screen = new QGroupBox(tr3("Schirmauswahl", "Schirmauswahl", "Écran choisi"), this);
    gb_Screen->setGeometry(181, 156, 167, 52);
    cbScreen = new QComboBox(gb_Screen);
    const QString screenWord = tr3("Schirm ", "Screen ", "Écran ");
    // The position in this list is the index into Screens, so the order must stay. Number 10 reads
    // "Screen 10 ($0A)" in English.
    for (int n = 0; n < TLCD::kScreenCount; ++n)
        cbScreen->addItem(screenWord + QString::number(n) + QStringLiteral(" ($") +
                          QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper() + u')');
    cbScreen->setGeometry(8, 20, 151, 24);

    cb_clearOnStop = new QCheckBox(
        tr3("Anzeige bei Stop löschen", "Clear display on stop", "Affichage clair sur l´arrêt"), this);
    cb_clearOnStop->setGeometry(kDisplayLeft, 228, 340, 20);
    cb_RuntimeEdit = new QCheckBox(Translate(QStringLiteral("Zur Laufzeit einstellbar")), this);
    cb_RuntimeEdit->setGeometry(kDisplayLeft, 250, 340, 20);
    cb_RuntimeEdit->hide();

    gbProgramm = new QGroupBox(tr3("Programm", "Program", "Programme"), this);
    gbProgramm->setGeometry(kDisplayLeft, 272, kDisplayWidth, 160);
    lbInsertType = new QListWidget(gbProgramm);
    lbInsertType->setFont(CourierNew());
    lbInsertType->addItems(InsertKindNames());
    lbInsertType->setGeometry(8, 18, 80, 134);
    AddBtn = new QPushButton(QStringLiteral(">"), gbProgramm);
    AddBtn->setGeometry(92, 50, 24, 24);
    DelBtn = new QPushButton(QStringLiteral("<"), gbProgramm);
    DelBtn->setGeometry(92, 80, 24, 24);
    lbProgramm = new QListWidget(gbProgramm);
    lbProgramm->setFont(CourierNew());
    lbProgramm->setGeometry(120, 18, 110, 134);
    ZeileLabel = new QLabel(tr3("Zeile:", "Row", "Ligne"), gbProgramm);
    ZeileLabel->setGeometry(236, 18, 50, 20);
    seZeile = new QSpinBox(gbProgramm);
    // Rows and columns count from 1, as RenderInserts expects. The ranges do not follow the
    // display type, so an insert may be placed beyond the end of a shorter line.
    seZeile->setRange(1, 4);
    seZeile->setGeometry(286, 18, 46, 20);
    SpalteLabel = new QLabel(tr3("Spalte:", "Column", "Colonne"), gbProgramm);
    SpalteLabel->setGeometry(236, 42, 50, 20);
    seSpalte = new QSpinBox(gbProgramm);
    seSpalte->setRange(1, 40);
    seSpalte->setGeometry(286, 42, 46, 20);
    ParamLabel = new QLabel(tr3("Parameter", "Parameter", "Paramètre"), gbProgramm);
    ParamLabel->setGeometry(236, 70, 96, 20);
    TextEdit = new QLineEdit(gbProgramm);
    TextEdit->setMaxLength(40);
    TextEdit->setGeometry(236, 92, 96, 22);
    // Takes the same place as TextEdit; ShowInsert makes exactly one of the two visible, depending
    // on the kind.
    cbKanal = new QComboBox(gbProgramm);
    const QString input = tr3("Eingang ", "Input ", "Entrée ");
    // The position in the list is the input number itself, which InsertChanged stores directly.
    for (int k = 0; k < 8; ++k) cbKanal->addItem(input + QString::number(k));
    cbKanal->setGeometry(236, 92, 96, 22);
    FormatBtn = new QPushButton(QStringLiteral("Format..."), gbProgramm);
    FormatBtn->setGeometry(236, 124, 96, 24);

    OptionsBtn =
        new QPushButton(tr3("erweitert >>>", "&Pin information >>>", "&Information broche >>>"), this);
    OptionsBtn->setGeometry(kDisplayLeft, 442, 150, 25);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setGeometry(180, 442, 80, 25);
    OKBtn->setDefault(true);
    Button2 = new QPushButton(tr3("&Abbrechen", "&Cancel", "&Annuler"), this);
    Button2->setGeometry(268, 442, 80, 25);

    Panel1 = new QWidget(this);
    // Right of the preview's group, where the widened form shows it.
    Panel1->setGeometry(3 * kDisplayLeft + kDisplayWidth, 8, kPinEditorWidth, kFormHeight - 16);
    PinEditor = new TPinEdit(Panel1);
    PinEditor->setGeometry(0, 0, kPinEditorWidth, kFormHeight - 16);

    // Connected only after all controls exist and are filled. Adding the first item to a combo box
    // changes its current index, and a Refresh at that point would use pointers not yet set.
    connect(TypeCombo, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(cbScreen, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    // Choosing another entry needs a full Refresh: the preview shows the chosen insert in bold and
    // the fields have to take its values.
    connect(lbProgramm, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) Refresh();
    });
    connect(lbInsertType, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) Refresh();
    });
    // The first click of the double-click has already made the item current, so AddInsert finds
    // the kind through the current row.
    connect(lbInsertType, &QListWidget::itemDoubleClicked, this, [this] { AddInsert(); });
    connect(lbProgramm, &QListWidget::itemDoubleClicked, this, [this] { EditFormat(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddInsert(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DeleteInsert(); });
    connect(FormatBtn, &QPushButton::clicked, this, [this] { EditFormat(); });
    connect(OptionsBtn, &QPushButton::clicked, this, [this] { ToggleOptions(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { Accept(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // All four fields report to one method, which writes the whole group back instead of tracking
    // which field changed.
    connect(seZeile, &QSpinBox::valueChanged, this, [this] { InsertChanged(); });
    connect(seSpalte, &QSpinBox::valueChanged, this, [this] { InsertChanged(); });
    connect(TextEdit, &QLineEdit::textChanged, this, [this] { InsertChanged(); });
    connect(cbKanal, &QComboBox::currentIndexChanged, this, [this] { InsertChanged(); });

    // Needs every caption in place, and has to come before the resize, since NarrowWidth reads the
    // group width that it sets.
    Arrange();
    resize(NarrowWidth(), kFormHeight);
}

// Works from the inside out: captions give the size of the upper groups, then the lists and fields
// give that of the program group. The larger result becomes the common width of the display group,
// program group and check boxes, and places the buttons and the pin panel.
void TLCDDlg::Arrange() {
    // The port group: the address field beside its button, whatever that reads in the language.
    const int radioWidth = std::max({LPT1Btn->sizeHint().width(), LPT2Btn->sizeHint().width(),
                                     AndereBtn->sizeHint().width(), NoneBtn->sizeHint().width()});
    AndereBtn->resize(AndereBtn->sizeHint().width(), AndereBtn->height());
    PortEdit->move(AndereBtn->x() + AndereBtn->width() + 4, PortEdit->y());
    for (QRadioButton* b : {LPT1Btn, LPT2Btn, NoneBtn}) b->resize(radioWidth, b->height());
    // With an AndereBtn 105 pixels wide the address field starts at 8 + 105 + 4 = 117, so the
    // group needs 117 + 44 + 8 = 169 pixels, more than the minimum of 165.
    const int portWidth = std::max({165, PortEdit->x() + PortEdit->width() + 8, 8 + radioWidth + 8,
                                    FeldTitel->fontMetrics().horizontalAdvance(FeldTitel->title()) + 24});
    FeldTitel->resize(portWidth, FeldTitel->height());
    const int right = FeldTitel->x() + portWidth + 8;
    LCD->move(right, LCD->y());
    gb_Screen->move(right, gb_Screen->y());
    // Measured from kDisplayLeft to the right edge of the LCD group. A port group of 169 puts that
    // group at 8 + 169 + 8 = 185, and 185 + 167 - 8 = 344 exceeds the minimum of 340.
    int width = std::max(kDisplayWidth, right + LCD->width() - kDisplayLeft);

    // The program: a new insert of every kind, and a text insert of up to 16 characters, show
    // their captions whole; a longer text scrolls sideways.
    lbProgramm->resize(
        std::max(110,
                 ListWidthFor(*lbProgramm, DefaultInsertCaptions()
                                               << QStringLiteral("TEXT(\"%1\")").arg(QString(16, u'W')))),
        lbProgramm->height());
    lbProgramm->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lbInsertType->resize(std::max(80, ListWidthFor(*lbInsertType, InsertKindNames())),
                         lbInsertType->height());
    // From here on each control is placed by the final width of its left neighbour, so both lists
    // must have their sizes first.
    AddBtn->move(lbInsertType->x() + lbInsertType->width() + 4, AddBtn->y());
    DelBtn->move(AddBtn->x(), DelBtn->y());
    lbProgramm->move(AddBtn->x() + AddBtn->width() + 4, lbProgramm->y());
    const int column = lbProgramm->x() + lbProgramm->width() + 6;
    const int labels = std::max({50, ZeileLabel->sizeHint().width(), SpalteLabel->sizeHint().width()});
    // Wide enough for the longest label followed by a 46-pixel spin box; the spin boxes are then
    // set against the right edge of this column.
    const int fields = std::max({96, labels + 46, ParamLabel->sizeHint().width(), cbKanal->sizeHint().width(),
                                 FormatBtn->sizeHint().width()});
    for (QLabel* l : {ZeileLabel, SpalteLabel}) l->setGeometry(column, l->y(), labels, l->height());
    for (QSpinBox* b : {seZeile, seSpalte}) b->setGeometry(column + fields - 46, b->y(), 46, b->height());
    for (QWidget* w : std::initializer_list<QWidget*>{ParamLabel, TextEdit, cbKanal, FormatBtn})
        w->setGeometry(column, w->y(), fields, w->height());
    width = std::max(width, column + fields + 8);

    // The width is final only here. NarrowWidth and WideWidth read it back from gbDisplay, so this
    // group has to be resized too.
    gbDisplay->resize(width, gbDisplay->height());
    gbProgramm->resize(width, gbProgramm->height());
    for (QCheckBox* c : {cb_clearOnStop, cb_RuntimeEdit}) c->resize(width, c->height());
    OptionsBtn->resize(std::max(150, OptionsBtn->sizeHint().width()), OptionsBtn->height());
    // Placed from the right: at width 340 and 80-pixel buttons, Cancel starts at 8 + 340 - 80 =
    // 268 and OK at 268 - 8 - 80 = 180.
    Button2->move(kDisplayLeft + width - Button2->width(), Button2->y());
    OKBtn->move(Button2->x() - 8 - OKBtn->width(), OKBtn->y());
    Panel1->move(3 * kDisplayLeft + width, Panel1->y());
}

TLCDDlg::~TLCDDlg() = default;

// Two and a half left margins plus the group: 20 + 340 = 360. The pin panel starts at 3 * 8 + 340
// = 364, so it lies just outside the narrow form.
int TLCDDlg::NarrowWidth() const {
    return int(std::nearbyint(2.5 * gbDisplay->x())) + gbDisplay->width();
}

// Adds the panel and leaves one margin at its right: 32 + 340 + 300 = 672, while the panel ends at
// 364 + 300 = 664.
int TLCDDlg::WideWidth() const {
    return 4 * gbDisplay->x() + gbDisplay->width() + Panel1->width();
}

// The panel itself is not hidden or shown; only the width of the form decides whether it can be
// seen.
void TLCDDlg::ToggleOptions() {
    optionsShown_ = !optionsShown_;
    resize(optionsShown_ ? WideWidth() : NarrowWidth(), height());
}

// Falls back to screen 0 when nothing is chosen, so Screens must not be empty. The reference
// points into the vector and is lost if Screens is resized.
TLCDScreen& TLCDDlg::Screen() {
    const int n = cbScreen->currentIndex();
    return Screens[size_t(n >= 0 && n < int(Screens.size()) ? n : 0)];
}

// The row is checked against the vector because the list may still show another screen's entries
// until Refresh has run. The pointer goes stale when inserts are added or removed.
TInsert* TLCDDlg::SelectedInsert() {
    const int row = lbProgramm->currentRow();
    TLCDScreen& screen = Screen();
    return row >= 0 && size_t(row) < screen.inserts.size() ? &screen.inserts[size_t(row)] : nullptr;
}

int TLCDDlg::LineLength() const {
    return LCDLineLength(TypeCombo->currentIndex());
}

int TLCDDlg::LineCount() const {
    return LCDLineCount(TypeCombo->currentIndex());
}

// The three fixed choices overwrite the address text, with "0" standing for no port. The
// user-defined choice keeps the text and only unlocks the field.
void TLCDDlg::ChoosePort(QRadioButton* button) {
    if (button == LPT1Btn) PortEdit->setText(QStringLiteral("378"));
    if (button == LPT2Btn) PortEdit->setText(QStringLiteral("278"));
    if (button == NoneBtn) PortEdit->setText(QStringLiteral("0"));
    // A click has done this already; a direct call from code has not.
    button->setChecked(true);
    PortEdit->setEnabled(button == AndereBtn);
}

// Runs after each edit and each change of type, screen or row. The list is brought in line with
// the vector before ShowInsert, which looks up the insert by the list's current row.
void TLCDDlg::Refresh() {
    AddBtn->setEnabled(lbInsertType->currentRow() >= 0);
    // For 16 characters on 2 lines this gives 16 * 8 + 8 = 136 by 2 * 16 + 4 = 36 pixels.
    Preview->resize(LineLength() * kLcdCharWidth + 8, LineCount() * kLcdCharHeight + 4);
    // Centred, with 8 pixels kept at the top for the group's title: a preview 36 high in a group
    // 86 high lands at 8 + (78 - 36) / 2 = 29.
    Preview->move((gbDisplay->width() - Preview->width()) / 2,
                  8 + (gbDisplay->height() - 8 - Preview->height()) / 2);
    Preview->update();
    TLCDScreen& screen = Screen();
    // Brings screen.lines up to date for other users of the screen; PaintPreview draws from the
    // inserts, not from these lines.
    RenderInserts(screen);
    filling_ = true;
    // Read before the list is rebuilt, since clear() drops the current row.
    const int selected = lbProgramm->currentRow();
    {
        const QSignalBlocker blocker(lbProgramm);
        // A list that shows these entries already keeps its items: the second click of a
        // double-click whose first click chose another entry must land on the same item.
        QStringList captions;
        for (const TInsert& ins : screen.inserts) captions.append(InsertCaption(ins));
        bool shown = lbProgramm->count() == captions.size();
        for (int i = 0; shown && i < lbProgramm->count(); ++i) shown = lbProgramm->item(i)->text() == captions[i];
        if (!shown) {
            lbProgramm->clear();
            lbProgramm->addItems(captions);
        }
        // Keeps the row if it still exists, else takes the first. Going from row 4 to a screen
        // with two inserts therefore chooses row 0; an empty list has no choice.
        if (selected >= 0 && selected < lbProgramm->count())
            lbProgramm->setCurrentRow(selected);
        else if (lbProgramm->count() > 0)
            lbProgramm->setCurrentRow(0);
    }
    filling_ = false;
    ShowInsert();
}

// Without a chosen insert the fields keep their old contents, but InsertChanged ignores edits to
// them and the format button is locked.
void TLCDDlg::ShowInsert() {
    const TInsert* ins = SelectedInsert();
    filling_ = true;
    if (ins) {
        // Set one by one, the fields would otherwise each report a change, and InsertChanged would
        // write a mix of old and new values into the insert.
        const QSignalBlocker b1(TextEdit), b2(seZeile), b3(seSpalte), b4(cbKanal);
        TextEdit->setText(ins->text);
        seZeile->setValue(ins->line);
        seSpalte->setValue(ins->column);
        // An input outside 0 to 7 shows as no choice; InsertChanged then leaves the stored number
        // alone.
        cbKanal->setCurrentIndex(ins->input >= 0 && ins->input < 8 ? ins->input : -1);
    }
    const bool usesInput = ins && InsertUsesInput(ins->kind);
    cbKanal->setVisible(usesInput);
    TextEdit->setVisible(!usesInput);
    FormatBtn->setEnabled(usesInput);
    filling_ = false;
}

// Writes all the fields, changed or not, which is right only because ShowInsert loaded them from
// this same insert.
void TLCDDlg::InsertChanged() {
    if (filling_) return;
    TInsert* ins = SelectedInsert();
    if (!ins) return;
    ins->line = seZeile->value();
    ins->column = seSpalte->value();
    ins->text = TextEdit->text();
    if (cbKanal->currentIndex() >= 0) ins->input = cbKanal->currentIndex();
    Refresh();
}

void TLCDDlg::AddInsert() {
    // The list was filled from InsertKindNames in order, so its row is the kind number.
    const int kind = lbInsertType->currentRow();
    if (kind < 0) return;
    TInsert ins;
    ins.kind = kind;
    TLCDScreen& screen = Screen();
    screen.inserts.push_back(ins);
    {
        // The new entry is put into the list by hand so that its row can be chosen before Refresh,
        // which would otherwise keep the old choice. The blocker holds back the Refresh that the
        // change of row would start.
        const QSignalBlocker blocker(lbProgramm);
        lbProgramm->addItem(InsertCaption(ins));
        lbProgramm->setCurrentRow(int(screen.inserts.size()) - 1);
    }
    Refresh();
}

void TLCDDlg::DeleteInsert() {
    const int row = lbProgramm->currentRow();
    TLCDScreen& screen = Screen();
    if (row < 0 || size_t(row) >= screen.inserts.size()) return;
    {
        const QSignalBlocker blocker(lbProgramm);
        // Deleting row 2 chooses row 1. Deleting row 0 gives -1, which Refresh turns into the new
        // first entry, if there is one.
        lbProgramm->setCurrentRow(row - 1);
    }
    screen.inserts.erase(screen.inserts.begin() + row);
    Refresh();
}

// The dialog works on its own controls, so Cancel leaves the insert untouched. No insert may be
// added or removed while it runs, because ins points into the vector.
void TLCDDlg::EditFormat() {
    TInsert* ins = SelectedInsert();
    if (!ins) return;
    TLCDFormatDLG dialog(this);
    dialog.Load(*ins, LineLength());
    if (dialog.ShowModal() != mrOk) return;
    dialog.Store(*ins);
    Refresh();
}

// Draws each insert by itself instead of the rendered lines, so that the chosen one can stand out
// in bold.
void TLCDDlg::PaintPreview(QPainter& painter) {
    painter.fillRect(Preview->rect(), QColor::fromRgb(kLcdPreviewColour));
    QFont font = CourierNew(13);
    TLCDScreen& screen = Screen();
    const int length = LineLength();
    const int selected = lbProgramm->currentRow();
    painter.setPen(Qt::black);
    for (size_t k = 0; k < screen.inserts.size(); ++k) {
        TInsert& ins = screen.inserts[k];
        const QString text = FormatInsert(ins);
        // A damaged insert outside the four lines or left of the first column draws nothing
        // there.
        if (ins.line < 1 || ins.line > TLCDScreen::kLineCount) continue;
        font.setBold(int(k) == selected);
        painter.setFont(font);
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Added in 64 bits because a column read from a record can be near the int limit. With
            // column 38 and lines of 40, "HELLO" shows "HEL": position 41 ends the loop.
            const int64_t position = int64_t(ins.column) + i;
            if (position > length) break;
            if (position < 1) continue;
            const QRect cell(int(position - 1) * kLcdCharWidth, (ins.line - 1) * kLcdCharHeight,
                             kLcdCharWidth, kLcdCharHeight);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop, QString(text[i]));
        }
    }
}

// Pin descriptions are handed over only on OK, and before the dialog closes. With no port chosen
// in the pin editor the row is -1 and nothing is stored.
void TLCDDlg::Accept() {
    const int port = PinEditor->PortList->currentRow();
    const auto& ports = PinEditor->Portliste();
    if (port >= 0 && size_t(port) < ports.size()) PinEditor->storeDescriptions(ports[size_t(port)]);
    accept();
}

// Screens and the display type should be set before the call, since the Refresh here shows them.
int TLCDDlg::ShowModal() {
    // As the form shows: the first kind chosen, the first insert of the chosen screen, the
    // pin editor hidden.
    {
        const QSignalBlocker blocker(lbInsertType);
        lbInsertType->setCurrentRow(0);
    }
    lbProgramm->setCurrentRow(-1);
    optionsShown_ = false;
    // Also brings a reused dialog back to the narrow form when it was last closed with the pin
    // panel in view.
    resize(NarrowWidth(), kFormHeight);
    Refresh();
    if (EditorRunner()) return EditorRunner()(*this);
    return exec() == QDialog::Accepted ? mrOk : mrCancel;
}

void TLCDDlg::SetModalRunner(std::function<int(TLCDDlg&)> runner) {
    EditorRunner() = std::move(runner);
}

bool TLCDDlg::event(QEvent* e) {
    // Sent when the user presses the title bar's question mark. The mode is left at once, so no
    // help cursor waits for a second click, and the topic opens directly; a HelpContext of 0 opens
    // none.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        if (HelpContext) ShowHelpTopic(HelpContext);
        return true;
    }
    return QDialog::event(e);
}
