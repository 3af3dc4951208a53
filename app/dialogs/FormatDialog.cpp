/*
 * Keeps one TFormatDlgState in step with the dialog's widgets. The constructor builds and connects
 * the controls and loads the default state; Load replaces that state and shows it. A user change
 * runs a handler that stores the widget values in state_ and then calls Update, which derives the
 * enabled controls and the example texts from state_ alone. While Load fills the widgets, loading_
 * keeps their signals from writing back into the state being shown.
 */
#include "app/dialogs/FormatDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "core/services/Help.h"
#include "core/services/Language.h"

namespace {
constexpr int kHelpContext = 18030;

// The range is set before the value because a spin box clamps to its current range, 0 to 99 at
// first: a start value of 120 set too early would become 99.
QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int value) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}
}  // namespace

TFormatDlg::TFormatDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormatDlg"));
    setWindowTitle(QStringLiteral("Format"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);

    auto* kinds = new QGroupBox(this);
    auto* grid = new QGridLayout(kinds);
    auto radio = [&](const char* name, const QString& text) {
        auto* b = new QRadioButton(text, kinds);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    FixedBtn = radio("FixedBtn", tr3("Komma &fest:", "&Fixed:", "&Fixe:"));
    FloatBtn = radio("FloatBtn", tr3("&Fliesskomma:", "F&loat:", "F&lottante:"));
    HexBtn = radio("HexBtn", QStringLiteral("&Hex:"));
    BinBtn = radio("BinBtn", QStringLiteral("&Bin:"));
    ExpBtn = radio("ExpBtn", QStringLiteral("&Exp:"));
    UnformBtn =
        radio("UnformBtn", tr3("&Unformatiert/$String", "&Unformated/$String", "&Unformated/$String"));
    VK = Spin(kinds, "VK", TFormatDlgState::kVKMin, TFormatDlgState::kVKMax, 4);
    NK = Spin(kinds, "NK", TFormatDlgState::kNKMin, TFormatDlgState::kNKMax, 2);
    fStellen = Spin(kinds, "fStellen", TFormatDlgState::kStellenMin, TFormatDlgState::kStellenMax, 4);
    Zero = new QCheckBox(
        tr3("führende &Nullen unterdrücken", "Suppress leading zero", "Suppression zéro d´entête"), kinds);
    Zero->setObjectName(QStringLiteral("Zero"));
    cbPlus = new QCheckBox(
        tr3("&Pluszeichen anzeigen", "Add ´+´ to positive values", "Ajouter ´+´ aux valeurs positives"),
        this);
    cbPlus->setObjectName(QStringLiteral("cbPlus"));

    grid->addWidget(FixedBtn, 0, 0);
    grid->addWidget(VK, 0, 1);
    grid->addWidget(new QLabel(tr3("Vorkomma", "Digits", "Digits"), kinds), 0, 2);
    grid->addWidget(NK, 0, 3);
    grid->addWidget(new QLabel(tr3("Nachkomma", "Digits", "Digits"), kinds), 0, 4);
    grid->addWidget(Zero, 1, 1, 1, 4);
    grid->addWidget(FloatBtn, 2, 0);
    grid->addWidget(HexBtn, 3, 0);
    grid->addWidget(BinBtn, 4, 0);
    grid->addWidget(ExpBtn, 5, 0);
    grid->addWidget(fStellen, 2, 1, 4, 1, Qt::AlignVCenter);
    grid->addWidget(new QLabel(tr3("Stellen", "Digits", "Digits"), kinds), 2, 2, 4, 1, Qt::AlignVCenter);
    grid->addWidget(UnformBtn, 6, 0, 1, 5);

    auto* frame = new QGroupBox(tr3("Datenrahmen", "Data frame", "Trame"), this);
    auto* frameGrid = new QGridLayout(frame);
    PrefixEdit = new QLineEdit(frame);
    PrefixEdit->setObjectName(QStringLiteral("PrefixEdit"));
    SuffixEdit = new QLineEdit(frame);
    SuffixEdit->setObjectName(QStringLiteral("SuffixEdit"));
    frameGrid->addWidget(new QLabel(tr3("Präfix", "Präfix", "Préfixe"), frame), 0, 0);
    frameGrid->addWidget(PrefixEdit, 0, 1);
    frameGrid->addWidget(new QLabel(tr3("Suffix", "Suffix", "Suffixe"), frame), 1, 0);
    frameGrid->addWidget(SuffixEdit, 1, 1);

    auto* examples = new QGroupBox(tr3("Formatbeispiele", "Format examples", "Exemples de format"), this);
    auto* exampleLayout = new QVBoxLayout(examples);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    von = new QLabel(examples);
    von->setObjectName(QStringLiteral("von"));
    bis = new QLabel(examples);
    bis->setObjectName(QStringLiteral("bis"));
    for (QLabel* l : {von, bis}) {
        l->setFont(mono);
        // Plain text shows characters such as < literally; under the label's default detection, a
        // text that looks like HTML would be rendered as markup.
        l->setTextFormat(Qt::PlainText);
        exampleLayout->addWidget(l);
    }

    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(tr3("&Abbrechen", "&Cancel", "&Abbrechen"), QDialogButtonBox::RejectRole);
    OKBtn->setDefault(true);
    // Either button just ends the dialog. The edits are already in state_, so State gives them
    // after Cancel too, and a caller has to look at the dialog's result before using them.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kinds);
    layout->addWidget(cbPlus);
    layout->addWidget(frame);
    layout->addWidget(examples);
    layout->addWidget(buttons);

    const std::pair<QRadioButton*, uint8_t> kindButtons[] = {
        {FixedBtn, fmt::kFixed}, {FloatBtn, fmt::kFloating},  {HexBtn, fmt::kHexadecimal},
        {BinBtn, fmt::kBinary},  {ExpBtn, fmt::kExponential}, {UnformBtn, fmt::kUnformatted}};
    for (auto [button, kind] : kindButtons) {
        // A switch toggles two buttons, the old one off and the new one on; testing on lets only
        // the new one choose its kind. The init capture copies kind, since C++17 lambdas cannot
        // capture a structured binding directly.
        connect(button, &QRadioButton::toggled, this, [this, kind = kind](bool on) {
            if (on && !loading_) KindChosen(kind);
        });
    }
    auto zeroFromCheck = [this] {
        if (loading_) return;
        state_.SetSuppressZeros(Zero->isChecked());
        state_.Plus = cbPlus->isChecked();
        Update();
    };
    connect(Zero, &QCheckBox::toggled, this, zeroFromCheck);
    connect(cbPlus, &QCheckBox::toggled, this, zeroFromCheck);
    auto spins = [this] {
        if (loading_) return;
        state_.VK = VK->value();
        state_.NK = NK->value();
        state_.fStellen = fStellen->value();
        Update();
    };
    for (QSpinBox* s : {VK, NK, fStellen}) connect(s, &QSpinBox::valueChanged, this, spins);
    auto texts = [this] {
        if (loading_) return;
        state_.Prefix = PrefixEdit->text();
        state_.Suffix = SuffixEdit->text();
        Update();
    };
    connect(PrefixEdit, &QLineEdit::textChanged, this, texts);
    connect(SuffixEdit, &QLineEdit::textChanged, this, texts);

    // Shows the default-constructed state, which replaces the start values given to the spin boxes
    // above, and sets the enabled controls and examples before a caller loads its own state.
    Load(state_);
}

void TFormatDlg::Load(const TFormatDlgState& state) {
    // The setters below emit their signals at once. Without the flag, a new VK value would run the
    // spin box handler, which would copy the old NK and fStellen values over the ones just loaded.
    loading_ = true;
    state_ = state;
    // Radio buttons are exclusive: of several set kind bits the last one checked stays.
    for (QRadioButton* b : {FixedBtn, FloatBtn, HexBtn, BinBtn, ExpBtn, UnformBtn}) {
        // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted
        // for the moment. Otherwise the earlier choice would stay visible when no kind matches
        // below.
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    const uint8_t checked = state_.CheckedKind();
    if (checked == fmt::kFixed) FixedBtn->setChecked(true);
    if (checked == fmt::kFloating) FloatBtn->setChecked(true);
    if (checked == fmt::kHexadecimal) HexBtn->setChecked(true);
    if (checked == fmt::kBinary) BinBtn->setChecked(true);
    if (checked == fmt::kExponential) ExpBtn->setChecked(true);
    if (checked == fmt::kUnformatted) UnformBtn->setChecked(true);
    VK->setValue(state_.VK);
    NK->setValue(state_.NK);
    fStellen->setValue(state_.fStellen);
    // Spin boxes clamp what they are given. Reading the values back keeps state_ equal to the
    // display: a VK above kVKMax becomes kVKMax in both.
    state_.VK = VK->value();
    state_.NK = NK->value();
    state_.fStellen = fStellen->value();
    Zero->setChecked(state_.SuppressZeros());
    cbPlus->setChecked(state_.Plus);
    PrefixEdit->setText(state_.Prefix);
    SuffixEdit->setText(state_.Suffix);
    loading_ = false;
    Update();
}

void TFormatDlg::KindChosen(uint8_t kind) {
    state_.ChooseKind(kind);
    Update();
}

// Reads state_ and not the input widgets, so a handler has to store its change first. Enabling a
// control or setting a label emits none of the connected signals, so this cannot start another
// round.
void TFormatDlg::Update() {
    VK->setEnabled(state_.FixedControlsEnabled());
    NK->setEnabled(state_.FixedControlsEnabled());
    Zero->setEnabled(state_.FixedControlsEnabled());
    fStellen->setEnabled(state_.StellenEnabled());
    cbPlus->setEnabled(state_.PlusEnabled());
    von->setText(state_.ExampleFrom());
    bis->setText(state_.ExampleTo());
}

bool TFormatDlg::event(QEvent* e) {
    if (e->type() == QEvent::EnterWhatsThisMode) {
        // The title bar's help button starts this mode. It is left at once, or the next click
        // would be taken as a question about a widget; the help topic opens instead.
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpTopic(kHelpContext);
        return true;
    }
    return QDialog::event(e);
}
