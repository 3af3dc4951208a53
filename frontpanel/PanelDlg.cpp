/*
 * Edits the border, bevels, transparency and colours of a front-panel element, with a live
 * preview. The controls hold the only copy of the state: Load writes them, Values reads them back,
 * and both preview widgets call Values when they paint. A change of a control ends in Refresh,
 * which enables or disables the groups, fits the preview shape inside the frame and repaints.
 * Nothing here writes to an element, so a caller has to load the values before ShowModal and take
 * them over from Values itself.
 */
#include "frontpanel/PanelDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/props/ColourDialog.h"
#include "core/services/props/PageHost.h"
#include "frontpanel/PanelGlobals.h"

namespace {
constexpr int kHelpContext = 5200;

// Kept in a function static so that it exists at the first call, whichever code makes it; all
// instances share it, and empty means a real modal loop.
std::function<int(TPanelDlg&)>& ModalRunner() {
    static std::function<int(TPanelDlg&)> runner;
    return runner;
}

// The preview: a panel with the chosen bevels, widths and frame colour around the background.
class PreviewPanel : public QWidget {
public:
    PreviewPanel(QWidget* parent, const TPanelDlg& dlg) : QWidget(parent), dlg_(dlg) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // Reading the controls at paint time means a plain update() shows the current choice;
        // there is no copy to keep in step.
        const PanelDlgValues v = dlg_.Values();
        QPainter p(this);
        PaintPanelFrame(p, rect(), v.BevelOuter, v.BevelInner, v.BevelWidth, v.BorderWidth, v.FrameColour);
    }

private:
    const TPanelDlg& dlg_;
};

// The shape inside the preview, in the background colour.
class PreviewShape : public QWidget {
public:
    PreviewShape(QWidget* parent, const TPanelDlg& dlg) : QWidget(parent), dlg_(dlg) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ToQColor(dlg_.Values().BackgroundColour));
    }

private:
    const TPanelDlg& dlg_;
};

// Load sets and Values reads the row index as a TBevelCut, so the rows must keep the order of that
// enum.
void FillBevelChoices(QComboBox* box) {
    box->addItem(tr3("Kein", "None", "Aucun"));
    box->addItem(tr3("Vertiefung", "Lowered", "Enfoncé"));
    box->addItem(tr3("Erhöhung", "Raised", "Surélevé"));
}
}  // namespace

TColorShape::TColorShape(QWidget* parent) : QWidget(parent) {
    setFixedSize(41, 21);
    setCursor(Qt::PointingHandCursor);
}

void TColorShape::SetColour(TColor colour) {
    colour_ = colour;
    update();
}

void TColorShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(colour_));
    p.setPen(Qt::black);
    // A one-pixel outline covers one pixel more than the rectangle's size, so 41 × 21 is shrunk to
    // 40 × 20 to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorShape::mousePressEvent(QMouseEvent*) {
    if (OnClick) OnClick();
}

TPanelDlg::TPanelDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TPanelDlg"));
    setWindowTitle(tr3("Rahmen & Hintergrund", "Frame & Background", "Cadre & Fond"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);

    frameGroup_ = new QGroupBox(tr3("Rand", "Frame", "Bordure"), this);
    auto* frameForm = new QFormLayout(frameGroup_);
    se_Border = new QSpinBox(frameGroup_);
    se_Border->setRange(0, TFP_Element::kMaxFrameWidth);
    cb_Outer = new QComboBox(frameGroup_);
    FillBevelChoices(cb_Outer);
    cb_Inner = new QComboBox(frameGroup_);
    FillBevelChoices(cb_Inner);
    se_Bevel = new QSpinBox(frameGroup_);
    se_Bevel->setRange(0, TFP_Element::kMaxFrameWidth);
    frameForm->addRow(tr3("Randbreite:", "Frame width:", "Largeur bordure:"), se_Border);
    frameForm->addRow(tr3("Äusserer Rand:", "Outer frame:", "Bordure externe:"), cb_Outer);
    frameForm->addRow(tr3("Innerer Rand:", "Inner frame:", "Bordure intérieur:"), cb_Inner);
    frameForm->addRow(tr3("Höhe/Tiefe:", "Pen width:", "Pen width:"), se_Bevel);
    cb_Transparent = new QCheckBox(
        tr3("&transparent (Rahmen unsichtbar)", "transparent (invisible frame)", "&transparent"), this);

    // Each pair of radio buttons has its own group box as parent: Qt makes radio buttons of one
    // parent exclusive, so frame and background are chosen independently.
    frameColourGroup_ = new QGroupBox(tr3("Randfarbe", "Frame colour", "Couleur bordure"), this);
    auto* frameColourGrid = new QGridLayout(frameColourGroup_);
    rb_Individuell = new QRadioButton(
        tr3("&individuelle Farbe:", "&individual colour:", "&couleur individuellement:"), frameColourGroup_);
    rb_Anpassen = new QRadioButton(
        tr3("an &Frontplatte anpassen", "&match with frontpanel", "a&dapter avant panneau de contrôle"),
        frameColourGroup_);
    ColorShape = new TColorShape(frameColourGroup_);
    frameColourGrid->addWidget(rb_Individuell, 0, 0);
    frameColourGrid->addWidget(ColorShape, 0, 1);
    frameColourGrid->addWidget(rb_Anpassen, 1, 0, 1, 2);

    backgroundGroup_ = new QGroupBox(tr3("Hintergrundfarbe", "Background colour", "Couleur fond"), this);
    auto* backgroundGrid = new QGridLayout(backgroundGroup_);
    rb_BK_Individuell = new QRadioButton(
        tr3("i&ndividuelle Farbe:", "&individual colour:", "c&ouleur individuellement:"), backgroundGroup_);
    rb_BK_Anpassen = new QRadioButton(
        tr3("an F&rontplatte anpassen", "&match with frontpanel", "ada&pter avant panneau de contrôle"),
        backgroundGroup_);
    BK_Shape = new TColorShape(backgroundGroup_);
    backgroundGrid->addWidget(rb_BK_Individuell, 0, 0);
    backgroundGrid->addWidget(BK_Shape, 0, 1);
    backgroundGrid->addWidget(rb_BK_Anpassen, 1, 0, 1, 2);

    previewGroup_ = new QGroupBox(tr3("Vorschau", "Preview", "Prévision"), this);
    auto* previewLayout = new QVBoxLayout(previewGroup_);
    VorschauPanel = new PreviewPanel(previewGroup_, *this);
    VorschauPanel->setFixedSize(121, 81);
    VorschauShape = new PreviewShape(VorschauPanel, *this);
    previewLayout->addWidget(VorschauPanel, 0, Qt::AlignCenter);

    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(tr3("&Abbrechen", "&Cancel", "&Annuler"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(frameGroup_, 0, 0);
    grid->addWidget(previewGroup_, 0, 1);
    grid->addWidget(frameColourGroup_, 1, 0);
    grid->addWidget(backgroundGroup_, 1, 1);
    grid->addWidget(cb_Transparent, 2, 0, 1, 2);
    grid->addWidget(buttons, 3, 0, 1, 2);

    // Connected after all controls exist, because Refresh touches every group and reads all
    // values.
    const auto refresh = [this] { Refresh(); };
    connect(se_Border, &QSpinBox::valueChanged, this, refresh);
    connect(se_Bevel, &QSpinBox::valueChanged, this, refresh);
    connect(cb_Outer, &QComboBox::currentIndexChanged, this, refresh);
    connect(cb_Inner, &QComboBox::currentIndexChanged, this, refresh);
    connect(cb_Transparent, &QCheckBox::toggled, this, refresh);
    connect(rb_Individuell, &QRadioButton::toggled, this, refresh);
    connect(rb_BK_Individuell, &QRadioButton::toggled, this, refresh);
    // Following the panel copies its colour into the swatch, replacing the individual one. During
    // Load the copy is held back so that the loaded colour stays; Refresh runs regardless.
    connect(rb_Anpassen, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !loading_) ColorShape->SetColour(PanelColor);
        Refresh();
    });
    connect(rb_BK_Anpassen, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !loading_) BK_Shape->SetColour(PanelColor);
        Refresh();
    });
    ColorShape->OnClick = [this] { PickSwatchColour(ColorShape, rb_Individuell); };
    BK_Shape->OnClick = [this] { PickSwatchColour(BK_Shape, rb_BK_Individuell); };
    Refresh();
}

// The spin boxes clamp a width outside 0 to kMaxFrameWidth, so Values can differ from what was
// loaded.
void TPanelDlg::Load(const PanelDlgValues& v) {
    loading_ = true;
    cb_Transparent->setChecked(v.Transparent);
    cb_Inner->setCurrentIndex(v.BevelInner);
    cb_Outer->setCurrentIndex(v.BevelOuter);
    se_Border->setValue(v.BorderWidth);
    se_Bevel->setValue(v.BevelWidth);
    ColorShape->SetColour(v.FrameColour);
    BK_Shape->SetColour(v.BackgroundColour);
    (v.FrameFollowsPanel ? rb_Anpassen : rb_Individuell)->setChecked(true);
    (v.BackgroundFollowsPanel ? rb_BK_Anpassen : rb_BK_Individuell)->setChecked(true);
    loading_ = false;
    // Needed although setters above can trigger it: the swatches report no change, and a control
    // already at its value sends no signal.
    Refresh();
}

PanelDlgValues TPanelDlg::Values() const {
    PanelDlgValues v;
    v.Transparent = cb_Transparent->isChecked();
    // A combo box with nothing selected answers -1, which is taken as the first row.
    v.BevelInner = TBevelCut(std::max(0, cb_Inner->currentIndex()));
    v.BevelOuter = TBevelCut(std::max(0, cb_Outer->currentIndex()));
    v.BorderWidth = se_Border->value();
    v.BevelWidth = se_Bevel->value();
    v.FrameColour = ColorShape->Colour();
    v.BackgroundColour = BK_Shape->Colour();
    v.FrameFollowsPanel = rb_Anpassen->isChecked();
    v.BackgroundFollowsPanel = rb_BK_Anpassen->isChecked();
    return v;
}

// Closing the window or pressing Esc rejects the dialog, so that also answers mrCancel. A runner's
// answer is passed on unchanged.
int TPanelDlg::ShowModal() {
    if (ModalRunner()) return ModalRunner()(*this);
    return exec() == QDialog::Accepted ? mrOk : mrCancel;
}

void TPanelDlg::SetModalRunner(std::function<int(TPanelDlg&)> runner) {
    ModalRunner() = std::move(runner);
}

// Qt sends this event when the title bar's help button is pressed. The mode is left at once and
// the help topic opens instead; true marks the event as handled.
bool TPanelDlg::event(QEvent* e) {
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpTopic(kHelpContext);
        return true;
    }
    return QDialog::event(e);
}

void TPanelDlg::Refresh() {
    // Transparent leaves nothing else to set: everything but OK and Cancel is off.
    const bool on = !cb_Transparent->isChecked();
    // cb_Transparent lies outside these groups and stays usable, so the choice can be taken back.
    for (QWidget* w : {static_cast<QWidget*>(frameGroup_), static_cast<QWidget*>(frameColourGroup_),
                       static_cast<QWidget*>(backgroundGroup_), static_cast<QWidget*>(previewGroup_)})
        w->setEnabled(on);
    VorschauPanel->setVisible(on);
    // A bevel adds its width to the border only when it is drawn: border 3 and bevel width 2 with
    // both bevels give 7, so the 121 × 81 panel leaves a shape of 107 × 67.
    const int fw = [&] {
        const PanelDlgValues v = Values();
        int w = v.BorderWidth;
        if (v.BevelOuter != bvNone) w += v.BevelWidth;
        if (v.BevelInner != bvNone) w += v.BevelWidth;
        return w;
    }();
    VorschauShape->setGeometry(VorschauPanel->rect().adjusted(fw, fw, -fw, -fw));
    VorschauPanel->update();
    VorschauShape->update();
}

// Selecting the individual button first ends following the panel, so that the picked colour
// counts. The final Refresh is needed because SetColour sends no signal.
void TPanelDlg::PickSwatchColour(TColorShape* shape, QRadioButton* individual) {
    individual->setChecked(true);
    shape->SetColour(pickColour(shape->Colour()));
    Refresh();
}

// The first call must come after the application object exists. The controls keep the values of
// the previous use, so each use has to begin with Load.
TPanelDlg& PanelDlg() {
    // Kept until the process ends: a widget must not outlive the application object, and a
    // static owner would destroy it after that.
    static TPanelDlg* dialog = new TPanelDlg;
    return *dialog;
}
