/*
 * Passes text between parts of a sheet without a drawn connection, and switches the page of the
 * front panel. At SimStart a target looks up its source by name and keeps a pointer to it; during
 * the run the source stores its input in Text and the target copies that to its output. The name
 * is therefore the link, and a renamed part keeps its old connection until the next SimStart. The
 * page switch works on its own: it waits for a falling input and calls the panel window directly.
 */
#include "components/digital/Jumps.h"

#include <QPainter>

#include "components/common/Conventions.h"
#include "core/model/SymbolFonts.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Frontplatte.h"

using symbol::kSilver;
using symbol::SymbolPen;

namespace {

constexpr int kJumpHelp = 18532;
constexpr int kActivateHelp = 18580;
constexpr int kLastPage = 50;
// The name a target has while it has no source.
const QString kNoSource = QStringLiteral("?");

QString JumpCaption() {
    return tr3("Sprung", "Jump", "Report");
}

}  // namespace

// ---------------------------------------------------------------- the arrow

TJumpBase::TJumpBase() {
    HasProperties = true;
    HelpContext = kJumpHelp;
}

// Takes off the same 20 units above and below by which Paint sets the arrow in from the body; a
// change to one needs the other.
QRect TJumpBase::GetBounds() const {
    QRect r = TGrundBT::GetBounds();
    r.setTop(r.top() + 20);
    r.setBottom(r.bottom() - 20);
    return r;
}

void TJumpBase::Paint(QPainter& canvas) {
    canvas.save();
    // Only the stubs: the target's "$" is no label to show.
    const QColor colour = MarkColour(*this);
    auto stub = [&](const TBauteilPin& p, bool isInput) {
        canvas.setPen(SymbolPen(p.Connected || Selected ? colour : kSilver, 3));
        // A stub runs from the pin towards the body: to the right for an input, to the left for an
        // output, and the other way round when mirrored.
        const bool left = isInput != Mirrored;
        canvas.drawLine(p.X, p.Y, left ? p.X + p.StubLength : p.X - p.StubLength, p.Y);
    };
    for (const TBauteilPin& p : Inputs) stub(p, true);
    for (const TBauteilPin& p : Outputs) stub(p, false);
    const int l = BodyRect.left(), r = BodyRect.right(), t = BodyRect.top(), b = BodyRect.bottom();
    const int mid = (t + b) / 2;
    // Reflects a position within the body: with l = 0 and r = 100 the shoulder at 85 moves to 15
    // and the tip at 100 to 0. All five corners pass through it, so one outline serves both
    // directions.
    auto x = [&](int at) { return Mirrored ? l + r - at : at; };
    const QPoint arrow[] = {{x(l), t + 20}, {x(r - 15), t + 20}, {x(r), mid}, {x(r - 15), b - 20},
                            {x(l), b - 20}};
    canvas.setPen(SymbolPen(colour, 3));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPolygon(arrow, 5);
    canvas.restore();
    // Centres the name on the shaft, leaving out the 15 units of the head. For a body from 0 to
    // 100 that gives 42, or 57 when mirrored.
    const int centre = Mirrored ? l + (r - l + 15) / 2 : l + (r - l - 15) / 2;
    canvas.save();
    // The width is measured at the height of 25 that DrawMarkText is given below, otherwise the
    // name would sit off centre. Saving and restoring keeps the font from staying on the canvas.
    canvas.setFont(ArialOfCellHeight(25));
    const int width = QFontMetrics(canvas.font()).horizontalAdvance(UserName);
    canvas.restore();
    DrawMarkText(canvas, *this, centre - width / 2, mid - 12, 25, UserName);
}

// ---------------------------------------------------------------- the source

TBTJump::TBTJump() {
    SetInputCount(1);
    SetOutputCount(0);
    DesignatorPrefix = "JMP";
}

QString TBTJump::GetDefaultCaption() const {
    return JumpCaption();
}

void TBTJump::NameInputs() {
    for (TBauteilPin& p : Inputs) p.SetName(QString());
}

void TBTJump::Calculate() {
    // Only stores the text; targets fetch it when they are calculated. A target calculated before
    // its source in a step therefore passes on the text of the step before.
    Text = GetInputText(0);
}

int TBTJump::ShowProperties() {
    QString name = UserName;
    PropertyPage page;
    PreparePage(page, *this, JumpCaption());
    page.AddEdit(tr3("Name", "Name", "Nom"), name, 6, 80);
    const int result = SharedPropertyDialog().ShowModal(page);
    // The name is edited in a local copy and taken over on OK only. Targets that name this source
    // keep the old name and must be set to the new one to find it again.
    if (result == mrOk) SetUserName(name);
    return result;
}

// ---------------------------------------------------------------- the target

TBTJumpTarget::TBTJumpTarget() {
    SetInputCount(0);
    SetOutputCount(1);
    DesignatorPrefix = "JMPT";
    // For a target, UserName holds the name of the source it wants, not a name of its own.
    UserName = kNoSource;
}

QString TBTJumpTarget::GetDefaultCaption() const {
    return JumpCaption() + QStringLiteral(" (") + tr3("Ziel", "Destination", "Destination") + QStringLiteral(")");
}

void TBTJumpTarget::NameOutputs() {
    for (TBauteilPin& p : Outputs) p.SetName(QStringLiteral("$"));
}

void TBTJumpTarget::SimStart() {
    // Cleared first, so that a target whose source was renamed or removed does not keep the
    // pointer of the last run. CollectJumps comes before the list is read.
    Source = nullptr;
    if (!Sheet) return;
    Sheet->CollectJumps();
    // Case counts here, unlike in the dialog's preselection; the last equal name wins.
    for (TIOBauteil* c : Sheet->JumpList)
        if (auto* jump = dynamic_cast<const TBTJump*>(c); jump && jump->UserName == UserName) Source = jump;
}

void TBTJumpTarget::Calculate() {
    // Without a source the output is left untouched.
    if (Source) SetOutputText(0, Source->Text);
}

int TBTJumpTarget::ShowProperties() {
    QStringList names;
    if (Sheet) {
        Sheet->CollectJumps();
        for (const TIOBauteil* c : Sheet->JumpList) names << c->UserName;
    }
    // Stays at -1 when no name fits, so nothing is preselected. A target named "bus" finds a
    // source "Bus" here, and OK then stores the exact spelling that SimStart needs.
    int choice = -1;
    for (int i = 0; i < names.size() && choice < 0; ++i)
        if (names[i].compare(UserName, Qt::CaseInsensitive) == 0) choice = i;
    PropertyPage page;
    PreparePage(page, *this, GetDefaultCaption());
    page.AddCombo(JumpCaption(), choice, names, 100);
    const int result = SharedPropertyDialog().ShowModal(page);
    // The choice indexes the names gathered above. Confirming without a valid choice, as on a
    // sheet without jumps, sets the target back to "?".
    if (result == mrOk) SetUserName(choice >= 0 && choice < names.size() ? names[choice] : kNoSource);
    return result;
}

// ---------------------------------------------------------------- the page switch

TBTFPActivate::TBTFPActivate() {
    SetInputCount(1);
    SetOutputCount(0);
    DesignatorPrefix = "FPA";
    HelpContext = kActivateHelp;
    HasProperties = true;
}

void TBTFPActivate::AfterConstruction() {
    TGrundBT::AfterConstruction();
    NameAfterKind(*this);
}

QString TBTFPActivate::GetDefaultCaption() const {
    return tr3("Frontplatte\raktivieren", "Front Panel\rActivate", "Activation\rPanneau de contr.");
}

QString TBTFPActivate::GetHint() const {
    return TGrundBT::GetHint() + QStringLiteral("\r# ") + QString::number(Page);
}

void TBTFPActivate::NameInputs() {
    for (TBauteilPin& p : Inputs) p.SetName(QStringLiteral("|CLK"));
}

void TBTFPActivate::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint centre = BodyCentre(*this);
    DrawMarkText(canvas, *this, centre.x() - 30, centre.y() - 34, 35, QStringLiteral("FPA"));
}

void TBTFPActivate::SimStart() {
    // An input that is low from the beginning is no fall; it has to go high first.
    PreviousLevel = false;
}

void TBTFPActivate::Calculate() {
    // Acts once per fall: the old level is compared before it is replaced at the end, so an input
    // that stays low does not switch again. Page counts from 1 but the panel call from 0, so page
    // 3 is passed as 2.
    const bool level = GetInputBit(0);
    if (PreviousLevel && !level) {
        // Synchronous, as a sent message; without a panel window nothing happens.
        if (TFrontplatte* panel = FrontplatteWindow()) panel->wm_FPActivate(Page - 1);
    }
    PreviousLevel = level;
}

int TBTFPActivate::ShowProperties() {
    // The spin box works on a copy, so cancelling keeps the page. A new page takes effect at the
    // next falling edge, as Calculate reads it only then.
    int page = Page;
    PropertyPage rows;
    PreparePage(rows, *this, GetUserName());
    rows.AddSpin(tr3("Frontplatte", "Front panel", "Panneau de contrôle") + QStringLiteral(" #"), page, 1,
                 kLastPage, 64);
    AddOptionsTail(rows, *this);
    const int result = SharedPropertyDialog().ShowModal(rows);
    if (result == mrOk) Page = page;
    return result;
}

void TBTFPActivate::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    // Stored as counted from 1, after the base record; LoadFromStream expects it in the same
    // place.
    writer.WriteInteger(Page);
}

void TBTFPActivate::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    Page = reader.ReadInteger();
}

// The names registered here equal the texts that ClassName returns in each class; keep both alike
// when renaming.
void registerJumpClasses(ClassRegistry& registry) {
    registry.Register<TBTJump>(QStringLiteral("TBTJump"));
    registry.Register<TBTJumpTarget>(QStringLiteral("TBTJumpTarget"));
    registry.Register<TBTFPActivate>(QStringLiteral("TBTFPActivate"));
}
