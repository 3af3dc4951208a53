/*
 * Plays a media file inside a front panel element and lets a circuit component steer it through
 * three inputs that act when they go low and a position in percent. The element owns a
 * MediaBackend and hands play, stop and seek on to it; the backend answers through OnChanged,
 * which refreshes the tool tip and repaints. In a run, Calculate turns falling inputs and changes
 * of "POS" into calls on the element and puts its position on the output. The medium is opened
 * after loading, after the property dialog and when a run ends, so a run does not open it itself.
 */
#include "frontpanel/MediaPlayer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/model/SymbolFonts.h"
#include "core/services/Files.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/PlainText.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/PanelGlobals.h"

namespace {

constexpr int kHelpContext = 18087;
// The values are pin indices: their order must stay that of the names in NameInputs.
enum Input { inRun, inStop, inRewind, inPosition };

// The area inside the frame: 128 x 96 with a frame of 2 gives 124 x 92 at (2, 2). An element
// narrower than its two frame sides gets width 0, not a negative one.
QRect InnerArea(const TFP_Element& e) {
    const int fw = e.FrameWidth();
    return QRect(fw, fw, std::max(0, e.width() - 2 * fw), std::max(0, e.height() - 2 * fw));
}

}  // namespace

// ---------------------------------------------------------------- element

TMediPlayer::TMediPlayer(QWidget* owner) : TFP_Element(owner), backend_(CreateMediaBackend()) {
    resize(128, 96);
    setFocusPolicy(Qt::ClickFocus);
    BackgroundFollowsPanel = true;
    Hint = QStringLiteral("Media");
    CreateHotkeys(10, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    HotkeyActions = std::make_unique<QStringList>(QStringList{
        QStringLiteral(" ---"), QStringLiteral("= RUN"), QStringLiteral("= STP"), QStringLiteral("= RST")});
    backend_->OnChanged = [this] {
        // The whole text on the pointer: the element may be too small for it.
        const QString tip = FileName.isEmpty() ? QString() : PlainToolTip(backend_->Problem());
        if (tip != toolTip()) setToolTip(tip);
        update();
    };
}

TMediPlayer::~TMediPlayer() = default;

QString TMediPlayer::MediaFile() const {
    return FindDataFile(FileName);
}

// The display size goes first because the backend takes it over when it opens the stream. Opening
// again drops the running stream, so the medium stands at its middle afterwards and does not play.
void TMediPlayer::OpenMedia() {
    if (FileName.isEmpty()) return;
    backend_->SetDisplay(this, InnerArea(*this));
    backend_->Open(MediaFile());
}

void TMediPlayer::Play() {
    backend_->Play();
}

void TMediPlayer::Stop() {
    backend_->Stop();
}

// Percent become the backend's fraction: 25 moves to 0.25 of the length.
void TMediPlayer::SetPositionPercent(Extended p) {
    backend_->Seek(double(p / 100));
}

// Position 30000 ms of 120000 ms gives 25. The length is 0 until the medium is ready, and the test
// then avoids a division by zero.
Extended TMediPlayer::PositionPercent() const {
    const int64_t length = backend_->Length();
    return length > 0 ? Extended(backend_->Position()) * 100 / Extended(length) : 0;
}

void TMediPlayer::HotkeyPress(int action) {
    switch (action) {
        case actRun:
            Play();
            break;
        case actStop:
            Stop();
            break;
        case actReset:
            // The element does not know "POS", so the component does the reset; until its SimStart
            // has bound OnReset, the hotkey has no effect.
            if (OnReset) OnReset(*this);
            break;
        default:
            break;
    }
}

void TMediPlayer::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    // The medium stays open (a drag in the designer resizes at every step): its pictures are
    // made at the new size.
    backend_->SetDisplay(this, InnerArea(*this));
}

// Ends play and sound after a run by opening the medium anew, which also puts it back at its
// middle.
void TMediPlayer::SimStop() {
    OpenMedia();
}

void TMediPlayer::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const QRect inner = InnerArea(*this);
    p.save();
    // The dotted border is black while the panel is edited and takes the panel's colour otherwise.
    p.setPen(QPen(ToQColor(userEdit() ? TColor(0) : PanelColor), 0, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    WinRectangle(p, WinRect::FromQRect(inner));
    // A video's picture, made at the size of the inner area.
    const QImage picture = FileName.isEmpty() ? QImage() : backend_->Picture();
    // Drawing into the rectangle scales a picture that was still made at the size before a resize.
    if (!picture.isNull()) p.drawImage(inner, picture);
    // What keeps the medium from playing stands in the element, in both modes (below a
    // picture that plays without its sound); the whole text is the element's tool tip.
    const QString problem = FileName.isEmpty() ? QString() : backend_->Problem();
    if (!problem.isEmpty()) {
        QFont font(DrawingFamily(QStringLiteral("Arial")));
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(QColor(128, 128, 128));
        const Qt::Alignment where = picture.isNull() ? Qt::AlignCenter : Qt::AlignHCenter | Qt::AlignBottom;
        p.drawText(inner.adjusted(3, 3, -3, -3), int(where) | Qt::TextWordWrap, problem);
    }
    p.restore();
}

void TMediPlayer::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteString(FileName);
}

void TMediPlayer::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    // The name follows the base part, as SaveToStream writes it, and is read whatever the version;
    // it must be there before OpenMedia.
    FileName = r.ReadString();
    OpenMedia();
}

int TMediPlayer::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = kHelpContext;
    page.AddCaption(QStringLiteral("Media"));
    page.AddFile(Translate(QStringLiteral("Datei")) + QStringLiteral(" [*.*]"), FileName, 255, 300,
                 QStringLiteral("Media (*.*)|*.*"), QString());
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    // Runs whatever the dialog returned, so the medium is back at its middle even when nothing was
    // changed.
    OpenMedia();
    update();
    return result;
}

// ---------------------------------------------------------------- component

namespace {

// Null when the component has no element or one of another class; callers test for it.
TMediPlayer* PlayerOf(const TIOBauteil& component) {
    return qobject_cast<TMediPlayer*>(component.FrontElement);
}

// "POS" within 0 ... 100; a value that is not a number counts as 0.
Extended LimitedPercent(Extended p) {
    // Not written as p < 0, because a NaN fails every comparison and would slip through. It would
    // then differ from LastPosition in every step and cause a move each time. So -5 and NaN give
    // 0, and 150 gives 100.
    if (!(p >= 0)) return 0;
    return std::min<Extended>(p, 100);
}

}  // namespace

TBTMediaPlayer::TBTMediaPlayer() {
    SetInputCount(4);
    SetOutputCount(1);
    FrontClassName = "TMediPlayer";
    DesignatorPrefix = "MPL";
    HelpContext = kHelpContext;
}

void TBTMediaPlayer::AfterConstruction() {
    NameInputs();
    NameOutputs();
    TBTFront::AfterConstruction();
}

void TBTMediaPlayer::NameInputs() {
    NamePins(Inputs, {"|RUN", "|STP", "|RST", "POS"});
}

void TBTMediaPlayer::NameOutputs() {
    NamePins(Outputs, {"POS"});
}

QString TBTMediaPlayer::GetDefaultCaption() const {
    return tr3("Medienwiedergabe", "Media player", "Lecteur Media");
}

QString TBTMediaPlayer::GetMediaFile() const {
    const TMediPlayer* player = PlayerOf(*this);
    return player ? player->MediaFile() : QString();
}

QStringList TBTMediaPlayer::BundledFiles() const {
    const QString file = GetMediaFile();
    // Without a file the list is empty, rather than holding one empty name.
    return file.isEmpty() ? QStringList() : QStringList{file};
}

void TBTMediaPlayer::SimStart() {
    if (TMediPlayer* player = PlayerOf(*this)) {
        // The weak pointer is tested first, since FrontElement may only be read while the
        // component still exists.
        player->OnReset = [this, player, alive = std::weak_ptr<int>(alive_)](TFP_Element&) {
            // The element may outlive the component or its pairing.
            if (!alive.expired() && FrontElement == player) Reset();
        };
    }
    // The first step sets the position from "POS".
    LastPosition = LastPosition - 50;
    // An input low now and at the end of the last run (or low in the first run) falls in the
    // first step.
    LastRun = !LastRun;
    // With |STP low at the end of the last run, LastStop is false and becomes true here; if it is
    // still low, the first Calculate sees a fall and stops the player.
    LastStop = !LastStop;
    LastRewind = !LastRewind;
}

// The inputs act on the change from high to low, so one held low acts once. |STP is handled after
// |RUN and wins when both fall in the same step.
void TBTMediaPlayer::Calculate() {
    TMediPlayer* player = PlayerOf(*this);
    const bool run = GetInputBit(inRun), stop = GetInputBit(inStop), rewind = GetInputBit(inRewind);
    const Extended p = LimitedPercent(GetInputValue(inPosition));
    if (player) {
        if (LastRun && !run) player->Play();
        if (LastStop && !stop) player->Stop();
        if (LastRewind && !rewind) {
            player->Stop();
            player->SetPositionPercent(p);
            // Remembered here so that the comparison at the end of the step does not move the
            // medium a second time.
            LastPosition = p;
        }
    }
    LastRun = run;
    LastStop = stop;
    LastRewind = rewind;
    // Read before a changed "POS" is applied below: when it jumps from 20 to 70, this step still
    // puts out the old position.
    SetOutputValue(0, player ? player->PositionPercent() : 0);
    // Only a change moves the medium; a constant "POS" lets it play on instead of pulling it back
    // in every step.
    if (p != LastPosition) {
        if (player) player->SetPositionPercent(p);
        LastPosition = p;
    }
}

// Called by the element's "= RST" hotkey through OnReset; the medium stays stopped at "POS" until
// the next play.
void TBTMediaPlayer::Reset() {
    TMediPlayer* player = PlayerOf(*this);
    if (!player) return;
    const Extended p = GetInputValue(inPosition);
    player->Stop();
    player->SetPositionPercent(p);
    LastPosition = p;
}

void TBTMediaPlayer::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCaption(canvas, QStringLiteral("Media"), ToQColor(Selected ? TColor(0x0000FF) : TColor(Colour)));
}

// ---------------------------------------------------------------- registration

void registerMediaPlayerClasses(ElementRegistry& registry) {
    // The element's name here is the one the component's constructor puts in FrontClassName;
    // change both together.
    registry.Register(ElementKind::Of<TMediPlayer>(QStringLiteral("TMediPlayer"))
                          .OwnedBy<TBTMediaPlayer>(QStringLiteral("TBTMediaPlayer")));
}
