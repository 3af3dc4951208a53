/*
 * Builds the modal dialog that edits a switch element in one of four looks, with one page of a
 * widget stack for each look. LoadFrom copies the element into the controls and into working
 * copies (font, lamp, pictures, rotation), the control handlers change those copies and repaint
 * the previews, and StoreTo writes the chosen look back. The caller runs LoadFrom, ShowModal and
 * StoreTo in that order, because ShowModal fills the font controls from the font that LoadFrom
 * copied. A timer flips Phase so that the picture and lamp previews alternate between off and on.
 * While loading_ is set, the font and lamp handlers ignore changes made by the code itself.
 */
#include "frontpanel/SwitchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/props/ColourDialog.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/widgets/PlainText.h"
#include "frontpanel/BitmapRotation.h"
#include "frontpanel/GradientButton.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/PanelDlg.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Picture.h"
#include "frontpanel/SwitchPictures.h"

namespace {

constexpr int kHelpContext = 17900;
// The platform timer's default interval.
constexpr int kPreviewInterval = 1000;
constexpr QSize kPicturePreviewSize(137, 129);
constexpr QSize kLampPreviewSize(95, 61);
// The lamp inside its preview, the gap around it drawn black.
constexpr QSize kLampArea(89, 55);

// One runner shared by all dialogs of this class, held in a function-local static so that it is
// constructed at its first use. It is empty until SetModalRunner fills it, and an empty runner
// means a real exec().
std::function<int(TSchalterDlg&)>& ModalRunner() {
    static std::function<int(TSchalterDlg&)> runner;
    return runner;
}

// A control that paints through a function.
class PaintBox : public QWidget {
public:
    // The function is kept for the life of the widget and runs at each repaint, so whatever it
    // captures must live as long. The dialog passes lambdas that capture itself, and it is the
    // ancestor of these boxes.
    PaintBox(QWidget* parent, std::function<void(QPainter&, const QRect&)> paint)
        : QWidget(parent), paint_(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The function gets the whole widget rectangle and not just the exposed part, so its
        // centring does not depend on what was uncovered.
        paint_(p, rect());
    }

private:
    std::function<void(QPainter&, const QRect&)> paint_;
};

// `picture` centred in `area`, scaled by `scale`.
void DrawCentred(QPainter& p, const QRect& area, const QImage& picture, double scale = 1.0) {
    // A null picture draws nothing, which leaves the background already painted by the caller.
    if (picture.isNull()) return;
    // Sizes are cut to whole pixels. A picture of 100 x 60 at scale 0.5 becomes 50 x 30, and in an
    // area of 137 x 129 at the origin it lands at (43, 49). A picture larger than the area gets a
    // negative offset and sticks out on both sides.
    const QSize size(int(picture.width() * scale), int(picture.height() * scale));
    const QRect target(area.left() + (area.width() - size.width()) / 2,
                       area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
    p.drawImage(target, picture);
}

// The names of the switch types, the colour sets and the looks as the lists show them.
QStringList TypeNames() {
    // StoreTo casts the list index straight to TSchalterTyp and the preview passes it to
    // switchPicture, so the order here must stay that of the enumeration.
    return {tr3("Kippschalter I", "Flip switch I", "Modèle à levier - 1"),
            tr3("Druckschalter", "Button switch", "Modèle à poussoir carré"),
            tr3("Wippschalter", "Bob switch", "Modèle à bascule"),
            tr3("Drehschalter I", "Rotary switch I", "Modèle rotatif - 1"),
            tr3("Kippschalter II", "Flip switch II", "Modèle à levier - 2"),
            tr3("Wippschalter ein/aus", "Bob switch on/off", "Modèle à bascule on/off"),
            tr3("Wippschalter einfach", "Bob switch simple", "Modèle à bascule simple"),
            tr3("Wippschalter mit Beleuchtung I", "Bob switch with illumination I",
                "Modèle à bascule avec éclairage - 1"),
            tr3("Wippschalter mit Beleuchtung II", "Bob switch with illumination II",
                "Modèle à bascule avec éclairage - 2"),
            tr3("Drehschalter II", "Rotary switch II", "Modèle rotatif - 2"),
            tr3("Drucktaster", "Push button", "Modèle à poussoir rond")};
}

QStringList ColourNames() {
    // The index is cast to TFarbe in StoreTo and selects the colour set of the preview picture:
    // reordering the names would store another colour than the one shown.
    return {tr3("schwarz/weiß", "Black / White", "Noir / Blanc"), tr3("grün", "Green", "Vert"),
            tr3("gelb", "Yellow", "Jaune"), tr3("rot", "Red", "Rouge"), tr3("blau", "Blue", "Bleu")};
}

QStringList LookNames() {
    // The position is at once the value of TSwitchLook and the page number in Groups. A new look
    // needs its name here, its page added at the same place, and a wider range in SetLook and
    // StoreTo.
    return {tr3("Schalter / Taster", "Switch / Push button", "Interrupteur / Bouton-poussoir"),
            tr3("Schaltfläche", "Active area", "Zone active"),
            tr3("Benutzerdefinierte Bitmap", "User-defined bitmap", "Avec image personnalisée"),
            tr3("Plastiklampenschalter", "Plastic lamp switch", "Interrupteur avec lampe plastique")};
}

// The lamp shapes in the order of the shape list.
constexpr TIALedClass kShapeOrder[] = {ialcRect,     ialcRound,     ialcHalfCircle,
                                       ialcTriangle, ialcTrapezium, ialcRomb};

}  // namespace

// Creates the controls first and connects their signals afterwards, so the start values set along
// the way call none of the handlers. The final SetLook needs the page stack and the timer, and so
// comes last.
TSchalterDlg::TSchalterDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSchalterDlg"));
    setWindowTitle(tr3("Schalter / Taster", "Switch / Push button", "Interrupteur / Bouton-poussoir"));
    // The context help exists in the editor only.
    setWindowFlag(Qt::WindowContextHelpButtonHint, !RuntimeMode);

    // The file choice and the error message are held as replaceable functions. LoadUserPicture
    // tests both for being empty before it calls them.
    ChooseFile = [this](const QString& caption) {
        return QFileDialog::getOpenFileName(this, caption, QString(), QStringLiteral("Bitmaps (*.bmp)"));
    };
    ShowError = [this](const QString& message) {
        ShowMessageBox(this, QMessageBox::Warning, windowTitle(), message);
    };

    // ---- the look list and the groups over one area ----
    auto* lookGroup = new QGroupBox(tr3("Darstellung", "Representation", "Représentation"), this);
    cb_Darstellung = new QComboBox(lookGroup);
    cb_Darstellung->addItems(LookNames());
    (new QVBoxLayout(lookGroup))->addWidget(cb_Darstellung);
    Groups = new QStackedWidget(this);

    // Look 0: the built-in pictures.
    gb_Eigenschaften = new QGroupBox(tr3("Eigenschaften", "Properties", "Propriétés"));
    cb_Typ = new QComboBox(gb_Eigenschaften);
    cb_Typ->addItems(TypeNames());
    cb_Farbe = new QComboBox(gb_Eigenschaften);
    cb_Farbe->addItems(ColourNames());
    PicturePreview = new PaintBox(gb_Eigenschaften, [this](QPainter& p, const QRect& r) {
        p.fillRect(r, ToQColor(PanelColor));
        // A list without a selection has index -1, which is treated as the first type here. The
        // types from Wippe1 to Wippe4 are drawn at half size, the others at full size.
        const int type = std::max(0, cb_Typ->currentIndex());
        DrawCentred(p, r, BuiltInPreview(), type >= Wippe1 && type <= Wippe4 ? 0.5 : 1.0);
    });
    PicturePreview->setFixedSize(kPicturePreviewSize);
    btn_RotateLeft = new QPushButton(QStringLiteral("\u21BA"), gb_Eigenschaften);
    btn_RotateRight = new QPushButton(QStringLiteral("\u21BB"), gb_Eigenschaften);
    {
        auto* grid = new QGridLayout(gb_Eigenschaften);
        grid->addWidget(cb_Typ, 0, 0, 1, 2);
        grid->addWidget(cb_Farbe, 1, 0, 1, 2);
        grid->addWidget(PicturePreview, 2, 0, 1, 2, Qt::AlignCenter);
        grid->addWidget(btn_RotateLeft, 3, 0);
        grid->addWidget(btn_RotateRight, 3, 1);
    }
    Groups->addWidget(gb_Eigenschaften);

    // Look 1: the gradient button.
    auto* buttonPage = new QWidget;
    gb_Beschriftung = new QGroupBox(tr3("Beschriftung", "Inscription", "Inscription"), buttonPage);
    ed_Text = new QLineEdit(gb_Beschriftung);
    cb_FontName = new QFontComboBox(gb_Beschriftung);
    cb_FontSize = new QComboBox(gb_Beschriftung);
    // Editable, so a size missing from the list can be typed. FontControlsChanged checks the text,
    // since it need not be a number.
    cb_FontSize->setEditable(true);
    for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cb_FontSize->addItem(QString::number(s));
    auto* styleRow = new QHBoxLayout;
    // The order bold, italic, underline, strike-out is also that of the bit tables in
    // LoadFontControls and FontControlsChanged. All three must change together.
    const char* styleLetters[4] = {"B", "I", "U", "S"};
    for (int i = 0; i < 4; ++i) {
        StyleBtns[i] = new QToolButton(gb_Beschriftung);
        StyleBtns[i]->setText(QString::fromLatin1(styleLetters[i]));
        StyleBtns[i]->setCheckable(true);
        styleRow->addWidget(StyleBtns[i]);
    }
    cb_TextEffect = new QComboBox(gb_Beschriftung);
    // The index becomes a TTextStyle by a plain cast, and LoadFontControls uses the style as an
    // index, so the entries must stand in the order of that enumeration.
    cb_TextEffect->addItems({Translate(QStringLiteral("Kein")), Translate(QStringLiteral("Erhöhung")),
                             Translate(QStringLiteral("Vertiefung"))});
    FontColourBox = new TColorShape(gb_Beschriftung);
    styleRow->addWidget(FontColourBox);
    {
        auto* form = new QVBoxLayout(gb_Beschriftung);
        form->addWidget(ed_Text);
        form->addWidget(cb_FontName);
        form->addWidget(cb_FontSize);
        form->addLayout(styleRow);
        form->addWidget(cb_TextEffect);
    }
    gb_Farbverlauf = new QGroupBox(tr3("Farbverlauf", "Colour", "Couleur"), buttonPage);
    ColourBox1 = new TColorShape(gb_Farbverlauf);
    ColourBox2 = new TColorShape(gb_Farbverlauf);
    cb_Direction = new QComboBox(gb_Farbverlauf);
    cb_Direction->addItems({Translate(QStringLiteral("Horizontal")), Translate(QStringLiteral("Vertikal"))});
    {
        auto* row = new QHBoxLayout(gb_Farbverlauf);
        row->addWidget(ColourBox1);
        row->addWidget(ColourBox2);
        row->addWidget(cb_Direction);
    }
    gb_ButtonPreview = new QGroupBox(tr3("Vorschau", "Preview", "Vue préliminaire"), buttonPage);
    // The preview is a real gradient button and holds the text style that StoreTo later reads. It
    // is part of the dialog's state and not just a picture of it.
    PreviewButton = new TGradBtn(gb_ButtonPreview);
    PreviewButton->BisteKnopf = true;
    PreviewButton->SwapColors = false;
    // Without focus the preview stays out of the tab order and cannot be operated from the
    // keyboard.
    PreviewButton->setFocusPolicy(Qt::NoFocus);
    PreviewButton->setFixedSize(97, 49);
    (new QVBoxLayout(gb_ButtonPreview))->addWidget(PreviewButton, 0, Qt::AlignCenter);
    {
        auto* grid = new QGridLayout(buttonPage);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(gb_Beschriftung, 0, 0, 2, 1);
        grid->addWidget(gb_Farbverlauf, 0, 1);
        grid->addWidget(gb_ButtonPreview, 1, 1);
    }
    Groups->addWidget(buttonPage);

    // Look 2: the user's pictures.
    auto* userPage = new QGroupBox;
    btn_LoadOff = new QPushButton(tr3("Bitmap für &ausgeschalteten Zustand laden...",
                                      "Load bitmap for OFF status", "Charger image pour état OFF"),
                                  userPage);
    btn_LoadOn = new QPushButton(tr3("Bitmap für &eingeschalteten Zustand laden...",
                                     "Load bitmap for ON status", "Charger image pour état ON"),
                                 userPage);
    btn_TurnLeft = new QPushButton(QStringLiteral("\u21BA"), userPage);
    btn_TurnRight = new QPushButton(QStringLiteral("\u21BB"), userPage);
    cb_Transparent = new QCheckBox(QStringLiteral("&transparent"), userPage);
    gb_UserPreview = new QGroupBox(tr3("Vorschau", "Preview", "Vue préliminaire"), userPage);
    UserPreview = new PaintBox(gb_UserPreview, [this](QPainter& p, const QRect& r) {
        p.fillRect(r, ToQColor(PanelColor));
        const SwitchBitmap& shown = Phase ? OnPicture : OffPicture;
        // A copy, because the transparency chosen for display must not change the flags of the
        // working pictures that StoreTo hands to the element.
        SwitchBitmap b = shown;
        // Shown transparent when either picture is.
        b.SetTransparent(OnPicture.Transparent || OffPicture.Transparent);
        DrawCentred(p, r, b.Shown());
    });
    UserPreview->setFixedSize(kPicturePreviewSize);
    (new QVBoxLayout(gb_UserPreview))->addWidget(UserPreview, 0, Qt::AlignCenter);
    {
        auto* grid = new QGridLayout(userPage);
        grid->addWidget(btn_LoadOff, 0, 0, 1, 2);
        grid->addWidget(btn_LoadOn, 1, 0, 1, 2);
        grid->addWidget(btn_TurnLeft, 2, 0);
        grid->addWidget(btn_TurnRight, 2, 1);
        grid->addWidget(cb_Transparent, 3, 0, 1, 2);
        grid->addWidget(gb_UserPreview, 0, 2, 4, 1);
    }
    Groups->addWidget(userPage);

    // Look 3: the plastic lamp.
    auto* lampPage = new QGroupBox;
    LampColourBox = new TColorShape(lampPage);
    se_Border = new QSpinBox(lampPage);
    // The spin box clamps to this range. A lamp loaded with a greater depth shows 8 here, while
    // the working copy keeps its own depth until a lamp control is changed.
    se_Border->setRange(0, 8);
    se_Border->setValue(2);
    cb_Shape = new QComboBox(lampPage);
    // These names must stay in the order of kShapeOrder, which turns the list position into a
    // shape and back.
    cb_Shape->addItems({tr3("Rechteck", "Rectangle", "Rectangle"), tr3("Kreis", "Circle", "Cercle"),
                        tr3("Halbkreis", "Semicircle", "Demi-cercle"), tr3("Dreieck", "Triangle", "Triangle"),
                        tr3("Trapez", "Trapezium", "Trapèze"), tr3("Raute", "Rhomb", "Losange")});
    cb_Angle = new QComboBox(lampPage);
    // The position times 900 is the stored angle, so the entries must stay in steps of 90 degrees
    // starting at 0.
    cb_Angle->addItems(
        {QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"), QStringLiteral("270°")});
    PreviewLamp.OuterBorderStyle = iablsUp;
    PreviewLamp.LedOn = true;
    LampPreview = new PaintBox(lampPage, [this](QPainter& p, const QRect& r) {
        // Centres the lamp in the box: at 95 x 61 with a lamp of 89 x 55 that leaves 3 pixels on
        // each side.
        const QRect area(r.left() + (r.width() - kLampArea.width()) / 2,
                         r.top() + (r.height() - kLampArea.height()) / 2, kLampArea.width(),
                         kLampArea.height());
        // The gap of one pixel around the lamp is black.
        p.save();
        // The outline, grown by one pixel on each side, is filled first and the lamp is drawn over
        // it, so just the rim stays visible. In the opposite order the black would cover the lamp.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(
            PlasticLampOutline(QRectF(area).adjusted(-1, -1, 1, 1), PreviewLamp.LedClass, PreviewLamp.Angle));
        // Gives the lamp drawing a painter without the brush, pen and antialiasing set for the
        // outline.
        p.restore();
        DrawPlasticLamp(p, area, PreviewLamp);
    });
    LampPreview->setFixedSize(kLampPreviewSize);
    {
        auto* form = new QFormLayout;
        form->addRow(tr3("Farbe:", "Colour:", "Couleur:"), LampColourBox);
        form->addRow(tr3("Randstärke:", "Borderwidth:", "Bordure:"), se_Border);
        form->addRow(tr3("Form:", "Shape:", "Forme:"), cb_Shape);
        form->addRow(tr3("Winkel:", "Angle:", "Angle:"), cb_Angle);
        auto* row = new QHBoxLayout(lampPage);
        row->addLayout(form);
        row->addWidget(LampPreview, 0, Qt::AlignCenter);
    }
    Groups->addWidget(lampPage);

    // ---- default state, hint, hotkeys, OK and Cancel ----
    gb_Default = new QGroupBox(QStringLiteral("Default"), this);
    // The two radio buttons share a parent and so exclude each other. Checking one clears the
    // other, which is why StoreTo needs to read rb_On alone.
    rb_On = new QRadioButton(QStringLiteral("O&N"), gb_Default);
    rb_Off = new QRadioButton(QStringLiteral("O&FF"), gb_Default);
    rb_Off->setChecked(true);
    {
        auto* row = new QHBoxLayout(gb_Default);
        row->addWidget(rb_On);
        row->addWidget(rb_Off);
    }
    gb_Hint = new QGroupBox(tr3("Hinweistext", "Hint", "Commentaire"), this);
    ed_Hint = new QLineEdit(gb_Hint);
    (new QVBoxLayout(gb_Hint))->addWidget(ed_Hint);
    cb_RuntimeAdjustable = new QCheckBox(
        tr3("Eigenschaften zur Laufzeit einstellbar", "&Editable at run-time", "&Modifiable en mode-RUN"),
        this);
    // Although hidden, the box still carries the flag: LoadFrom sets it and StoreTo writes it
    // back, so the element's setting survives the dialog.
    cb_RuntimeAdjustable->hide();
    btn_Hotkeys = new QPushButton(tr3("&Hotkeys...", "&Hotkeys...", "&Raccourcis..."), this);
    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(tr3("A&bbrechen", "&Cancel", "&Annuler"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lookGroup, 0, 0);
    grid->addWidget(gb_Default, 0, 1);
    grid->addWidget(Groups, 1, 0, 1, 2);
    grid->addWidget(gb_Hint, 2, 0, 1, 2);
    grid->addWidget(btn_Hotkeys, 3, 0);
    grid->addWidget(buttons, 3, 1);

    PreviewTimer = new QTimer(this);
    PreviewTimer->setInterval(kPreviewInterval);

    // ---- events ----
    connect(PreviewTimer, &QTimer::timeout, this, [this] { PreviewTick(); });
    // This handler and SetLook call each other. SetLook changes the list just when the index
    // differs, and that ends the circle.
    connect(cb_Darstellung, &QComboBox::currentIndexChanged, this, [this](int look) { SetLook(look); });
    // The preview function reads the list index when it paints, so a repaint is all that a change
    // needs. qOverload<>() picks the update() without arguments.
    connect(cb_Typ, &QComboBox::currentIndexChanged, PicturePreview, qOverload<>(&QWidget::update));
    connect(cb_Farbe, &QComboBox::currentIndexChanged, PicturePreview, qOverload<>(&QWidget::update));
    connect(btn_RotateLeft, &QPushButton::clicked, this, [this] { RotateLeft(); });
    connect(btn_RotateRight, &QPushButton::clicked, this, [this] { RotateRight(); });
    connect(ed_Text, &QLineEdit::textChanged, this,
            [this](const QString& t) { PreviewButton->SetCaption(t); });
    connect(cb_FontName, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        // Only a font the user picks replaces the record's name; the list shows a stand-in for
        // a face this system lacks, which must not be stored when another control changes.
        if (loading_) return;
        PreviewFont.Name = font.family();
        FontControlsChanged();
    });
    // Comes with each change of the text, so typing 14 applies size 1 first and then 14. An
    // emptied field changes nothing, because it does not convert to a number.
    connect(cb_FontSize, &QComboBox::currentTextChanged, this, [this] { FontControlsChanged(); });
    for (QToolButton* b : StyleBtns)
        connect(b, &QToolButton::toggled, this, [this] { FontControlsChanged(); });
    connect(cb_TextEffect, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) PreviewButton->SetTextStyle(TTextStyle(i));
    });
    // The record is changed first, then the colour box and the preview are brought in line with
    // it. StoreTo takes the colour from the record.
    FontColourBox->OnClick = [this] {
        PreviewFont.Color = pickColour(PreviewFont.Color);
        FontColourBox->SetColour(PreviewFont.Color);
        ApplyPreviewFont();
    };
    // The first gradient colour is also the highlight colour of the text effect, and the second
    // one its shadow. StoreTo sets the same pairs, so the preview matches the result.
    ColourBox1->OnClick = [this] {
        ColourBox1->SetColour(pickColour(ColourBox1->Colour()));
        PreviewButton->SetBeginColor(ColourBox1->Colour());
        PreviewButton->SetTxtHiliteClr(ColourBox1->Colour());
    };
    ColourBox2->OnClick = [this] {
        ColourBox2->SetColour(pickColour(ColourBox2->Colour()));
        PreviewButton->SetEndColor(ColourBox2->Colour());
        PreviewButton->SetTxtShadowClr(ColourBox2->Colour());
    };
    connect(cb_Direction, &QComboBox::currentIndexChanged, this,
            [this](int i) { PreviewButton->SetGradientStyle(i == 0 ? gsHorizontal : gsVertical); });
    connect(btn_LoadOff, &QPushButton::clicked, this, [this] { LoadUserPicture(false); });
    connect(btn_LoadOn, &QPushButton::clicked, this, [this] { LoadUserPicture(true); });
    connect(btn_TurnLeft, &QPushButton::clicked, this, [this] { TurnUserPictures(false); });
    connect(btn_TurnRight, &QPushButton::clicked, this, [this] { TurnUserPictures(true); });
    // Gives both working pictures the same flag. It also runs when LoadFrom sets the check box,
    // since it does not test loading_.
    connect(cb_Transparent, &QCheckBox::toggled, this, [this](bool on) {
        OnPicture.SetTransparent(on);
        OffPicture.SetTransparent(on);
        UserPreview->update();
    });
    LampColourBox->OnClick = [this] {
        // The new colour must be in the box before LampControlsChanged runs, because that method
        // reads it from there.
        LampColourBox->SetColour(pickColour(LampColourBox->Colour()));
        LampControlsChanged();
    };
    connect(se_Border, &QSpinBox::valueChanged, this, [this] {
        LampControlsChanged();
        LampPreview->setFixedSize(95, 60);
    });
    connect(cb_Shape, &QComboBox::currentIndexChanged, this, [this] { LampControlsChanged(); });
    connect(cb_Angle, &QComboBox::currentIndexChanged, this, [this] { LampControlsChanged(); });
    connect(btn_Hotkeys, &QPushButton::clicked, this, [this] { EditHotkeys(); });

    // The list already stands at 0 and sends no signal, so the first page and the preview timer
    // are set up by a direct call.
    SetLook(0);
}

TSchalterDlg::~TSchalterDlg() = default;

// ---- filling and storing ----

void TSchalterDlg::LoadFrom(TSchalter& element) {
    // Silences the font and lamp handlers alone. Those of the look, caption, direction and
    // transparency still run during loading, so the exact values of the element are set after the
    // controls that could alter them.
    loading_ = true;
    const TGradBtn& button = *element.Button();
    cb_Darstellung->setCurrentIndex(element.Look);
    // Needed beside the line above, because the list sends no signal when the look is the one it
    // already shows.
    SetLook(element.Look);
    setWindowTitle(element.Hint);
    ed_Text->setText(button.Caption());
    ColourBox1->SetColour(button.BeginColor());
    ColourBox2->SetColour(button.EndColor());
    // The list knows two directions, and a style other than horizontal appears as vertical. The
    // preview receives the element's exact style further down, after this handler may have set one
    // of the two.
    cb_Direction->setCurrentIndex(button.GradientStyle() != gsHorizontal ? 1 : 0);
    PreviewButton->SetBeginColor(button.BeginColor());
    PreviewButton->SetEndColor(button.EndColor());
    PreviewButton->SetTxtHiliteClr(button.TxtHiliteClr());
    PreviewButton->SetTxtShadowClr(button.TxtShadowClr());
    PreviewButton->SetGradientStyle(button.GradientStyle());
    PreviewButton->SetCaption(button.Caption());
    PreviewButton->SetTextStyle(button.TextStyle());
    cb_Typ->setCurrentIndex(element.Typ());
    cb_Farbe->setCurrentIndex(element.Farbe());
    Rotation = element.Rotation;
    // The pictures must be copied before the check box is set: its handler writes into these
    // copies, and the flags are restored from the element right after it.
    OnPicture = element.OnPicture;
    OffPicture = element.OffPicture;
    cb_Transparent->setChecked(element.GetBisteTransparent());
    // The check box may have changed the copied pictures: they keep their own flags.
    OnPicture.Transparent = element.OnPicture.Transparent;
    OffPicture.Transparent = element.OffPicture.Transparent;
    // Copied field by field. LedOn is left out because the preview timer drives it.
    PreviewLamp.LedPlasticColor = element.Lamp.LedPlasticColor;
    PreviewLamp.LedClass = element.Lamp.LedClass;
    PreviewLamp.Angle = element.Lamp.Angle;
    PreviewLamp.OuterBorderDepth = element.Lamp.OuterBorderDepth;
    PreviewLamp.OuterBorderStyle = element.Lamp.OuterBorderStyle;
    LampColourBox->SetColour(element.Lamp.LedPlasticColor);
    // A shape or angle that is not in its list gives -1 and an empty selection. The copied value
    // then stays in PreviewLamp, since LampControlsChanged skips lists without a selection.
    cb_Shape->setCurrentIndex(ListIndexOfShape(element.Lamp.LedClass));
    cb_Angle->setCurrentIndex(ListIndexOfAngle(element.Lamp.Angle));
    se_Border->setValue(element.Lamp.OuterBorderDepth);
    ed_Hint->setText(element.Hint);

    // A push button always starts released.
    gb_Default->setEnabled(!element.Taster());
    rb_On->setEnabled(!element.Taster());
    rb_Off->setEnabled(!element.Taster());
    (element.DefaultState && !element.Taster() ? rb_On : rb_Off)->setChecked(true);

    // Sets the font of the preview button. The name, size and style controls are filled later, by
    // LoadFontControls in ShowModal.
    PreviewFont = element.ButtonFont;
    ApplyPreviewFont();
    cb_RuntimeAdjustable->setChecked(element.RuntimeAdjustable);
    // Pointers into the element and not copies: the element must outlive this dialog's use of
    // them, and its list must stay where it is.
    HotkeyList = &element.HotkeyList;
    HotkeyActions = element.HotkeyActions.get();
    loading_ = false;
    PicturePreview->update();
    UserPreview->update();
    LampPreview->update();
}

// Writes the hint, the look, the default state and the settings of the chosen look. Changes made
// on the other pages are dropped, so trying out another look leaves that look's stored settings
// alone.
void TSchalterDlg::StoreTo(TSchalter& element) const {
    element.Hint = ed_Hint->text();
    // The clamp turns an empty selection (-1) into look 0, so the cast yields one of the four
    // looks.
    element.Look = TSwitchLook(std::clamp(Look(), 0, 3));
    TGradBtn& button = *element.Button();
    switch (element.Look) {
        case lookPicture:
            element.Rotation = uint8_t(Rotation);
            element.SetFarbe(TFarbe(std::max(0, cb_Farbe->currentIndex())));
            element.SetTyp(TSchalterTyp(std::max(0, cb_Typ->currentIndex())));
            break;
        case lookButton:
            button.SetCaption(ed_Text->text());
            button.SetBeginColor(ColourBox1->Colour());
            button.SetTxtHiliteClr(ColourBox1->Colour());
            button.SetEndColor(ColourBox2->Colour());
            button.SetTxtShadowClr(ColourBox2->Colour());
            button.SetGradientStyle(cb_Direction->currentIndex() != 0 ? gsVertical : gsHorizontal);
            // Taken from the preview and not from the list, because an empty selection (-1) is
            // never passed on to the preview.
            button.SetTextStyle(PreviewButton->TextStyle());
            element.ButtonFont = PreviewFont;
            break;
        case lookUserPicture:
            element.OffPicture = OffPicture;
            element.OnPicture = OnPicture;
            element.SetBisteTransparent(cb_Transparent->isChecked());
            break;
        case lookLamp:
            // The border style is not written back: the preview flips it between up and down at
            // each tick, so its value at closing means nothing.
            element.Lamp.LedPlasticColor = PreviewLamp.LedPlasticColor;
            element.Lamp.LedClass = PreviewLamp.LedClass;
            element.Lamp.Angle = PreviewLamp.Angle;
            element.Lamp.OuterBorderDepth = PreviewLamp.OuterBorderDepth;
            break;
    }
    // Must follow the switch, so that the element applies its look with the new settings in place.
    element.ApplyLook();
    element.RuntimeAdjustable = cb_RuntimeAdjustable->isChecked();
    element.DefaultState = rb_On->isChecked();
    // The switch takes its new default at once, so the state shown on the panel agrees with the
    // setting.
    element.SetEingeschaltet(element.DefaultState);
}

// Returns mrOk or mrCancel, or whatever the installed runner returns. The element is not touched
// here: the caller decides by the result whether to call StoreTo.
int TSchalterDlg::ShowModal() {
    LoadFontControls();
    // Starts the timer again when the dialog is shown a second time, since the end of the previous
    // run stopped it.
    SetLook(Look());
    int result;
    if (ModalRunner())
        result = ModalRunner()(*this);
    else
        result = exec() == QDialog::Accepted ? mrOk : mrCancel;
    // The dialog object can live on after closing, and without this the hidden previews would go
    // on ticking.
    PreviewTimer->stop();
    return result;
}

void TSchalterDlg::SetModalRunner(std::function<int(TSchalterDlg&)> runner) {
    ModalRunner() = std::move(runner);
}

bool TSchalterDlg::event(QEvent* e) {
    // The context help button of the title bar asks for the What's This mode. The mode is left at
    // once and the help topic opens instead; returning true keeps the base class from handling the
    // event as well.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpTopic(kHelpContext);
        return true;
    }
    return QDialog::event(e);
}

// ---- looks and previews ----

int TSchalterDlg::Look() const {
    return cb_Darstellung->currentIndex();
}

// Brings list, page and timer to one look, whether called by code or by the list. SetLook(2) while
// the list shows 0 changes the list, whose signal runs a nested SetLook(2); that one finds the
// index equal and completes, and the outer call repeats the same settings without effect. An index
// outside 0 ... 3, such as the -1 of an empty list, is ignored. A running timer is not restarted,
// so its rhythm is kept.
void TSchalterDlg::SetLook(int look) {
    if (look < 0 || look > 3) return;
    if (cb_Darstellung->currentIndex() != look) cb_Darstellung->setCurrentIndex(look);
    Groups->setCurrentIndex(look);
    // The button preview shows itself; the others alternate.
    if (look == lookButton)
        PreviewTimer->stop();
    else if (!PreviewTimer->isActive())
        PreviewTimer->start();
}

void TSchalterDlg::PreviewTick() {
    // The two picture previews read Phase when they paint and need just a repaint. The lamp has
    // its state in PreviewLamp, so Phase is copied there first.
    Phase = !Phase;
    switch (Look()) {
        case lookPicture:
            PicturePreview->update();
            break;
        case lookUserPicture:
            UserPreview->update();
            break;
        case lookLamp:
            PreviewLamp.LedOn = Phase;
            // The lit lamp is shown with the border down and the dark one with it up, so the
            // preview imitates a pressed and a released switch.
            PreviewLamp.OuterBorderStyle = Phase ? iablsDown : iablsUp;
            LampPreview->update();
            break;
        default:
            break;
    }
}

QImage TSchalterDlg::BuiltInPreview() const {
    // Both indices are clamped because an empty list gives -1, which must not reach the picture
    // lookup.
    const int type = std::clamp(cb_Typ->currentIndex(), 0, kSwitchTypes - 1);
    const int colour = std::clamp(cb_Farbe->currentIndex(), 0, kSwitchColourSets - 1);
    SwitchBitmap b;
    // Starts from the unturned picture at each call, so Rotation is applied once and does not add
    // up from one repaint to the next.
    b.Image = switchPicture(colour, type, Phase);
    // Rotation counts quarter turns to the right: 1 is one turn right, 2 is upside down, 3 is the
    // same as one turn left, and 0 leaves the picture as it is.
    if (Rotation == 1) RotateBitmapRight(b.Image);
    if (Rotation == 2) RotateBitmap180(b.Image);
    if (Rotation == 3) RotateBitmapLeft(b.Image);
    b.SetTransparent(SwitchPictureKeyed(type));
    return b.Shown();
}

void TSchalterDlg::RotateLeft() {
    // Adding 3 is one step back modulo 4 without a negative remainder: 0 becomes 3, and 3 becomes
    // 2. Taking 1 away instead would give -1 for 0.
    Rotation = (Rotation + 3) % 4;
    PicturePreview->update();
}

void TSchalterDlg::RotateRight() {
    // Wraps from 3 to 0, so Rotation stays within 0 ... 3 and fits the uint8_t it is stored in.
    Rotation = (Rotation + 1) % 4;
    PicturePreview->update();
}

void TSchalterDlg::LoadUserPicture(bool on) {
    // The caption of the file dialog is the text of the pressed button without its accelerator
    // marks. An empty path, from a cancelled choice or a missing ChooseFile, leaves the pictures
    // as they are.
    const QString path =
        ChooseFile ? ChooseFile(WithoutAccelerators((on ? btn_LoadOn : btn_LoadOff)->text())) : QString();
    if (path.isEmpty()) return;
    QString error;
    QImage image = LoadPictureFile(path, &error);
    // A failed load returns before the target is touched, so the earlier picture stays in use.
    if (image.isNull()) {
        // Nothing is told when a close cut the reading short.
        if (ShowError && !error.isEmpty())
            ShowError(tr3("Das Bild \"%1\" kann nicht geladen werden.",
                          "The picture \"%1\" cannot be loaded.", "L'image \"%1\" ne peut pas être chargée.")
                          .arg(path) +
                      QStringLiteral(" (") + error + QStringLiteral(")"));
        return;
    }
    SwitchBitmap& target = on ? OnPicture : OffPicture;
    target.Image = image;
    // The new picture takes the state of the check box, not the flag of the picture it replaces.
    target.SetTransparent(cb_Transparent->isChecked());
    UserPreview->update();
}

void TSchalterDlg::TurnUserPictures(bool right) {
    // Both states are turned together, so the on and off pictures keep the same orientation. An
    // empty one is skipped.
    for (SwitchBitmap* b : {&OnPicture, &OffPicture}) {
        if (b->IsEmpty()) continue;
        // Turns the stored image itself. Unlike the built-in pictures there is no rotation
        // counter, and StoreTo hands over the image already turned.
        right ? RotateBitmapRight(b->Image) : RotateBitmapLeft(b->Image);
        b->SetTransparent(cb_Transparent->isChecked());
    }
    UserPreview->update();
}

// ---- button font ----

void TSchalterDlg::ApplyPreviewFont() {
    PreviewButton->setFont(PreviewFont.ToQFont());
    // A QFont carries no colour, so the colour goes to the button separately, followed by a
    // repaint.
    PreviewButton->FontColor = PreviewFont.Color;
    PreviewButton->update();
}

void TSchalterDlg::LoadFontControls() {
    // Without the guard the first button set would call FontControlsChanged, which rebuilds the
    // style from all four buttons. With bold and italic stored and no button checked yet, checking
    // B would reduce the record to bold before italic was read.
    loading_ = true;
    const uint8_t bits[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int i = 0; i < 4; ++i) StyleBtns[i]->setChecked(PreviewFont.Style & bits[i]);
    cb_FontName->setCurrentFont(QFont(DrawingFamily(PreviewFont.Name)));
    cb_FontSize->setCurrentText(QString::number(PreviewFont.Size()));
    FontColourBox->SetColour(PreviewFont.Color);
    // This handler ignores loading_, but it gets back the style that the preview already has, so
    // nothing changes.
    cb_TextEffect->setCurrentIndex(PreviewButton->TextStyle());
    loading_ = false;
}

void TSchalterDlg::FontControlsChanged() {
    if (loading_) return;
    const uint8_t bits[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    // The style is rebuilt from the four buttons, so switching one off clears its bit as well.
    uint8_t style = 0;
    for (int i = 0; i < 4; ++i)
        if (StyleBtns[i]->isChecked()) style |= bits[i];
    PreviewFont.Style = style;
    bool ok = false;
    const int size = cb_FontSize->currentText().toInt(&ok);
    // Text that is no number, zero and negative sizes leave the last valid size in place, and the
    // other changes are still applied.
    if (ok && size > 0 && size != PreviewFont.Size()) PreviewFont.SetSize(size);
    ApplyPreviewFont();
}

// ---- lamp ----

TIALedClass TSchalterDlg::ShapeOfListIndex(int index) {
    // An index outside the list gives the rectangle, so the table is not read beyond its six
    // entries.
    return index >= 0 && index < 6 ? kShapeOrder[index] : ialcRect;
}

// The reverse of ShapeOfListIndex. A shape missing from the table gives -1, which a combo box
// shows as no selection.
int TSchalterDlg::ListIndexOfShape(TIALedClass shape) {
    for (int i = 0; i < 6; ++i)
        if (kShapeOrder[i] == shape) return i;
    return -1;
}

int TSchalterDlg::ListIndexOfAngle(int angle) {
    // Angles are in tenths of a degree, so 900 is the entry "90°". A quarter turn back, -900, is
    // the same position as 2700 and shares its entry; an angle between the steps, such as 450, has
    // none.
    switch (angle) {
        case 0:
            return 0;
        case 900:
            return 1;
        case 1800:
            return 2;
        case 2700:
        case -900:
            return 3;
        default:
            return -1;
    }
}

// Reads all lamp controls at once, whichever of them changed. During loading it must do nothing,
// because controls not yet filled would overwrite the values just copied from the element.
void TSchalterDlg::LampControlsChanged() {
    if (loading_) return;
    PreviewLamp.LedPlasticColor = LampColourBox->Colour();
    PreviewLamp.OuterBorderDepth = se_Border->value();
    if (cb_Shape->currentIndex() >= 0) PreviewLamp.LedClass = ShapeOfListIndex(cb_Shape->currentIndex());
    // Index 3 gives 2700, so a lamp loaded with -900 holds 2700 after the first change of a lamp
    // control. Without a selection the angle stays as loaded.
    if (cb_Angle->currentIndex() >= 0) PreviewLamp.Angle = cb_Angle->currentIndex() * 900;
    LampPreview->update();
}

// ---- hotkeys ----

void TSchalterDlg::EditHotkeys() {
    // The list is set by LoadFrom; before that there is nothing to edit.
    if (!HotkeyList) return;
    PropertyPage page;
    page.Caption = Translate(QStringLiteral("Hotkeys"));
    // The rows are numbered from 1 while the list counts from 0, so its first entry appears as
    // number 1.
    for (size_t i = 0; i < HotkeyList->size(); ++i)
        page.AddHotkey(Translate(QStringLiteral("Hotkey")) + QLatin1Char(' ') + QString::number(i + 1),
                       *(*HotkeyList)[i], HotkeyActions);
    // The result is not needed, as this dialog holds no hotkey settings of its own to update.
    SharedPropertyDialog().ShowModal(page);
}
