/*
 * Answers one stored number, Item, with two texts: the name of an information item and its present
 * value. The system items fill the front of the index range, and the items about the running
 * program follow directly after them. ItemNames and ItemText both rely on that split, so a new
 * item has to enter both at the same position. The properties page and the stream set Item, and
 * Calculate looks up both texts from it.
 */
#include "components/analog/StringInfo.h"

#include "components/analog/SysInfo.h"
#include "components/common/Conventions.h"
#include "core/services/Globals.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"

TBTStrInfo::TBTStrInfo() {
    SetInputCount(0);
    SetOutputCount(2);
    DesignatorPrefix = "$Inf";
    HelpContext = 35010;
    HasProperties = true;
}

QString TBTStrInfo::GetDefaultCaption() const {
    return QStringLiteral("$Info");
}

void TBTStrInfo::NameOutputs() {
    NamePins(Outputs, {"$N", "$I"});
}

const QStringList& TBTStrInfo::ItemNames() {
    static const QStringList names = sysitems::SystemItemNames() +
                                     QStringList{QStringLiteral("ZV - Caption"), QStringLiteral("ZV - SimFreq"),
                                                 QStringLiteral("ZV - ActiveFrontPanel"),
                                                 QStringLiteral("ZV - CompiledApplication")};
    return names;
}

QString TBTStrInfo::ItemText(int index) {
    if (index >= 0 && index < sysitems::kSystemItems) return sysitems::SystemItemText(index);
    TFrontplatte* panel = FrontplatteWindow();
    // In 64 bits: a stored item number may be any 32-bit value.
    switch (int64_t(index) - sysitems::kSystemItems) {
        case 0: return panel ? panel->windowTitle() : QString();
        case 1: return QString::number(StepsLastSecond);
        case 2: {
            const int page = panel && panel->MainDesign() ? panel->MainDesign()->AktiveFrontplatte() : 0;
            // Pages count from 0 inside and from 1 in the text, so without a panel or design the
            // text is "1".
            return QString::number(page + 1);
        }
        case 3: return RuntimeMode ? QStringLiteral("True") : QStringLiteral("False");
        default: return QString();
    }
}

int TBTStrInfo::ShowProperties() {
    PropertyPage page;
    PreparePage(page, *this, GetDefaultCaption());
    // The page works on a local copy; Item takes its value only after the dialog has returned.
    int item = Item;
    page.AddCombo(QStringLiteral("Info"), item, ItemNames(), 200);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    Item = item;
    return result;
}

void TBTStrInfo::SaveToStream(ValueWriter& writer) const {
    TBTStringBase::SaveToStream(writer);
    writer.WriteInteger(Item);
}

void TBTStrInfo::LoadFromStream(ValueReader& reader) {
    TBTStringBase::LoadFromStream(reader);
    // Must follow the base class's data, in the order SaveToStream wrote them.
    Item = reader.ReadInteger();
}

void TBTStrInfo::Calculate() {
    SetOutputText(kValue, ItemText(Item));
    // value() yields an empty string for a number outside the list, where operator[] would be
    // invalid.
    SetOutputText(kName, ItemNames().value(Item));
}

void registerStringInfoClasses(ClassRegistry& registry) {
    registry.Register<TBTStrInfo>(QStringLiteral("TBTStrInfo"));
}
