#include "frontpanel/Lists.h"

#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>

#include "core/model/SymbolFonts.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/OperatorOutputs.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/PanelSettings.h"
#include "platform/FileIO.h"
#include "platform/IniFile.h"

namespace {

constexpr int kHotkeyCount = 10;
constexpr int kDropDownRows = 16;

QStringList ListActions() {
    return {QStringLiteral(" ---"),  QStringLiteral("= MIN"), QStringLiteral("= MAX"),
            QStringLiteral("= RST"), QStringLiteral("= INC"), QStringLiteral("= DEC")};
}

// The entry a hotkey action chooses in a list of `count` entries whose selection is `index`.
int ChosenEntry(int action, int index, int count, int defaultIndex) {
    switch (action) {
        case laMin:
            return 0;
        case laMax:
            return count - 1;
        case laReset:
            return defaultIndex;
        case laInc:
            return index + 1 < count ? index + 1 : index;
        case laDec:
            return index > 0 ? index - 1 : index;
        default:
            return index;
    }
}

QString ListStyle(const char* widget, TColor background, TColor text) {
    return QStringLiteral("%1 { border: none; background: %2; color: %3; }")
        .arg(QLatin1String(widget), ToQColor(background).name(), ToQColor(text).name());
}

}  // namespace

// ---------------------------------------------------------------- selection list

TAuswahlliste::TAuswahlliste(QWidget* owner) : TFP_Element(owner), combo_(new QComboBox(this)) {
    HintergrundFarbe = 0;
    combo_->setFont(QFont(DrawingFamily(QStringLiteral("Arial"))));
    combo_->setMaxVisibleItems(kDropDownRows);
    combo_->installEventFilter(this);
    // The operator's pick; the element's own selections set CurrentIndex themselves.
    connect(combo_, qOverload<int>(&QComboBox::activated), this, [this](int index) { CurrentIndex = index; });
    Hint = tr3("Auswahlliste", "Selection", "Sélection");
    CreateHotkeys(kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    HotkeyActions = std::make_unique<QStringList>(ListActions());
    ApplyLook();
    resize(96, 21);
}

QStringList TAuswahlliste::Items() const {
    QStringList items;
    for (int i = 0; i < combo_->count(); ++i) items << combo_->itemText(i);
    return items;
}

void TAuswahlliste::SetItems(const QStringList& items) {
    const QSignalBlocker quiet(combo_);
    combo_->clear();
    combo_->addItems(items);
}

void TAuswahlliste::ApplyLook() {
    combo_->setStyleSheet(ListStyle("QComboBox", HintergrundFarbe, zeichenFarbe_));
}

void TAuswahlliste::SetZeichenFarbe(TColor colour) {
    zeichenFarbe_ = colour;
    ApplyLook();
    update();
}

void TAuswahlliste::SetHintergrundFarbe(TColor colour) {
    TFP_Element::SetHintergrundFarbe(colour);
    ApplyLook();
}

void TAuswahlliste::Select(int index) {
    // An index beyond the entries leaves the combo without a selection.
    combo_->setCurrentIndex(index >= 0 && index < combo_->count() ? index : -1);
    CurrentIndex = combo_->currentIndex();
}

void TAuswahlliste::HotkeyPress(int action) {
    Select(ChosenEntry(action, combo_->currentIndex(), combo_->count(), DefaultIndex));
}

void TAuswahlliste::Reset() {
    Select(DefaultIndex);
}

void TAuswahlliste::Paint(QPainter& p) {
    combo_->setMaxVisibleItems(kDropDownRows);
    TFP_Element::Paint(p);
}

bool TAuswahlliste::eventFilter(QObject* watched, QEvent* event) {
    if (watched == combo_ && event->type() == QEvent::MouseButtonDblClick) {
        ElementDblClick();
        return true;
    }
    return TFP_Element::eventFilter(watched, event);
}

void TAuswahlliste::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    const int fw = FrameWidth();
    const int h = combo_->sizeHint().height();
    combo_->setGeometry(fw, fw, std::max(0, width() - 2 * fw), h);
    // The height follows the combo.
    if (height() != 2 * fw + h) resize(width(), 2 * fw + h);
}

void TAuswahlliste::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    const QStringList items = Items();
    w.WriteInteger(int(items.size()));
    for (const QString& item : items) w.WriteString(item);
    w.WriteRawInt32(int32_t(zeichenFarbe_));
    w.WriteRawInt32(int32_t(HintergrundFarbe));
    w.WriteInteger(DefaultIndex);
}

void TAuswahlliste::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const int n = r.ReadInteger();
    if (n < 0) r.Fail(QStringLiteral("negative number of list entries"));
    QStringList items;
    for (int i = 0; i < n; ++i) items << r.ReadString();
    const TColor text = TColor(r.ReadRawInt32());
    // Stored directly, not through the write accessor.
    HintergrundFarbe = TColor(r.ReadRawInt32());
    DefaultIndex = r.ReadInteger();
    SetItems(items);
    SetZeichenFarbe(text);
    Select(DefaultIndex);
    update();
}

int TAuswahlliste::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18125;
    QStringList items = Items();
    page.AddColor(Translate(QStringLiteral("Farbe")), zeichenFarbe_);
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    page.AddSpin(Translate(QStringLiteral("Vorgabe")), DefaultIndex, 0, 15, 64);
    page.AddCaption(Translate(QStringLiteral("Text")));
    page.AddMemo(Translate(QStringLiteral("Text")), items, 250, 150);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    if (items != Items()) {
        const int index = combo_->currentIndex();
        SetItems(items);
        combo_->setCurrentIndex(index < combo_->count() ? index : -1);
    }
    SetZeichenFarbe(zeichenFarbe_);
    if (OnPropertiesChanged) OnPropertiesChanged();
    return result;
}

void TAuswahlliste::SaveState(IniFile& ini, const QString& prefix) {
    ini.WriteInteger(prefix + QLatin1Char('.') + ElementName, QStringLiteral("Value"), combo_->currentIndex());
}

bool TAuswahlliste::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    if (testOnly) return ini.ValueExists(section, QStringLiteral("Value"));
    Select(ini.ReadInteger(section, QStringLiteral("Value"), DefaultIndex));
    return true;
}

// ---------------------------------------------------------------- settings list

TSetliste::TSetliste(QWidget* owner) : TFP_Element(owner), list_(new QListWidget(this)) {
    HintergrundFarbe = 0;
    list_->setFont(QFont(DrawingFamily(QStringLiteral("Arial"))));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    // A click of the operator; selections made here emit nothing of the kind.
    connect(list_, &QListWidget::itemClicked, this, [this] { LoadSelected(); });
    Hint = tr3("Setliste", "Setlist", "Liste de réglages");
    CreateHotkeys(kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    HotkeyActions = std::make_unique<QStringList>(ListActions());
    ApplyLook();
    resize(96, 128);
}

void TSetliste::ApplyLook() {
    list_->setStyleSheet(ListStyle("QListWidget", HintergrundFarbe, fontColour_));
}

void TSetliste::SetFontColour(TColor colour) {
    fontColour_ = colour;
    ApplyLook();
}

void TSetliste::SetHintergrundFarbe(TColor colour) {
    TFP_Element::SetHintergrundFarbe(colour);
    ApplyLook();
}

int TSetliste::Index() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.front());
}

QString TSetliste::SelectedText() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
}

void TSetliste::Select(int index) {
    if (index >= 0 && index < list_->count()) {
        list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
        list_->clearSelection();
        list_->setCurrentRow(-1);
    }
}

namespace {

// Whether the gate lets the settings file `path` pass: the list names it, not the user.
bool PassesGate(const QString& path) {
    const int fd = OpenGatedForReading(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

void TSetliste::RefreshList() {
    list_->clear();
    files_.clear();
    // Names are matched in any letter case; the entry keeps the file's own spelling and the
    // load uses the real name, so "b.est" is found as well as "A.EST".
    const QDir folder(ProjectFolder);
    const QFileInfoList all = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& info : all) {
        if (info.suffix().compare(QLatin1String("EST"), Qt::CaseInsensitive) != 0) continue;
        if (!PassesGate(info.absoluteFilePath())) continue;
        files_ << info.absoluteFilePath();
        list_->addItem(info.completeBaseName());
    }
}

void TSetliste::LoadSelected() {
    const int i = Index();
    if (i >= 0 && i < files_.size() && PassesGate(files_[i])) {
        const QString file = files_[i];
        LoadingFromSettingsList = true;
        if (LoadSettingsProc) LoadSettingsProc(file);
        LoadingFromSettingsList = false;
    }
    RefreshList();
    Select(i);
}

void TSetliste::HotkeyPress(int action) {
    Select(ChosenEntry(action, Index(), list_->count(), DefaultIndex));
    LoadSelected();
}

void TSetliste::Reset() {
    Select(DefaultIndex);
}

bool TSetliste::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::FocusOut) Select(-1);
    if ((watched == list_ || watched == list_->viewport()) && event->type() == QEvent::MouseButtonDblClick) {
        ElementDblClick();
        return true;
    }
    return TFP_Element::eventFilter(watched, event);
}

void TSetliste::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    const int fw = FrameWidth();
    list_->setGeometry(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
}

void TSetliste::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteInteger(int32_t(fontColour_));
    w.WriteInteger(DefaultIndex);
}

void TSetliste::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    SetFontColour(TColor(r.ReadInteger()));
    DefaultIndex = r.ReadInteger();
    Select(DefaultIndex);
    update();
}

int TSetliste::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18140;
    TColor text = fontColour_;
    page.AddColor(Translate(QStringLiteral("Text")), text);
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    SetFontColour(text);
    update();
    return result;
}

void TSetliste::SaveState(IniFile& ini, const QString& prefix) {
    ini.WriteInteger(prefix + QLatin1Char('.') + ElementName, QStringLiteral("Index"), Index());
}

bool TSetliste::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    if (testOnly) return ini.ValueExists(section, QStringLiteral("Index"));
    // Selecting here loads nothing: only a click or a hotkey loads.
    const int index = ini.ReadInteger(section, QStringLiteral("Index"), DefaultIndex);
    if (index < list_->count()) Select(index);
    return true;
}

// ---------------------------------------------------------------- components

namespace {

TAuswahlliste* SelectionOf(const TIOBauteil& component) {
    return qobject_cast<TAuswahlliste*>(component.FrontElement);
}

TSetliste* SetlistOf(const TIOBauteil& component) {
    return qobject_cast<TSetliste*>(component.FrontElement);
}

// The list symbol's text under the body's centre, in grey bold Arial.
void DrawListText(QPainter& canvas, int x, int y, const QString& text) {
    const QString face = QStringLiteral("Arial");
    QFont font(DrawingFamily(face));
    font.setPixelSize(PixelSizeOfCell(face, 32));
    font.setBold(true);
    canvas.setFont(font);
    canvas.setPen(symbol::kGray);
    TextOutAt(canvas, x, y, text);
}

}  // namespace

TBTAuswahlliste::TBTAuswahlliste() {
    SetInputCount(0);
    SetOutputCount(5);
    FrontClassName = "TAuswahlliste";
    DesignatorPrefix = "LI";
    HelpContext = 18125;
    HasProperties = true;
}

void TBTAuswahlliste::AfterConstruction() {
    NameOutputs();
    TBTFront::AfterConstruction();
}

void TBTAuswahlliste::NameOutputs() {
    if (Outputs.empty()) return;
    Outputs[0].SetName(QStringLiteral("$"));
    if (OutputCount == 2) {
        Outputs[1].SetName(QStringLiteral("Z"));
        return;
    }
    const int k = OutputCount - 1;
    for (int j = 1; j <= k; ++j) Outputs[size_t(j)].SetName(QStringLiteral("D%1").arg(k - j));
}

QString TBTAuswahlliste::GetDefaultCaption() const {
    return tr3("Auswahlliste\rhexadezimal", "HEX selection", "Sélection HEX");
}

void TBTAuswahlliste::BindFrontElement(TFP_Element& element) {
    if (auto* list = qobject_cast<TAuswahlliste*>(&element)) {
        list->OnPropertiesChanged = [this, list, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.expired() && FrontElement == list) AdjustOutputs();
        };
    }
}

void TBTAuswahlliste::AdjustOutputs() {
    const TAuswahlliste* list = SelectionOf(*this);
    if (OutputCount == 2 || !list) return;
    const int64_t entries = list->Combo().count();
    int count = 3;
    while (count < OutputCountRange().Max && entries > (int64_t(1) << (count - 1))) ++count;
    SetOutputCount(count);
}

void TBTAuswahlliste::SimStart() {
    TBTFront::SimStart();
    Written.Set(-1);
    TAuswahlliste* list = SelectionOf(*this);
    if (!list) return;
    list->Combo().setMaxVisibleItems(std::max(1, list->Combo().count()));
    SetOutputText(0, list->Combo().currentText());
}

void TBTAuswahlliste::Calculate() {
    TAuswahlliste* list = SelectionOf(*this);
    if (!list) return;
    const int i = list->CurrentIndex;
    if (!Written.Take(i)) return;
    SetOutputText(0, list->Combo().currentText());
    if (OutputCount == 2) {
        SetOutputValue(1, i);
        return;
    }
    const int k = OutputCount - 1;
    // An index of -1 drives every bit high.
    for (int b = 0; b < k; ++b) SetOutputBit(k - b, (i >> b) & 1);
}

int TBTAuswahlliste::ShowProperties() {
    PropertyPage page;
    page.Caption = GetDefaultCaption();
    page.HelpContext = HelpContext;
    int mode = OutputCount == 2 ? 1 : 0;
    page.AddCombo(Translate(QStringLiteral("Ausgang")), mode,
                  {Translate(QStringLiteral("Digital")), Translate(QStringLiteral("Analog"))}, 120);
    const int result = SharedPropertyDialog().ShowModal(page);
    if (result == mrOk) {
        if (mode == 1) {
            SetOutputCount(2);
        } else {
            SetOutputCount(3);
            AdjustOutputs();
        }
    }
    return result;
}

void TBTAuswahlliste::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int xc = c.x(), yc = c.y();
    const QColor colour = Selected ? symbol::kRed : symbol::kSilver;
    canvas.save();
    canvas.setPen(symbol::SymbolPen(colour, 2));
    canvas.setBrush(colour);
    canvas.drawRect(QRect(QPoint(xc - 40, yc - 50), QPoint(xc + 40, yc - 26)));
    // The open triangle of a drop-down.
    canvas.setPen(symbol::SymbolPen(symbol::kBlack, 2));
    canvas.setBrush(Qt::NoBrush);
    const QPoint arrow[] = {{xc + 20, yc - 43}, {xc + 34, yc - 43}, {xc + 27, yc - 33}};
    canvas.drawPolygon(arrow, 3);
    DrawListText(canvas, xc - 30, yc - 20, QStringLiteral("HEX"));
    canvas.restore();
}

TBTSetliste::TBTSetliste() {
    SetInputCount(0);
    SetOutputCount(2);
    FrontClassName = "TSetliste";
    DesignatorPrefix = "SL";
    HelpContext = 18140;
}

void TBTSetliste::AfterConstruction() {
    NameOutputs();
    TBTFront::AfterConstruction();
}

void TBTSetliste::NameOutputs() {
    NamePins(Outputs, {"$", "i"});
}

QString TBTSetliste::GetDefaultCaption() const {
    return tr3("Setliste", "Set list", "Liste de réglages");
}

void TBTSetliste::PrepareSim() {
    TBTFront::PrepareSim();
    if (TSetliste* list = SetlistOf(*this)) list->RefreshList();
}

void TBTSetliste::Calculate() {
    const TSetliste* list = SetlistOf(*this);
    if (!list) return;
    SetOutputValue(1, list->Index());
    SetOutputText(0, list->SelectedText());
}

void TBTSetliste::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    canvas.save();
    DrawListText(canvas, c.x() - 30, c.y() - 20, QStringLiteral("SET"));
    canvas.restore();
}

// ---------------------------------------------------------------- registration

void registerListClasses(ElementRegistry& registry) {
    registry.Register(ElementKind::Of<TAuswahlliste>(QStringLiteral("TAuswahlliste"))
                          .OwnedBy<TBTAuswahlliste>(QStringLiteral("TBTAuswahlliste")));
    registry.Register(
        ElementKind::Of<TSetliste>(QStringLiteral("TSetliste")).OwnedBy<TBTSetliste>(QStringLiteral("TBTSetliste")));
}
