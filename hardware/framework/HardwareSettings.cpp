/*
 * Visits the hardware interfaces of a sheet and its nested macros, giving each a section name.
 * Writing, reading and the public visitor share one walk, so the same sheet and starting counter
 * lead to the same names, which is what lets settings find their interface again.
 */
#include "hardware/framework/HardwareSettings.h"

#include "core/model/Makro.h"
#include "core/sheet/Platine.h"
#include "hardware/framework/BTHardware.h"
#include "platform/IniFile.h"

namespace {

template <class Visit>
void WalkHardware(TPlatine& sheet, int& counter, const Visit& visit) {
    // Components without an interface are passed over. At counter 1, prefix "X" and number 2 give
    // the section "1.X2".
    for (const auto& object : sheet.Objects())
        if (auto* hw = dynamic_cast<TBTHardware*>(object.get()); hw && hw->Interface())
            visit(*hw->Interface(), QString::number(counter) + QLatin1Char('.') + hw->DesignatorPrefix.str() +
                                        QString::number(hw->Number));
    // Macros come in a second pass, because they raise the counter and this sheet's own components
    // must all carry its number.
    for (const auto& object : sheet.Objects()) {
        auto* macro = dynamic_cast<TMakro*>(object.get());
        if (!macro) continue;
        // A macro counts even without an inner sheet. The counter is shared through the recursion:
        // from 1, the first macro is 2, a macro inside it 3, and the next one on the main sheet 4.
        ++counter;
        if (TPlatine* inner = macro->InnerSheet()) WalkHardware(*inner, counter, visit);
    }
}

}  // namespace

void VisitHardwareInterfaces(TPlatine& sheet, int& counter,
                             const std::function<void(TIOInterface& in, const QString& section)>& visit) {
    WalkHardware(sheet, counter, visit);
}

void WriteHardwareSettings(TPlatine& sheet, IniFile& ini, int& counter) {
    WalkHardware(sheet, counter,
                 [&ini](const TIOInterface& in, const QString& section) { in.saveSettings(ini, section); });
}

void ReadHardwareSettings(TPlatine& sheet, const IniFile& ini, int& counter) {
    WalkHardware(sheet, counter, [&ini](TIOInterface& in, const QString& section) { in.loadSettings(ini, section); });
}
