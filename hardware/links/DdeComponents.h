#pragma once
// The DDE components: the server publishes each of its inputs as an item of the program's
// server conversation (topic "DDE"), named after the sheet, its designator and the input; the
// client shows the text of an item of another copy of the program on its output; the poke
// client also pokes the text of its input into that item on a falling clock edge.
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "core/model/GrundBT.h"
#include "core/sheet/NeighbourServices.h"

class TDdeClientConv;
class TDdeClientItem;
class TDdeServerItem;

class TBT_DDE_Server : public TGrundBT, public IDdeServerComponent {
public:
    TBT_DDE_Server();
    ~TBT_DDE_Server() override;
    const char* ClassName() const override { return "TBT_DDE_Server"; }

    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void Paint(QPainter& canvas) override;
    int ShowProperties() override;
    void SimStart() override;
    void Calculate() override;
    PinCountRange InputCountRange() const override { return {1, 16}; }

    // IDdeServerComponent
    void SetDdeSheetName(const QString& sheetName) override;
    void CreateDdeItems() override;
    void ClearItems();

    QString SheetName;
    // One item per input while the component has a designator number.
    const std::vector<std::unique_ptr<TDdeServerItem>>& Items() const { return items_; }

private:
    std::vector<std::unique_ptr<TDdeServerItem>> items_;
};

class TBT_DDE_Client : public TGrundBT, public IDdeClientComponent {
public:
    TBT_DDE_Client();
    ~TBT_DDE_Client() override;
    const char* ClassName() const override { return "TBT_DDE_Client"; }

    QString GetDefaultCaption() const override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;
    void SimStart() override;
    void SimStop() override;
    void Calculate() override;

    // IDdeClientComponent
    void ShareDdeConversation() override;

    bool Connected() const { return connected_; }
    TDdeClientConv* Conversation() const;

    QString Service;
    QString Topic;
    QString ItemName;

protected:
    void LoadFromStream(ValueReader& reader) override;
    // Tries a lost link again; shows the item's text while linked.
    void ClientStep();

    std::unique_ptr<TDdeClientItem> item_;
    bool connected_ = false;

private:
    QString lastText_;
    // The tick count of the last link attempt.
    uint32_t lastTry_ = 0;
};

class TBT_DDE_Client_Poke : public TBT_DDE_Client {
public:
    TBT_DDE_Client_Poke();
    const char* ClassName() const override { return "TBT_DDE_Client_Poke"; }
    void NameInputs() override;
    void Calculate() override;

    // Texts longer than this are cut before they are poked.
    static constexpr int kMaxPokeText = 1000;

private:
    bool lastClock_ = false;
};

class ClassRegistry;
void registerDdeClasses(ClassRegistry& registry);
