/*
 * Gives device drivers shared helpers for settings, pin layout, refresh pacing and configuration
 * dialogs. The helpers hold no state of their own: they work on the interface, port, page or time
 * stamp the caller passes in. The configuration helpers answer a modal result, and where they
 * refuse, they call cancelKonfig before returning mrCancel. The port direction rows are a pair:
 * one function adds them to a page, the other finds them there again by caption.
 */
#include "hardware/framework/DriverFrame.h"

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/IoPorts.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

void saveDeviceSetting(const TIOInterface& in, IniFile& ini, const QString& section) {
    ini.WriteString(section, QStringLiteral("Name"), in.name);
    ini.WriteString(section, QStringLiteral("Device"), Hex4(in.address));
}

void loadDeviceSetting(TIOInterface& in, const IniFile& ini, const QString& section) {
    // A missing key reads as address 0. The address has to be set before applyAddress, which
    // passes it on to the ports.
    in.address = hexToWord(ini.ReadString(section, QStringLiteral("Device"), QStringLiteral("0000")));
    in.applyAddress();
}

std::vector<size_t> portPinCounts(const TIOInterface& in) {
    std::vector<size_t> counts;
    for (const auto& port : in.ports) counts.push_back(port->pins.size());
    return counts;
}

void expectPortPinCounts(const ValueReader& reader, const TIOInterface& in, const std::vector<size_t>& expected) {
    const std::vector<size_t> found = portPinCounts(in);
    // Stops at the shorter of the two lists, so neither is read past its end.
    for (size_t i = 0; i < found.size() && i < expected.size(); ++i)
        if (found[i] != expected[i])
            reader.Fail(QStringLiteral("%1: port %2 has %3 pins instead of %4")
                            .arg(QString::fromLatin1(in.ClassName()))
                            .arg(i)
                            .arg(found[i])
                            .arg(expected[i]));
}

void AddBaseAddressRow(PropertyPage& page, QString& addressText) {
    page.AddEdit(Translate(QStringLiteral("Basisadresse")) + QStringLiteral(" [hex]"), addressText, 4, 50);
}

void AddNumberedDigitalPins(TIOPort& port, const QString& description, const char* idPrefix, int first, int last) {
    port.clearPins();
    // Both ends are included: first 1 and last 8 make eight pins. With first above last the port
    // is left without pins.
    for (int n = first; n <= last; ++n)
        port.addPin(description + QString::number(n), QString::fromLatin1(idPrefix) + QString::number(n), 0.0L, 5.0L,
                    false);
}

// Blanks around the number are accepted, but "12.5" or an empty text is not. On failure `out`
// keeps its old value.
bool ReadDecimalRow(const TIOInterface& in, const QString& text, int32_t& out) {
    bool ok = false;
    const int32_t value = text.trimmed().toInt(&ok);
    if (ok) {
        out = value;
        return true;
    }
    showHardwareWarning(in.name, tr3("'%1' ist kein gültiger Integerwert", "'%1' is not a valid integer value",
                                     "'%1' n'est pas une valeur entière correcte")
                                     .arg(text));
    return false;
}

bool RefreshDue(uint32_t& stamp, uint32_t periodMs) {
    const uint32_t now = CurrentClock().TickCount();
    // After this step the difference is 0, so the call answers false and a full period starts from
    // the new stamp. In the normal case, with stamp 5000 and period 1000, tick 6000 is not yet due
    // and 6001 is.
    if (now < stamp) stamp = now;
    if (now - stamp <= periodMs) return false;
    stamp = now;
    return true;
}

int RefuseKonfig(TIOInterface& in) {
    showDriverMissing(in);
    in.cancelKonfig();
    return mrCancel;
}

int ShowKonfigWithDecimals(TIOInterface& in, std::initializer_list<const QString*> decimals) {
    // The qualified name bypasses virtual dispatch, so a driver's own showKonfig can call this
    // helper without calling itself again.
    const int result = in.TIOInterface::showKonfig();
    if (result != mrOk) return result;
    // The numbers are only checked here and then dropped; the caller converts the texts itself.
    // The first bad text ends the loop, so one message appears at most.
    for (const QString* text : decimals) {
        int32_t number = 0;
        if (!ReadDecimalRow(in, *text, number)) {
            in.cancelKonfig();
            return mrCancel;
        }
    }
    return result;
}

namespace {
// These captions are also the keys by which ReadPortDirectionRows finds the rows, so both
// functions must use this one array.
const char* const kPortDirectionRows[4] = {"Port A", "Port B", "Port CL", "Port CH"};
}  // namespace

void AddPortDirectionRows(PropertyPage& page, std::array<int, 4>& choices, const QStringList& items,
                          const std::function<void()>& changed) {
    page.AddCaption(Translate(QStringLiteral("Richtung")));
    // The callback is captured by value, because the row keeps it after this function has
    // returned. Each row is bound to its element of `choices`, which must therefore outlive the
    // page's use.
    for (size_t i = 0; i < 4; ++i)
        page.AddCombo(QString::fromLatin1(kPortDirectionRows[i]), choices[i], items, 100).OnChange =
            [changed](TProp&) { changed(); };
}

void ReadPortDirectionRows(const PropertyPage& page, const std::function<void(size_t group, bool input)>& apply) {
    // A row that is absent or is no combo gives a null pointer and is skipped. Index 0 means
    // input; any other index is passed on as output.
    for (size_t i = 0; i < 4; ++i)
        if (const auto* combo = dynamic_cast<const TComboProp*>(page.Find(QString::fromLatin1(kPortDirectionRows[i]))))
            apply(i, combo->ItemIndex == 0);
}
