/*
 * Shows one picture at a time out of a list of files, chosen by the level at a component's input.
 * The component clamps and truncates that level to a slide number, and the element loads the file,
 * fits its own width to the picture and hands the image to a child widget that paints it. Slide
 * numbers count from 1 and 0 means no slide, while the file list counts from 0, so index
 * arithmetic is off by one throughout. The dialog edits its own copy of the list, which the
 * element takes over only on OK.
 */
#include "frontpanel/Projektor.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <algorithm>
#include <cmath>

#include "core/model/SymbolFonts.h"
#include "core/services/Files.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Picture.h"
#include "platform/Rounding.h"

namespace {

// Shared by the dialog's help button and the component.
constexpr int kHelpContext = 18085;
// The largest picture number the input selects.
constexpr Extended kMaxInput = 1000;

// Holds the replacement for the dialog's modal loop. The function-local static is built on first
// use, so a runner can be set at any time; while it is empty the dialog runs normally.
std::function<int(TProjektor_Dlg&)>& ModalRunner() {
    static std::function<int(TProjektor_Dlg&)> runner;
    return runner;
}

// The element's area inside its frame: 128 x 96 with a frame of 2 gives 124 x 92 at (2, 2). An
// element smaller than its two frame sides gets size 0, not a negative one.
QRect InnerArea(const TFP_Element& e) {
    const int fw = e.FrameWidth();
    return QRect(fw, fw, std::max(0, e.width() - 2 * fw), std::max(0, e.height() - 2 * fw));
}

}  // namespace

// Gives a null image for a missing path, a directory or a file that does not decode. Both the
// element and the dialog's preview take null as nothing to show.
QImage LoadSlide(const QString& path) {
    if (!QFileInfo(path).isFile()) return {};
    // A file that does not decode is hidden like a missing one, and the user is told why, once
    // for each file.
    QString error;
    QImage picture = LoadPictureFile(path, &error, PictureFormat::ByContent);
    if (picture.isNull() && !error.isEmpty()) ReportUnreadablePicture(path, error);
    return picture;
}

// ---------------------------------------------------------------- image control

TStretchedImage::TStretchedImage(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to the parent, so the picture does not keep clicks from the
    // element it covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TStretchedImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

// Fills the whole widget without regard to the picture's proportions; in the element these are
// kept by SetPictureIndex, which sets the width to match.
void TStretchedImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(rect(), picture_);
}

// ---------------------------------------------------------------- element

TProjektor::TProjektor(QWidget* owner) : TFP_Element(owner), image_(new TStretchedImage(this)) {
    resize(128, 96);
    setMinimumSize(16, 16);
    BackgroundFollowsPanel = true;
    HintergrundFarbe = PanelColor;
    Hint = tr3("Projektor", "Projector", "Projecteur");
    image_->hide();
    image_->setGeometry(InnerArea(*this));
}

// Shows slide n. A number above the list's length selects the last slide, so 7 with three files
// shows the third; 0 or less hides the picture. The number is kept even when its file fails to
// load, so asking for it again does not retry the file.
void TProjektor::SetPictureIndex(int n) {
    if (n == pictureIndex_) return;
    const int count = int(PictureFiles.size());
    if (n > count) {
        n = count;
        // Compared again after clamping: with slide 3 of 3 showing, a request for 4 and then 5
        // must not load the file anew.
        if (n == pictureIndex_) return;
    }
    pictureIndex_ = n;
    if (n <= 0) {
        image_->hide();
        return;
    }
    // Counts attempts to load, failed ones included; repeated numbers and 0 have returned before
    // this.
    ++loads_;
    const QImage picture = LoadSlide(FindDataFile(PictureFiles[n - 1]));
    if (picture.isNull() || picture.height() <= 0) {
        image_->hide();
        return;
    }
    image_->SetPicture(picture);
    image_->show();
    // The height stays and the width follows the picture: 640 x 480 at height 96 gives 128. The
    // cast comes before the division, which would otherwise cut the ratio to a whole number.
    resize(RoundToInt(Extended(picture.width()) / picture.height() * height()), height());
    // A hidden element gets its resize event only when shown.
    image_->setGeometry(InnerArea(*this));
}

void TProjektor::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    image_->setGeometry(InnerArea(*this));
}

void TProjektor::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    // At run time a transparent element draws no rectangle. While editing, the dotted outline
    // marks its extent even when no slide shows.
    const bool transparent = GetBisteTransparent();
    if (!userEdit() && transparent) return;
    p.save();
    QPen pen(ToQColor(userEdit() ? TColor(0) : PanelColor), 0, Qt::DotLine);
    p.setPen(pen);
    if (transparent)
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(ToQColor(HintergrundFarbe));
    WinRectangle(p, WinRect::FromQRect(InnerArea(*this)));
    p.restore();
}

void TProjektor::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    // The index of the last name is written, not the count: -1 for an empty list, 2 for three
    // files. LoadFromStream relies on this and on the order width, height, list.
    w.WriteInteger(int32_t(PictureFiles.size()) - 1);
    for (const QString& name : PictureFiles) w.WriteString(name);
}

void TProjektor::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const int w = r.ReadCount(0, 32767, "projector width");
    const int h = r.ReadCount(0, 32767, "projector height");
    // Each name takes at least two bytes.
    const int32_t last =
        r.ReadCount(-1, int32_t(std::min<qint64>(r.BytesLeft() / 2, INT32_MAX)) - 1, "slides");
    // The limit above follows from the bytes left: with 10 bytes at most 5 names fit, so the last
    // index may be 4, and with none it must be -1. A damaged count therefore cannot start a huge
    // loop.
    QStringList files;
    for (int32_t i = 0; i <= last; ++i) files << r.ReadString();
    PictureFiles = files;
    resize(w, h);
    // Set directly, since the old number belonged to the replaced list. From 0, a later request
    // for any existing slide loads its file.
    pictureIndex_ = 0;
    image_->hide();
}

// The dialog works on a copy of the list, so Cancel leaves hint, flag and files as they were. The
// slide is reloaded in either case.
int TProjektor::ShowProperties() {
    TProjektor_Dlg dlg(this);
    dlg.Files = PictureFiles;
    dlg.cb_Editierbar->setChecked(RuntimeAdjustable);
    dlg.cb_Editierbar->setVisible(userEdit());
    dlg.HintEdit->setText(Hint);
    dlg.setWindowTitle(Hint);
    const int result = dlg.ShowModal();
    if (result == mrOk) {
        Hint = dlg.HintEdit->text();
        RuntimeAdjustable = dlg.cb_Editierbar->isChecked();
        PictureFiles = dlg.Files;
    }
    // The picture shown is loaded again from the tray as it now is.
    const int shown = pictureIndex_;
    // -1 differs from every number SetPictureIndex can be left with here, so its check for an
    // unchanged number does not skip the reload. If slide 5 was showing and only three files
    // remain, slide 3 appears.
    pictureIndex_ = -1;
    SetPictureIndex(shown);
    return result;
}

// ---------------------------------------------------------------- dialog

TProjektor_Dlg::TProjektor_Dlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TProjektor_Dlg"));
    resize(445, 296);
    setWindowTitle(tr3("Projektor", "Slide projector", "Projecteur images"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, !RuntimeMode);
    // Kept as a replaceable function; it reads the window title and project folder when called,
    // not when the dialog is built.
    ChooseFile = [this] {
        return QFileDialog::getOpenFileName(
            this, windowTitle(), ProjectFolder,
            QStringLiteral("Bilder (*.bmp *.jpg *.jpeg *.gif *.png *.ico);;* (*)"));
    };

    GroupBox3 = new QGroupBox(tr3("Bildermagazin", "Slide tray", "Edition projecteur"), this);
    Grid = new QTableWidget(GroupBox3);
    Grid->setColumnCount(2);
    Grid->setColumnWidth(0, 32);
    Grid->setColumnWidth(1, 119);
    Grid->verticalHeader()->setDefaultSectionSize(16);
    Grid->verticalHeader()->hide();
    // The real headers are hidden because Refresh writes the headings into row 0. Slide r thus
    // stands in row r and is Files[r - 1].
    Grid->horizontalHeader()->hide();
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto makeButton = [this](const QString& text) {
        auto* b = new QToolButton(GroupBox3);
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    AddBtn = makeButton(tr3("Bild hin&zufügen", "&Add slide", "&Ajouter image"));
    DelBtn = makeButton(tr3("Bild &löschen", "&Delete slide", "&Effacer image"));
    UpBtn = makeButton(tr3("Bild nach oben", "Slide &up", "&Monter image"));
    DownBtn = makeButton(tr3("Bild nach unten", "Slide &down", "&Descendre image"));
    auto* trayButtons = new QVBoxLayout;
    for (QToolButton* b : {AddBtn, DelBtn, UpBtn, DownBtn}) trayButtons->addWidget(b);
    trayButtons->addStretch();
    auto* trayLayout = new QHBoxLayout(GroupBox3);
    trayLayout->addWidget(Grid, 1);
    trayLayout->addLayout(trayButtons);

    auto* preview = new QGroupBox(tr3("Vorschau", "Preview", "Vue préliminaire"), this);
    Image1 = new TStretchedImage(preview);
    Image1->setMinimumSize(120, 90);
    (new QVBoxLayout(preview))->addWidget(Image1);

    auto* hint = new QGroupBox(tr3("Hinweistext", "Hint", "Commentaire"), this);
    HintEdit = new QLineEdit(hint);
    (new QVBoxLayout(hint))->addWidget(HintEdit);
    cb_Editierbar = new QCheckBox(
        tr3("Eigenschaften zur Laufzeit einstellbar", "&Editable at run-time", "&Modifiable en mode-RUN"),
        this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(tr3("&Abbrechen", "&Cancel", "&Annuler"), this);
    OKBtn->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox3, 1);
    top->addWidget(preview);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hint, 1);
    auto* okCancel = new QVBoxLayout;
    okCancel->addWidget(cb_Editierbar);
    okCancel->addWidget(OKBtn);
    okCancel->addWidget(CancelBtn);
    bottom->addLayout(okCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(bottom);

    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(AddBtn, &QToolButton::clicked, this, [this] { AddBtnClick(); });
    connect(DelBtn, &QToolButton::clicked, this, [this] { DelBtnClick(); });
    connect(UpBtn, &QToolButton::clicked, this, [this] { UpBtnClick(); });
    connect(DownBtn, &QToolButton::clicked, this, [this] { DownBtnClick(); });
    connect(Grid, &QTableWidget::cellClicked, this, [this](int row, int) { SelectRow(row); });
}

// Refresh must come first: SelectRow ignores a row the grid does not have yet. Any way of closing
// other than OK, such as Escape, counts as Cancel.
int TProjektor_Dlg::ShowModal() {
    Refresh();
    SelectRow(1);
    if (ModalRunner()) return ModalRunner()(*this);
    return exec() == mrOk ? mrOk : mrCancel;
}

void TProjektor_Dlg::SetModalRunner(std::function<int(TProjektor_Dlg&)> runner) {
    ModalRunner() = std::move(runner);
}

bool TProjektor_Dlg::event(QEvent* e) {
    // The title bar's help button would start Qt's What's This mode; that mode is left at once and
    // the help topic opened instead.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpTopic(kHelpContext);
        return true;
    }
    return QDialog::event(e);
}

int TProjektor_Dlg::CurrentRow() const {
    return Grid->currentRow();
}

void TProjektor_Dlg::Refresh() {
    // Read before the rows change, because shrinking the grid can move the current row.
    const int row = CurrentRow();
    Image1->setVisible(!Files.isEmpty());
    auto cell = [this](int r, int c, const QString& text) {
        Grid->setItem(r, c, new QTableWidgetItem(text));
    };
    Grid->clearContents();
    if (Files.isEmpty()) {
        // Two rows even for an empty list: the headings and a line saying that no slides are
        // loaded.
        Grid->setRowCount(2);
        cell(1, 1, tr3("keine Bilder geladen", "No slides loaded", "Aucune image chargée"));
    } else {
        Grid->setRowCount(int(Files.size()) + 1);
        for (int r = 1; r <= Files.size(); ++r) {
            cell(r, 0, QString::number(r));
            // Backslashes are turned round in a copy, since QFileInfo does not split at them on
            // every platform. The stored name keeps its spelling.
            cell(r, 1, QFileInfo(QString(Files[r - 1]).replace(u'\\', u'/')).fileName().toLower());
        }
    }
    cell(0, 0, tr3("Bild", "Slide", "Image"));
    cell(0, 1, tr3("Datei", "File", "Fichier"));
    if (row >= 0 && row < Grid->rowCount()) Grid->setCurrentCell(row, 0);
    UpdateButtons();
}

// With three slides, row 1 allows only down, row 2 both and row 3 only up. The heading row allows
// neither, and nor does -1, which the grid gives when no row is current.
void TProjektor_Dlg::UpdateButtons() {
    const int row = CurrentRow();
    DelBtn->setEnabled(!Files.isEmpty());
    UpBtn->setEnabled(row > 1);
    DownBtn->setEnabled(row >= 1 && row < Files.size());
}

void TProjektor_Dlg::Preview(int row) {
    // The picture is looked for where the element looks for it; one that cannot be read
    // leaves the preview empty.
    Image1->SetPicture(row >= 1 && row <= Files.size() ? LoadSlide(FindDataFile(Files[row - 1])) : QImage());
}

void TProjektor_Dlg::SelectRow(int row) {
    if (row >= 0 && row < Grid->rowCount()) Grid->setCurrentCell(row, 0);
    // The heading row 0 clears the preview, as no slide belongs to it.
    if (!Files.isEmpty()) Preview(row);
    Refresh();
}

void TProjektor_Dlg::AddBtnClick() {
    const QString name = ChooseFile ? ChooseFile() : QString();
    if (name.isEmpty()) return;
    Files << name;
    // The grid needs its new row before it can be selected: with two files it has 3 rows, and row
    // 3 exists only after this call.
    Refresh();
    SelectRow(int(Files.size()));
}

void TProjektor_Dlg::DelBtnClick() {
    const int row = CurrentRow();
    // The button stays enabled on the heading row, so that case is turned away here.
    if (row <= 0 || Files.isEmpty() || row > Files.size()) return;
    Files.removeAt(row - 1);
    // The row number is kept where possible: deleting row 2 of 3 leaves row 2 selected, now
    // holding the former third slide, hence the new preview.
    Refresh();
    if (!Files.isEmpty()) Preview(CurrentRow());
}

void TProjektor_Dlg::UpBtnClick() {
    const int row = CurrentRow();
    if (row <= 1 || row > Files.size()) return;
    Files.swapItemsAt(row - 1, row - 2);
    // The selection moves with the slide before Refresh reads the current row. From row 3,
    // Files[2] and Files[1] change places and row 2 is selected; the preview still shows the same
    // slide and needs no reload.
    Grid->setCurrentCell(row - 1, 0);
    Refresh();
}

void TProjektor_Dlg::DownBtnClick() {
    const int row = CurrentRow();
    if (row < 1 || row >= Files.size()) return;
    // The mirror of moving up: from row 1, Files[0] and Files[1] change places and the selection
    // goes to row 2.
    Files.swapItemsAt(row - 1, row);
    Grid->setCurrentCell(row + 1, 0);
    Refresh();
}

// ---------------------------------------------------------------- component

namespace {

// Null when no front element is bound or it is of another class; the callers check for this.
TProjektor* ProjektorOf(const TIOBauteil& component) {
    return qobject_cast<TProjektor*>(component.FrontElement);
}

}  // namespace

TBTProjektor::TBTProjektor() : TBTValueDisplay("PJ", "TProjektor", kHelpContext) {}

QStringList TBTProjektor::BundledFiles() const {
    const TProjektor* p = ProjektorOf(*this);
    return p ? p->PictureFiles : QStringList();
}

QString TBTProjektor::GetDefaultCaption() const {
    return tr3("Diaprojektor", "Slide projector", "Projecteur\rSlide-Show");
}

void TBTProjektor::SimStart() {
    // Calculate yields only 0 to 1000, so -1 cannot equal its first value and the first input of a
    // run counts as a change.
    LastValue.Set(-1.0L);
    if (TProjektor* p = ProjektorOf(*this)) p->SetPictureIndex(0);
}

// Turns the level into a slide number by cutting off the fraction: 0.9 shows nothing, 2.9 shows
// slide 2. A change from 2.1 to 2.9 ends in SetPictureIndex, which finds the number unchanged.
void TBTProjektor::Calculate() {
    Extended v = GetInputLevel(0);
    if (v > kMaxInput) v = kMaxInput;
    // Written as a negation so that NaN, for which every comparison is false, also becomes 0. With
    // both limits applied the conversion to int below cannot overflow.
    if (!(v >= 0)) v = 0;
    if (!LastValue.Take(v)) return;
    if (TProjektor* p = ProjektorOf(*this)) p->SetPictureIndex(int(std::trunc(v)));
}

void TBTProjektor::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QRect& b = BodyRect;
    const int xc = (b.left() + b.right()) / 2, yc = (b.top() + b.bottom()) / 2;
    canvas.save();
    canvas.setPen(symbol::SymbolPen(symbol::kGray, 2));
    // The white filling lets each slide cover part of the one behind it.
    canvas.setBrush(Qt::white);
    // Three slides, each 8 units on from the one behind it.
    for (int i = 0; i < 3; ++i) {
        // Together the slides reach from xc - 30 to xc + 30 and from yc - 38 to yc + 14: centred
        // across, but set above the middle.
        const int x = xc - 30 + 8 * i, y = yc - 38 + 8 * i;
        WinRectangle(canvas, WinRect{x, y, x + 44, y + 36});
    }
    canvas.restore();
}

// ---------------------------------------------------------------- registration

void registerProjektorClasses(ElementRegistry& registry) {
    // The element's name here is the same string the component passes to its base class; the two
    // must stay equal.
    registry.Register(ElementKind::Of<TProjektor>(QStringLiteral("TProjektor"))
                          .OwnedBy<TBTProjektor>(QStringLiteral("TBTProjektor")));
}
