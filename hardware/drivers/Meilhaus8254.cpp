/*
 * Drives the 8254 counters of Meilhaus cards: one port writes a start value into a counter, the
 * other reads the count back into a pin. The interface holds the settings, and applyAddress copies
 * card type, counter and mode to both ports, so it has to follow each change of them. SimStart
 * loads the vendor library for the card type; until that has worked the ports return at once from
 * MachEsJetzt. The library bindings are static, one per card type, and shared by all interfaces of
 * that type.
 */
#include "hardware/drivers/Meilhaus8254.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/VendorBinding.h"
#include "platform/Rounding.h"

namespace {

using L = long;
// Indexes into the name arrays given to CounterBinding; the names there must stand in this order.
enum CounterEntry : size_t { CntWrite, CntRead, CntSource };

// A card type's counter binding: a handle of its own to the card's library, never freed (the
// card interfaces' bindings free theirs at shut-down).
struct CounterBinding {
    // Declared before the binding, which is built from it: members are initialised in the order of
    // their declaration.
    VendorLibrary library;
    VendorBinding<3> binding;
    CounterBinding(const char* vendorName, const std::array<const char*, 3>& names)
        : library(vendorName), binding(library, names) {}
    // The entries the type calls: the ME-1400 also sets the clock source.
    bool Ready(ME8254Card type) const {
        // For the other types a library without the CntInitSrc entry still counts as ready,
        // because SimStart sets a source only on the ME-1400.
        return type == ME8254Card::ME1400 ? binding.Has({CntWrite, CntRead, CntSource})
                                          : binding.Has({CntWrite, CntRead});
    }
};

// Makes the binding of a type at its first use. The enum value indexes three slots, so it must be
// 0 to 2; applyKonfig and readFromStream keep it there.
CounterBinding& Counter(ME8254Card type) {
    static std::array<std::unique_ptr<CounterBinding>, 3> bindings;
    const size_t i = size_t(type);
    if (!bindings[i]) {
        switch (type) {
        case ME8254Card::ME1400:
            bindings[i] = std::make_unique<CounterBinding>(
                "ME1400.dll", std::array<const char*, 3>{"me1400CntWrite", "me1400CntRead", "me1400CntInitSrc"});
            break;
        case ME8254Card::ME4600:
            // The ME-4600 is served by the library and entry names of the ME-4000.
            bindings[i] = std::make_unique<CounterBinding>(
                "ME4000.dll", std::array<const char*, 3>{"me4000CntWrite", "me4000CntRead", "me4000CntInitSrc"});
            break;
        case ME8254Card::ME8100:
            bindings[i] = std::make_unique<CounterBinding>(
                "ME8100.dll", std::array<const char*, 3>{"me8100CntWrite", "me8100CntRead", "me8100CntInitSrc"});
            break;
        }
    }
    return *bindings[i];
}

// The order must follow the values of ME8254Card, because applyKonfig casts the chosen item index
// to it.
const QStringList& TypeList() {
    static const QStringList list{"ME-1400", "ME-4600", "ME-8100"};
    return list;
}

// Both ends are included: 1 to 32 gives 32 items.
QStringList Numbered(const QString& prefix, int from, int to) {
    QStringList items;
    for (int n = from; n <= to; ++n) items << prefix + QString::number(n);
    return items;
}

// Counts, not highest values: counters run from 0 to 29. The dialog lists, the clamps in
// applyKonfig and the checks in readFromStream all use these limits.
constexpr int kCounters = 30;
constexpr int kModes = 6;
constexpr int kSources = 4;
// The ME-4600 takes the mode as an offset to this number, so mode 3 is sent as 0x50104; the other
// cards get the plain mode.
constexpr long kMe4600ModeBase = 0x50101;

}  // namespace

bool LoadMECounter(ME8254Card type) {
    CounterBinding& c = Counter(type);
    c.binding.Load();
    return c.Ready(type);
}

// Only asks and never loads, so the ports can call it at every step.
bool MECounterLoaded(ME8254Card type) {
    return Counter(type).Ready(type);
}

void UnloadMECountersForTests() {
    for (ME8254Card type : {ME8254Card::ME1400, ME8254Card::ME4600, ME8254Card::ME8100})
        Counter(type).library.Unload();
}

TME8254LadeRegister::TME8254LadeRegister() {
    name = tr3("Laderegister", "Load register", "Load register");
    // MachEsJetzt finds the pins by position: 0 is the start value, 1 the load signal.
    addPin(tr3("Startwert", "Initial value", "Initial value"), QStringLiteral("I"), 0.0L, 0.0L, false);
    addPin(tr3("Laden", "Load", "Load"), QStringLiteral("|LD"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TME8254LadeRegister::MachEsJetzt() {
    if (!MECounterLoaded(cardType) || pins.size() < 2) return;
    const bool load = isPinHigh(*pins[1]);
    // Only a change of the load pin goes on, and only the one from high to low writes. A pin held
    // low therefore loads the counter once, not at every step.
    if (load == lastLoad_) return;
    lastLoad_ = load;
    if (load) return;
    // Limited to the counter's 16 bits and rounded half to even.
    const Extended v = std::isnan(pins[0]->value) ? 0.0L : std::clamp(pins[0]->value, 0.0L, 65535.0L);
    // 70000 becomes 65535, -3 becomes 0 and 2.5 becomes 2. NaN has its own test above because
    // clamp would let it through.
    const long value = long(RoundHalfEven(v));
    const long code = cardType == ME8254Card::ME4600 ? kMe4600ModeBase + mode : mode;
    Counter(cardType).binding.Call(CntWrite, 0, L(address), L(counter), code, value);
}

TME8254CounterRegister::TME8254CounterRegister() {
    name = tr3("Zähler", "Counter", "Compteur");
    addPin(tr3("Zählerstand", "Count", "Count"), QStringLiteral("Z"), 0.0L, 0.0L, false);
    setInputFlag(true);
}

// Reads the count into the pin, then waits 10 ms, which limits the port to about 100 readings a
// second.
void TME8254CounterRegister::MachEsJetzt() {
    if (!MECounterLoaded(cardType) || pins.empty()) return;
    LibraryInt count;
    Counter(cardType).binding.Call(CntRead, 0, L(address), L(counter), count.Address());
    pins[0]->setPinValue(Extended(count.Value()));
    delayMs(10.0);
}

TME8254::TME8254() {
    name = tr3("Meilhaus 8254-Zähler", "Meilhaus 8254 counter", "Meilhaus 8254 counter");
    // The order matters: readFromStream expects two pins on the first port and one on the second.
    addPort(std::make_unique<TME8254LadeRegister>());
    addPort(std::make_unique<TME8254CounterRegister>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

QString TME8254::BiboName() const {
    return tr3("Meilhaus\r8254-Zähler", "Meilhaus\r8254 counter", "Meilhaus\rCompteur 8254");
}

bool TME8254::driverMissing() const {
    const CounterBinding& c = Counter(cardType);
    // Once the library is loaded its entries decide; before that the answer rests on whether the
    // library can be found, without loading it.
    return c.library.Loaded() ? !c.Ready(cardType) : !c.library.Findable();
}

QString TME8254::driverMissingText() const {
    return LibraryWithoutLinuxText(Counter(cardType).library);
}

void TME8254::DescribeActiveContent(ActiveContent& out) const {
    Counter(cardType).binding.DescribeLoad(out);
}

void TME8254::applyAddress() {
    TIOInterface::applyAddress();
    for (const auto& port : ports) {
        // The cast is unchecked, so each port of this interface must be a TME8254Port. The clock
        // source is not copied, as only SimStart uses it.
        auto& p = static_cast<TME8254Port&>(*port);
        p.cardType = cardType;
        p.counter = counter;
        p.mode = mode;
    }
}

void TME8254::SimStart() {
    TIOInterface::SimStart();
    applyAddress();
    // On failure the user is told and the run goes on with idle ports, since MECounterLoaded stays
    // false for them.
    if (!LoadMECounter(cardType)) {
        showDriverMissing(*this);
        return;
    }
    // The same condition as in CounterBinding::Ready, which has made sure that this entry exists.
    if (cardType == ME8254Card::ME1400)
        Counter(cardType).binding.Call(CntSource, 0, L(address), L(counter), L(source));
}

void TME8254::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    PropertyPage& page = *konfigDialog;
    typeEdit_ = int(cardType);
    // The item index is the address: address 0 is listed as number 1.
    cardEdit_ = address;
    counterEdit_ = counter;
    modeEdit_ = mode;
    sourceEdit_ = source;
    page.AddCombo(Translate(QStringLiteral("Typ")), typeEdit_, TypeList(), 135);
    page.AddCombo(Translate(QStringLiteral("Karte")), cardEdit_,
                  Numbered(Translate(QStringLiteral("Karte")) + QStringLiteral(" #"), 1, 32), 135);
    page.AddCombo(Translate(QStringLiteral("Zähler")), counterEdit_,
                  Numbered(Translate(QStringLiteral("Zähler")) + QLatin1Char(' '), 0, kCounters - 1), 135);
    page.AddCombo(Translate(QStringLiteral("Modus")), modeEdit_,
                  Numbered(Translate(QStringLiteral("Modus")) + QLatin1Char(' '), 0, kModes - 1), 135);
    page.AddCombo(QStringLiteral("Source"), sourceEdit_, {"SUB D", "1 MHZ", "10 MHZ", "PREVIOUS"}, 135);
}

void TME8254::applyKonfig() {
    // The dialog worked on copies, which are limited here before use: a negative index becomes 0.
    // The final applyAddress hands the new values to the ports.
    address = uint16_t(std::max(cardEdit_, 0));
    cardType = ME8254Card(std::clamp(typeEdit_, 0, 2));
    counter = std::clamp(counterEdit_, 0, kCounters - 1);
    mode = std::clamp(modeEdit_, 0, kModes - 1);
    source = std::clamp(sourceEdit_, 0, kSources - 1);
    TIOInterface::applyKonfig();
    rebuildPinList();
    applyAddress();
}

void TME8254::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteInteger(int(cardType));
    writer.WriteInteger(counter);
    writer.WriteInteger(mode);
    writer.WriteInteger(source);
}

void TME8254::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    if (ports[0]->pins.size() != 2 || ports[1]->pins.size() != 1)
        reader.Fail(QStringLiteral("TME8254: the counter's ports have other pins"));
    // Read in the order of writeToStream. The limits keep the card type a valid index for Counter.
    cardType = ME8254Card(reader.ReadCount(0, 2, "card type"));
    counter = reader.ReadCount(0, kCounters - 1, "counter number");
    mode = reader.ReadCount(0, kModes - 1, "counter mode");
    source = reader.ReadCount(0, kSources - 1, "clock source");
    applyAddress();
}
