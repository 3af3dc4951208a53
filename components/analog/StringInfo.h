#pragma once
// The system-information component: the item chosen in its page names itself on "$N" and gives
// its value as text on "$I", read anew in every step. 67 items describe the computer and its
// settings, four the running program.
#include "components/analog/StringComponents.h"

class TBTStrInfo : public TBTStringBase {
public:
    enum Output { kName, kValue };
    static constexpr int kItems = 71;

    TBTStrInfo();
    const char* ClassName() const override { return "TBTStrInfo"; }
    QString GetDefaultCaption() const override;
    void NameOutputs() override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;
    void Calculate() override;

    // The 71 item names in index order.
    static const QStringList& ItemNames();
    // The value text of item `index`; empty outside 0..70.
    static QString ItemText(int index);

    int32_t Item = 0;

protected:
    void LoadFromStream(ValueReader& reader) override;
    QString SymbolText() const override { return QStringLiteral("INFO"); }
};

class ClassRegistry;
void registerStringInfoClasses(ClassRegistry& registry);
