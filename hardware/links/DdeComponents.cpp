#include "hardware/links/DdeComponents.h"

#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "hardware/links/DdeLink.h"
#include "platform/Clock.h"

namespace {

constexpr int kDdeServerHelp = 18859;
constexpr int kDdeClientHelp = 18862;
// A lost link is tried again once this long has passed since the last attempt.
constexpr uint32_t kDdeRetryMs = 3000;

// When a DDE server last changed an item; one stamp for all of them, so that the whole program
// changes at most one item per millisecond.
int64_t& DdeServerStamp() {
    static int64_t stamp = 0;
    return stamp;
}

void PaintDdeSymbol(TGrundBT& c, QPainter& canvas) {
    c.TGrundBT::Paint(canvas);
    c.DrawCaption(canvas, QStringLiteral("DDE"), MarkColour(c));
}

}  // namespace

// ---------------------------------------------------------------- server

TBT_DDE_Server::TBT_DDE_Server() {
    // The program's server conversation is there from the first server component on.
    DdeServerConversation();
    DesignatorPrefix = "DDES";
    SetInputCount(4);
    SetOutputCount(0);
    HelpContext = kDdeServerHelp;
    HasProperties = true;
    SheetName = QStringLiteral("MAIN");
}

TBT_DDE_Server::~TBT_DDE_Server() {
    ClearItems();
}

QString TBT_DDE_Server::GetDefaultCaption() const {
    return tr3("DDE Server", "DDE server", "Serveur DDE");
}

void TBT_DDE_Server::NameInputs() {
    for (size_t i = 0; i < Inputs.size(); ++i) Inputs[i].SetName((QStringLiteral("S") + QString::number(i)).left(10));
}

void TBT_DDE_Server::Paint(QPainter& canvas) {
    PaintDdeSymbol(*this, canvas);
}

int TBT_DDE_Server::ShowProperties() {
    const int result = ShowInputCountPage(*this, 1, 16);
    ClearItems();
    CreateDdeItems();
    return result;
}

void TBT_DDE_Server::SetDdeSheetName(const QString& sheetName) {
    SheetName = sheetName;
    ClearItems();
}

void TBT_DDE_Server::CreateDdeItems() {
    if (Number <= 0) return;
    ClearItems();
    for (int i = 0; i < InputCount; ++i) {
        auto item = std::make_unique<TDdeServerItem>(DdeItemName(SheetName, DesignatorPrefix.str(), Number, i),
                                                     QStringLiteral("0"));
        item->Attach(&DdeServerConversation());
        items_.push_back(std::move(item));
    }
}

void TBT_DDE_Server::ClearItems() {
    items_.clear();
}

void TBT_DDE_Server::SimStart() {
    TGrundBT::SimStart();
    DdeServerStamp() = CurrentClock().PerfCounter();
}

void TBT_DDE_Server::Calculate() {
    const Clock& clock = CurrentClock();
    const int64_t now = clock.PerfCounter();
    if ((now - DdeServerStamp()) * 1000 < clock.PerfFrequency()) return;
    const size_t n = std::min(items_.size(), size_t(InputCount));
    for (size_t i = 0; i < n; ++i) {
        const QString text = GetInputText(int(i));
        if (text == items_[i]->Text()) continue;
        items_[i]->SetText(text);
        // Only a server that changed an item takes the millisecond: one with nothing new leaves
        // it to the next.
        DdeServerStamp() = now;
        return;
    }
}

// ---------------------------------------------------------------- client

TBT_DDE_Client::TBT_DDE_Client() : item_(std::make_unique<TDdeClientItem>()) {
    FreeSharedDdeConversations = FreeDdeClientConversations;
    DesignatorPrefix = "DDEC";
    SetInputCount(0);
    SetOutputCount(1);
    HelpContext = kDdeClientHelp;
    HasProperties = true;
    item_->OnConversationClosed = [this] { connected_ = false; };
}

TBT_DDE_Client::~TBT_DDE_Client() = default;

QString TBT_DDE_Client::GetDefaultCaption() const {
    return tr3("DDE Client", "DDE client", "Client DDE");
}

void TBT_DDE_Client::NameOutputs() {
    Outputs.at(0).SetName(QStringLiteral("$"));
}

void TBT_DDE_Client::Paint(QPainter& canvas) {
    PaintDdeSymbol(*this, canvas);
}

int TBT_DDE_Client::ShowProperties() {
    PropertyPage page;
    page.Caption = GetUserName();
    page.HelpContext = 0;
    page.AddEdit(Translate(QStringLiteral("Server")), Service, 0, 200);
    page.AddEdit(Translate(QStringLiteral("Thema")), Topic, 0, 200);
    page.AddEdit(Translate(QStringLiteral("Objekt")), ItemName, 0, 200);
    AddOptionsTail(page, *this);
    return SharedPropertyDialog().ShowModal(page);
}

void TBT_DDE_Client::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteString(Service);
    writer.WriteString(Topic);
    writer.WriteString(ItemName);
}

void TBT_DDE_Client::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    Service = reader.ReadString();
    Topic = reader.ReadString();
    ItemName = reader.ReadString();
}

TDdeClientConv* TBT_DDE_Client::Conversation() const {
    return item_->DdeConv();
}

void TBT_DDE_Client::ShareDdeConversation() {
    TDdeClientConv& conv = SharedDdeConversation(Service, Topic);
    DdeLinking = true;
    connected_ = conv.SetLink(Service, Topic);
    DdeLinking = false;
    item_->SetDdeConv(&conv);
}

void TBT_DDE_Client::SimStart() {
    TGrundBT::SimStart();
    if (connected_) item_->SetDdeItem(ItemName);
    // The first text read differs from the last one output, so that it is output.
    lastText_ += QLatin1Char('x');
    lastTry_ = CurrentClock().TickCount();
}

void TBT_DDE_Client::SimStop() {
    connected_ = false;
    item_->SetDdeConv(nullptr);
    // The next run names it anew, after its link.
    item_->SetDdeItem(QString());
}

void TBT_DDE_Client::ClientStep() {
    if (!connected_) {
        // Tried again once enough time has passed, however slow the steps are: a test for a
        // tick count that is an exact multiple would miss every step of a slow run.
        const uint32_t now = CurrentClock().TickCount();
        if (now - lastTry_ < kDdeRetryMs) return;
        lastTry_ = now;
        TDdeClientConv* conv = item_->DdeConv();
        if (!conv) return;
        DdeLinking = true;
        if (conv->SetLink(Service, Topic)) {
            connected_ = true;
            item_->SetDdeItem(ItemName);
        }
        DdeLinking = false;
        return;
    }
    // Until the partner has told the item's text there is nothing new to show.
    if (item_->HasText() && item_->Text() != lastText_) {
        lastText_ = item_->Text();
        SetOutputText(0, lastText_);
    }
}

void TBT_DDE_Client::Calculate() {
    ClientStep();
}

// ---------------------------------------------------------------- poke client

TBT_DDE_Client_Poke::TBT_DDE_Client_Poke() {
    DesignatorPrefix = "DDECP";
    SetInputCount(2);
}

void TBT_DDE_Client_Poke::NameInputs() {
    Inputs.at(0).SetName(QStringLiteral("$"));
    Inputs.at(1).SetName(QStringLiteral("|CLK"));
}

void TBT_DDE_Client_Poke::Calculate() {
    ClientStep();
    if (!connected_) return;
    const bool level = GetInputBit(1);
    if (level == lastClock_) return;
    lastClock_ = level;
    if (level) return;
    if (TDdeClientConv* conv = item_->DdeConv())
        conv->PokeData(ItemName, GetInputText(0).left(kMaxPokeText));
}

void registerDdeClasses(ClassRegistry& registry) {
    registry.Register<TBT_DDE_Server>(QStringLiteral("TBT_DDE_Server"));
    registry.Register<TBT_DDE_Client>(QStringLiteral("TBT_DDE_Client"));
    registry.Register<TBT_DDE_Client_Poke>(QStringLiteral("TBT_DDE_Client_Poke"));
}
