/*
 * Runs Meilhaus ME cards through their vendor libraries, which are loaded at run time and reached
 * by entry name. One binding per card family is shared by the cards and ports of that family. At a
 * start the card loads the library, applies its address, starts its ports and then reports a
 * missing driver. In a step, a port leaves at once while its binding is not ready; otherwise it
 * moves values between its pins and the card. The settings dialogs work on the Edit fields,
 * preview some changes on the live ports, and take the final values over in applyKonfig.
 */
#include "hardware/drivers/MeilhausCards.h"

#include <QLabel>
#include <algorithm>
#include <vector>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/VendorBinding.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"

namespace {

// A card family's library: the entries looked up by name, and those the family calls.
template <size_t N>
class BoundLibrary final : public MeLibrary {
public:
    // The names are stored in the order of the family's enum, because an enum value is the index
    // given to binding.Call. The list in called holds the indexes that Ready and Missing ask
    // about.
    BoundLibrary(VendorLibrary& library, const std::array<const char*, N>& names, std::vector<size_t> called)
        : binding(library, names), called_(std::move(called)) {}
    bool Load() override { return binding.Load(); }
    // Asks only for the entries in called_. An ME-1400 library without the two interrupt entries,
    // indexes 0 and 1, can therefore still be ready, since its list is 2, 3, 4.
    bool Ready() const override { return binding.Has(called_); }
    bool Missing() const override { return binding.Missing(called_); }
    void DescribeLoad(ActiveContent& out) const override { binding.DescribeLoad(out); }
    const VendorLibrary& Library() const override { return binding.Library(); }

    // Public because the ports call the entries directly through it, past the MeLibrary interface.
    VendorBinding<N> binding;

private:
    std::vector<size_t> called_;
};

// Integer arguments go to the libraries widened to long (VendorBinding.h).
using L = long;

// The order must match the names passed in Me4000 below: AOSingle is 3 and so selects
// "me4000AOSingle". An entry added in the middle has to be added to both, and the index list
// extended.
enum Me4000Entry : size_t { AISingle, AIDigitToVolt, AOVoltToDigit, AOSingle, DIOConfig, DIOGetByte, DIOSetByte };
BoundLibrary<7>& Me4000() {
    // Built at the first call and kept until the process ends, so the references held by cards
    // stay valid. Building it loads nothing; that waits for Load.
    static BoundLibrary<7> lib(ME4000Library(),
                               {"me4000AISingle", "me4000AIDigitToVolt", "me4000AOVoltToDigit", "me4000AOSingle",
                                "me4000DIOConfig", "me4000DIOGetByte", "me4000DIOSetByte"},
                               {0, 1, 2, 3, 4, 5, 6});
    return lib;
}

enum Me630Entry : size_t { GetTTLByte, GetOptoByte, SetRelayWord, GetRelayWord };
BoundLibrary<4>& Me630() {
    static BoundLibrary<4> lib(ME630Library(),
                               {"_me630DIGetTTLByte", "_me630DIGetOptoByte", "_me630DOSetRelayWord",
                                "_me630DIGetRelayWord"},
                               {0, 1, 2, 3});
    return lib;
}

// The ME-94, ME-95 and ME-96 share one library but have separate entries per card. The list in
// Me9x names all six, so an ME-94 also needs the entries of its two relatives before it counts as
// ready.
enum Me9xEntry : size_t { Me94DisableInt, Me96DisableInt, Me94DIGetByte, Me96DIGetByte, Me95DOSetByte, Me96DOSetByte };
BoundLibrary<6>& Me9x() {
    static BoundLibrary<6> lib(ME9xLibrary(),
                               {"me94DisableInt", "me96DisableInt", "me94DIGetByte", "me96DIGetByte", "me95DOSetByte",
                                "me96DOSetByte"},
                               {0, 1, 2, 3, 4, 5});
    return lib;
}

// The two interrupt entries are looked up but stand outside the index list, as they are not called
// by the ports below. The same holds for the first two of the ME-8100.
enum Me1400Entry : size_t { Me1400EnableInt, Me1400DisableInt, Me1400SetDirection, Me1400GetByte, Me1400SetByte };
BoundLibrary<5>& Me1400() {
    static BoundLibrary<5> lib(ME1400Library(),
                               {"me1400EnableInt", "me1400DisableInt", "me1400DIOSetPortDirection", "me1400DIGetByte",
                                "me1400DOSetByte"},
                               {2, 3, 4});
    return lib;
}

enum Me8100Entry : size_t {
    Me8100EnableInt,
    Me8100DisableInt,
    Me8100GetWord,
    Me8100SetWord,
    Me8100SinkSource,
    Me8100TristateOn,
    Me8100TristateOff
};
BoundLibrary<7>& Me8100() {
    static BoundLibrary<7> lib(ME8100Library(),
                               {"me8100EnableInt", "me8100DisableInt", "me8100DIGetWord", "me8100DOSetWord",
                                "me8100SetSinkSourceMode", "me8100DIOSetTristateON", "me8100DIOSetTristateOFF"},
                               {2, 3, 4, 5, 6});
    return lib;
}

enum Me1000Entry : size_t { Me1000GetLong, Me1000SetLong, Me1000SetDirection };
BoundLibrary<3>& Me1000() {
    // Never unloaded: it is not among the libraries freed at shut-down.
    static BoundLibrary<3> lib(VendorLibraryNamed("ME1000.dll"),
                               {"me1000DIGetLong", "me1000DOSetLong", "me1000DIOSetPortDirection"}, {0, 1, 2});
    return lib;
}

// Library codes of the ME-4600.
constexpr long kAiFlags = 0x20401;
constexpr long kAoFlags = 0x30101;
constexpr long kDioInput = 0x40201;
constexpr long kDioOutput = 0x40202;
constexpr long kSingleEnded = 0x20301;
constexpr long kDifferential = 0x20302;
// Also the length of the card list in CardList, so a change here alters both the channel limit and
// the number of cards offered.
constexpr int kMaxChannels = 32;
constexpr int kAnalogueOutputs = 4;
// The remembered output value at a start: no pin holds it, so the first step writes.
constexpr Extended kUnwritten = -111.0L;

// Range code of polarity (0 unipolar, 1 bipolar) and range index (0 2.5 V, 1 10 V); 0 for
// settings outside these.
long RangeCode(int polarity, int range) {
    // First index polarity, second range. Bipolar with 10 V is codes[1][1], 0x20201; unipolar with
    // 2.5 V is codes[0][0], 0x20204. No entry is 0, so 0 can stand for invalid settings.
    static const long codes[2][2] = {{0x20204, 0x20203}, {0x20202, 0x20201}};
    if (polarity < 0 || polarity > 1 || range < 0 || range > 1) return 0;
    return codes[polarity][range];
}

QString ChannelText(int n) {
    return tr3("Kanal ", "Channel ", "Canal ") + QString::number(n);
}

// Both ends are included: from 1 to 32 gives 32 items.
QStringList ItemsOf(const QString& prefix, int from, int to) {
    QStringList items;
    for (int n = from; n <= to; ++n) items << prefix + QString::number(n);
    return items;
}

// Both ends are included, so 0 to 15 with the prefix "REL" adds sixteen pins, REL0 to REL15. Pins
// are appended in bit order; the word functions and the later "Output enable" pin rely on the data
// pins standing first.
void AddDigitalPins(TIOPort& port, const QString& descriptionPrefix, const QString& idPrefix, int from, int to) {
    for (int n = from; n <= to; ++n)
        port.addPin(descriptionPrefix + QString::number(n), idPrefix + QString::number(n), 0.0L, 5.0L, false);
}

// A card's ports came back from a record with the pins they are made with.
void ExpectPins(const ValueReader& reader, const TIOPort& port, size_t expected) {
    if (port.pins.size() != expected)
        reader.Fail(QStringLiteral("%1: %2 pins instead of %3")
                        .arg(QString::fromLatin1(port.ClassName()))
                        .arg(port.pins.size())
                        .arg(expected));
}

}  // namespace

// Hands out the same object the ports use, seen as its base class, so a library loaded through
// this reference is ready for the ports as well. The other accessors work alike.
MeLibrary& ME4000Binding() {
    return Me4000();
}
MeLibrary& ME630Binding() {
    return Me630();
}
MeLibrary& ME9xBinding() {
    return Me9x();
}
MeLibrary& ME1400Binding() {
    return Me1400();
}
MeLibrary& ME8100Binding() {
    return Me8100();
}
MeLibrary& ME1000Binding() {
    return Me1000();
}

// ---------------------------------------------------------------- TMECard

TMECard::TMECard(MeLibrary& library, const QString& missingCaption, bool dialogWithoutLibrary)
    : library_(library), missingCaption_(missingCaption), dialogWithoutLibrary_(dialogWithoutLibrary) {}

QString TMECard::driverMissingText() const {
    return LibraryWithoutLinuxText(library_.Library());
}

// Loads before asking, so it can be called without an earlier Load. With an empty caption the
// message carries the card's own name, as for the ME-9x and the single-port cards.
bool TMECard::checkDriver() {
    library_.Load();
    if (library_.Ready()) return true;
    showDriverMissing(*this, missingCaption_.isEmpty() ? name : missingCaption_);
    return false;
}

int TMECard::showKonfig() {
    // checkDriver stands first, so the message appears even for a card whose dialog opens without
    // its library. The ME-4600 is made with that flag set; its settings can then be edited on a
    // machine without the driver.
    if (!checkDriver() && !dialogWithoutLibrary_) {
        // The cancel is carried out here because the base dialog, which would otherwise end the
        // configuration, is never opened.
        cancelKonfig();
        return mrCancel;
    }
    return TIOInterface::showKonfig();
}

void TMECard::SimStart() {
    // Loaded here, not when the interface was made: a project that was only opened loads
    // nothing. The ports send their directions as they start, so the library comes first.
    library_.Load();
    // Before the base start, because starting ports pass their address to the library along with
    // the direction.
    applyAddress();
    TIOInterface::SimStart();
    // Asked after the ports have started. startCard runs only when the entries are bound, so an
    // override may call the library without its own Ready test.
    if (checkDriver()) startCard();
}

// The item's index is the address: "#1" is index 0 and address 0. The list is one shared static
// object, filled again at every call so that its text is translated anew; a caller keeping the
// reference sees later contents.
const QStringList& TMECard::CardList() {
    static QStringList list;
    list = ItemsOf(Translate(QStringLiteral("Karte")) + QStringLiteral(" #"), 1, kMaxChannels);
    return list;
}

// Index 0 is input and 1 is output, the numbering used by the direction fields of the dialogs.
const QStringList& TMECard::DirectionList() {
    static QStringList list;
    list = {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
    return list;
}

// ---------------------------------------------------------------- ME-4600

TME4600AInPort::TME4600AInPort() {
    setChannelCount(4);
}

// Grows or shrinks at the end only, so the remaining channels keep their settings. From 4 to 6
// adds AD4 and AD5; from 6 to 2 removes AD5 down to AD2. A request of 0 gives 1 channel and 40
// gives 32. The interface's pin list has to be rebuilt afterwards, as TME4600::setChannelCount
// does.
void TME4600AInPort::setChannelCount(int n) {
    n = std::clamp(n, 1, kMaxChannels);
    while (int(pins.size()) > n) pins.pop_back();
    while (int(pins.size()) < n) {
        const int k = int(pins.size());
        TPin& pin = addPin(ChannelText(k), QStringLiteral("AD%1").arg(k), -10.0L, 10.0L, true);
        pin.direction = 0;
        pin.userInts[0] = 0;   // 2.5 V
        pin.userBytes[1] = 0;  // unipolar
        pin.userBytes[0] = 0;  // single-ended
    }
}

// Turns the pin settings into the codes the steps pass on: userInts[0] and userBytes[1] give the
// range code in userInts[1], and userBytes[0] gives the input mode code in userInts[2]. A new pin,
// with all settings 0, gets 0x20204 and 0x20301.
void TME4600AInPort::SimStart() {
    TAInPort::SimStart();
    if (!Me4000().Ready()) return;
    for (auto& pin : pins) {
        // Settings outside the lists keep the codes they had.
        const long range = RangeCode(pin->userBytes[1], pin->userInts[0]);
        if (range != 0) pin->userInts[1] = int32_t(range);
        if (pin->userBytes[0] <= 1) pin->userInts[2] = int32_t(pin->userBytes[0] == 0 ? kSingleEnded : kDifferential);
    }
}

void TME4600AInPort::MachEsJetzt() {
    auto& lib = Me4000();
    if (!lib.Ready()) return;
    for (size_t k = 0; k < pins.size(); ++k) {
        TPin& pin = *pins[k];
        LibraryInt sample;
        // Preset to 0, so a conversion that writes nothing leaves 0 V on the pin and not a random
        // value.
        double volts = 0.0;
        lib.binding.Call(AISingle, 0, L(address), L(k), L(pin.userInts[1]), L(pin.userInts[2]), kAiFlags, L(0), L(0),
                         sample.Address());
        // Only the low 16 bits of the sample are converted, and with the same range code it was
        // taken with; a different code here would scale the voltage wrongly.
        lib.binding.Call(AIDigitToVolt, 0, L(sample.Value() & 0xFFFF), L(pin.userInts[1]), &volts);
        pin.setPinValue(Extended(volts));
        // The pause follows each channel, so a pass over 4 channels takes at least about 20 ms and
        // over 32 about 160 ms. A false result ends the pass, and the channels after it keep their
        // previous values.
        if (!delayMs(5.0)) return;
    }
}

void TME4600AInPort::readFromStream(ValueReader& reader) {
    TAInPort::readFromStream(reader);
    // The channel count is variable, so the record's pins decide it and only the limits 1 to 32
    // are checked, unlike the ports with a fixed number of pins.
    if (pins.empty() || pins.size() > size_t(kMaxChannels))
        reader.Fail(QStringLiteral("TME4600AInPort: %1 channels").arg(pins.size()));
}

TME4600AOutPort::TME4600AOutPort() {
    for (int k = 0; k < kAnalogueOutputs; ++k) {
        TPin& pin = addPin(ChannelText(k), QStringLiteral("DA%1").arg(k), -10.0L, 10.0L, false);
        pin.rawMin = 0;
        pin.rawMax = 4095;
    }
    setInputFlag(false);
}

void TME4600AOutPort::SimStart() {
    TAOutPort::SimStart();
    // The value lies outside the -10 to 10 V that a step can produce, so the comparison there
    // cannot match and even an output of 0 V is sent once after a start.
    for (auto& pin : pins) pin->lastValue = kUnwritten;
}

void TME4600AOutPort::MachEsJetzt() {
    auto& lib = Me4000();
    if (!lib.Ready()) return;
    for (size_t k = 0; k < pins.size(); ++k) {
        TPin& pin = *pins[k];
        // Limited first and then compared: an input held beyond the range is written once.
        const Extended v = std::clamp(pin.value, -10.0L, 10.0L);
        // The limited value also replaces the pin's own: 12 V becomes 10 V on the pin as well as
        // on the card.
        if (v != pin.value) pin.value = v;
        if (v == pin.lastValue) continue;
        LibraryInt digits;
        // Two calls: the library first converts the voltage to digits, then the low 16 bits of
        // these go out on channel k. lastValue is set only after both, so it stands for the last
        // value handed to the card.
        lib.binding.Call(AOVoltToDigit, 0, double(v), digits.Address());
        lib.binding.Call(AOSingle, 0, L(address), L(k), kAoFlags, L(0), L(0), L(digits.Value() & 0xFFFF));
        pin.lastValue = v;
    }
}

void TME4600AOutPort::readFromStream(ValueReader& reader) {
    TAOutPort::readFromStream(reader);
    ExpectPins(reader, *this, kAnalogueOutputs);
}

TME4600DPort::TME4600DPort(char letter) {
    // The letter comes first, because setDirection builds the port's name from letter_.
    setLetter(letter);
    setDirection(0);
}

void TME4600DPort::setLetter(char letter) {
    letter_ = letter;
    clearPins();
    AddDigitalPins(*this, QStringLiteral("Port %1 - Bit").arg(QLatin1Char(letter)), QString(QLatin1Char(letter)), 0, 7);
    // The pins were just made anew, so the present direction is applied to them again.
    setInputFlag(direction_ == 0);
}

// Keeps direction_, the input flag and the name in step; setting one of them alone would leave the
// others telling a different direction. 0 is input, any other value output.
void TME4600DPort::setDirection(int direction) {
    direction_ = direction;
    setInputFlag(direction == 0);
    name = QStringLiteral("Port %1").arg(QLatin1Char(letter_)) +
           (direction == 0 ? tr3(" (Eingang)", " (Input)", " (Entrée)") : tr3(" (Ausgang)", " (Output)", " (Sortie)"));
}

void TME4600DPort::SimStart() {
    TIOPort::SimStart();
    auto& lib = Me4000();
    // 'A' gives 0 and 'D' gives 3. Set even when the library is not ready, and needed by the
    // configuration call just below.
    number_ = letter_ - 'A';
    if (lib.Ready())
        lib.binding.Call(DIOConfig, 0, L(address), L(number_), direction_ == 0 ? kDioInput : kDioOutput);
}

void TME4600DPort::MachEsJetzt() {
    auto& lib = Me4000();
    if (!lib.Ready()) return;
    if (direction_ == 0) {
        LibraryInt b;
        lib.binding.Call(DIOGetByte, 0, L(address), L(number_), b.Address());
        // Only the low 8 bits belong to the port; the mask keeps anything above them out of the
        // pins.
        pinsFromWord16(uint16_t(b.Value() & 0xFF));
        delayMs(1.0);
        return;
    }
    const uint16_t w = pinsToWord16();
    if (w == lastByte_) return;
    lastByte_ = w;
    lib.binding.Call(DIOSetByte, 0, L(address), L(number_), L(w));
}

void TME4600DPort::writeToStream(ValueWriter& writer) const {
    TIOPort::writeToStream(writer);
    // Written after the base data; readFromStream has to take it in the same place.
    writer.WriteInteger(direction_);
}

void TME4600DPort::readFromStream(ValueReader& reader) {
    TIOPort::readFromStream(reader);
    ExpectPins(reader, *this, 8);
    // Through setDirection and not into the field alone, so the name and the input flag follow the
    // value read. Values other than 0 and 1 are refused by the limits of ReadCount.
    setDirection(reader.ReadCount(0, 1, "port direction"));
}

TME4600::TME4600() : TMECard(Me4000(), QStringLiteral("ME4600"), true) {
    name = tr3("Meilhaus ME-4600-Karte", "Meilhaus ME-4600 card", "Carte d´extension Meilhaus ME-4600");
    // The interface owns the ports; analogueIn_ and digital_ are only typed pointers to them and
    // must not be deleted or outlive them.
    analogueIn_ = &addPort(std::make_unique<TME4600AInPort>());
    addPort(std::make_unique<TME4600AOutPort>());
    for (int i = 0; i < 4; ++i) digital_[size_t(i)] = &addPort(std::make_unique<TME4600DPort>(char('A' + i)));
    rebuildPinList();
    address = 0;
    applyAddress();
}

void TME4600::setChannelCount(int n) {
    analogueIn_->setChannelCount(n);
    rebuildPinList();
}

int TME4600::channelCount() const {
    return int(analogueIn_->pins.size());
}

// The rows are tied to the Edit fields, so these are filled before each row is added. KonfigChange
// at the end brings the pin editor in line with the rows before the dialog is used.
void TME4600::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    PropertyPage& page = *konfigDialog;
    cardEdit_ = address;
    page.AddCombo(Translate(QStringLiteral("Karte")), cardEdit_, CardList(), 130);
    page.AddCaption(Translate(QStringLiteral("A/D")));
    channelEdit_ = channelCount();
    page.AddSpin(Translate(QStringLiteral("Kanäle")), channelEdit_, 1, kMaxChannels, 50).OnChange = [this](TProp&) {
        KonfigChange();
    };
    page.AddCaption(Translate(QStringLiteral("Richtung")));
    for (size_t i = 0; i < digital_.size(); ++i) {
        directionEdit_[i] = digital_[i]->direction();
        page.AddCombo(QStringLiteral("Port %1").arg(QLatin1Char(char('A' + i))), directionEdit_[i], DirectionList(), 130)
            .OnChange = [this](TProp&) { KonfigChange(); };
    }
    KonfigChange();
    TPinEdit& editor = *PinPortDlg().Editor;
    // The capture refers to the editor itself, not to the local name, so it remains usable after
    // this method returns. configurePin and RangeLabel need no card object, and showPin afterwards
    // displays the changed settings.
    editor.OnKonfigurieren = [&editor] {
        if (TPin* pin = editor.ShownPin()) {
            configurePin(*pin);
            editor.showPin(pin);
        }
    };
    editor.OnPinChange = [&editor] {
        const TPin* pin = editor.ShownPin();
        if (pin && pin->rangeEditable) editor.RangeLabel->setText(RangeLabel(*pin));
    };
}

// Rows are found by their captions, which must be the same texts as in getKonfigData; a caption
// changed in one place only would make the lookup fail without a message. The channel count and
// directions go straight to the ports, so the pin editor shows the new pins while the dialog is
// open.
void TME4600::KonfigChange() {
    // The rows' present values, before OK writes them back.
    if (!konfigDialog) return;
    if (auto* spin = dynamic_cast<TSpinProp*>(konfigDialog->Find(Translate(QStringLiteral("Kanäle")))))
        setChannelCount(spin->Value);
    for (size_t i = 0; i < digital_.size(); ++i)
        if (auto* combo = dynamic_cast<TComboProp*>(konfigDialog->Find(QStringLiteral("Port %1").arg(QLatin1Char(char('A' + i))))))
            digital_[i]->setDirection(combo->ItemIndex == 1 ? 1 : 0);
    SetPinEditorPorts(*this);
    rebuildPinList();
}

void TME4600::applyKonfig() {
    // An empty selection, index -1, becomes card 0; without the limit it would wrap to 65535 in
    // the unsigned address.
    address = uint16_t(std::max(cardEdit_, 0));
    setChannelCount(channelEdit_);
    for (size_t i = 0; i < digital_.size(); ++i) digital_[i]->setDirection(directionEdit_[i] == 1 ? 1 : 0);
    TIOInterface::applyKonfig();
    rebuildPinList();
    applyAddress();
}

// Settings outside 0 and 1 leave their part out. Range 1, polarity 1 and mode 0 give "10 Volt,
// bipolar, single-ended".
QString TME4600::RangeLabel(const TPin& pin) {
    QString label;
    if (pin.userInts[0] == 0) label += QStringLiteral("2.5 Volt, ");
    else if (pin.userInts[0] == 1) label += QStringLiteral("10 Volt, ");
    if (pin.userBytes[1] == 0) label += QStringLiteral("unipolar, ");
    else if (pin.userBytes[1] == 1) label += QStringLiteral("bipolar, ");
    if (pin.userBytes[0] == 0) label += QStringLiteral("single-ended");
    else if (pin.userBytes[0] == 1) label += QStringLiteral("differential");
    return label;
}

// False means that the pin has no such settings. True is returned after Cancel too, so it does not
// tell whether anything changed. The dialog works on copies, which reach the pin only after OK.
bool TME4600::configurePin(TPin& pin) {
    if (!pin.rangeEditable) return false;
    PropertyPage page;
    page.Caption = pin.description;
    page.HelpContext = 0;
    page.PinButton = false;
    int range = pin.userInts[0];
    int polarity = pin.userBytes[1];
    int mode = pin.userBytes[0];
    page.AddCombo(Translate(QStringLiteral("Bereich")), range, {"2,5 V", "10 V"}, 120);
    page.AddCombo(Translate(QStringLiteral("Polarität")), polarity,
                  {Translate(QStringLiteral("Unipolar")), Translate(QStringLiteral("Bipolar"))}, 120);
    page.AddCombo(Translate(QStringLiteral("Modus")), mode, {"Single-ended", "Differential"}, 120);
    if (CreatePropertyDialog()->ShowModal(page) != mrOk) return true;
    // The codes reach the card at the next start.
    pin.userInts[0] = range;
    // Limited before the narrowing to a byte: an empty selection of -1 becomes 0, where a plain
    // cast would give 255.
    pin.userBytes[1] = uint8_t(std::clamp(polarity, 0, 1));
    pin.userBytes[0] = uint8_t(std::clamp(mode, 0, 1));
    return true;
}

// ---------------------------------------------------------------- ME-630

TME630Relais::TME630Relais() {
    name = tr3("Relais", "Relays", "Relais");
    clearPins();
    AddDigitalPins(*this, QStringLiteral("Relais "), QStringLiteral("REL"), 0, 15);
    setInputFlag(false);
}

void TME630Relais::MachEsJetzt() {
    auto& lib = Me630();
    if (!lib.Ready()) return;
    const uint16_t w = pinsToWord16();
    LibraryInt r;
    // The relay state is read back in every step and compared with the pins, so no remembered word
    // is needed: the card is written when its state differs, even if the pins have not changed.
    lib.binding.Call(GetRelayWord, 0, L(address), r.Address());
    if (w != uint16_t(r.Value() & 0xFFFF)) lib.binding.Call(SetRelayWord, 0, L(address), L(w));
    // Waits in every step, whether or not a word was written.
    delayMs(50.0);
}

TME630InPort::TME630InPort(bool opto) : opto_(opto) {
    name = opto ? QStringLiteral("Port B (Opto)") : QStringLiteral("Port A (TTL)");
    clearPins();
    AddDigitalPins(*this, opto ? QStringLiteral("OPTO ") : QStringLiteral("TTL "),
                   opto ? QStringLiteral("B") : QStringLiteral("A"), 0, 7);
    setInputFlag(true);
}

void TME630InPort::MachEsJetzt() {
    auto& lib = Me630();
    if (!lib.Ready()) return;
    LibraryInt b;
    // The two ports differ only in the entry called: opto_ selects the isolated inputs of port B,
    // otherwise the TTL inputs of port A are read.
    lib.binding.Call(opto_ ? GetOptoByte : GetTTLByte, 0, L(address), b.Address());
    pinsFromWord16(uint16_t(b.Value() & 0xFF));
    delayMs(1.0);
}

TME630::TME630() : TMECard(Me630(), QStringLiteral("ME630")) {
    name = QStringLiteral("Meilhaus ME-630");
    addPort(std::make_unique<TME630Relais>());
    addPort(std::make_unique<TME630InPort>(false));
    addPort(std::make_unique<TME630InPort>(true));
    rebuildPinList();
    address = 0;
    applyAddress();
}

void TME630::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    boardEdit_ = address;
    // Shows the address itself, from 0 to 31, while the other cards' lists count from #1.
    konfigDialog->AddSpin(QStringLiteral("Board number"), boardEdit_, 0, 31, 50);
}

void TME630::applyKonfig() {
    address = uint16_t(std::clamp(boardEdit_, 0, 31));
    TIOInterface::applyKonfig();
    applyAddress();
}

void TME630::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // The counts follow the order of addPort in the constructor: relays 16, TTL 8, opto 8.
    // Reordering the ports there means reordering this list.
    expectPortPinCounts(reader, *this, {16, 8, 8});
}

// ---------------------------------------------------------------- ME-94, ME-95, ME-96

TME9xDIOPort::TME9xDIOPort(const char* className, ME9xType type, char letter, bool input)
    : className_(className), type_(type), letter_(letter) {
    name = QStringLiteral("Port %1").arg(QLatin1Char(letter));
    const QString prefix = QStringLiteral("Port %1, Bit ").arg(QLatin1Char(letter));
    // Port C has only bits 2 and 4 as pins, so its pin index is not the bit number: pins[0] is bit
    // 2 and pins[1] is bit 4. MachEsJetzt depends on this order.
    if (letter == 'C') {
        addPin(prefix + QStringLiteral("2"), QStringLiteral("C2"), 0.0L, 5.0L, false);
        addPin(prefix + QStringLiteral("4"), QStringLiteral("C4"), 0.0L, 5.0L, false);
    } else {
        AddDigitalPins(*this, prefix, QString(QLatin1Char(letter)), 0, 7);
    }
    setInputFlag(input);
}

void TME9xDIOPort::SimStart() {
    TIOPort::SimStart();
    // No output word equals -1, so the first step after a start sends its word even if it is 0.
    lastByte_ = -1;
}

void TME9xDIOPort::MachEsJetzt() {
    auto& lib = Me9x();
    if (!lib.Ready()) return;
    const int port = letter_ - 'A';
    if (isInputPort) {
        LibraryInt b;
        // Port A is an input only on the ME-94; B and C read with the entry of the card.
        lib.binding.Call(type_ == ME9xType::ME96 ? Me96DIGetByte : Me94DIGetByte, 0, L(address), L(port), b.Address());
        // For port C the bits are picked singly: 0x14 sets both pins high, 0x10 only C4. The
        // general word function would put bits 0 and 1 on these two pins.
        const int value = b.Value() & 0xFF;
        if (letter_ == 'C') {
            if (pins.size() >= 2) {
                pins[0]->setPinLogic(value & 0x04);
                pins[1]->setPinLogic(value & 0x10);
            }
        } else {
            pinsFromWord16(uint16_t(value));
        }
    } else {
        const uint16_t w = pinsToWord16();
        if (int(w) != lastByte_) {
            // Port A is an output on the ME-95 and ME-96, each with its own entry; port B only on
            // the ME-95, as port number 1. The word is remembered afterwards, so an unchanged one
            // is not sent again.
            if (letter_ == 'A')
                lib.binding.Call(type_ == ME9xType::ME96 ? Me96DOSetByte : Me95DOSetByte, 0, L(address), L(0), L(w));
            else if (letter_ == 'B' && type_ == ME9xType::ME95)
                lib.binding.Call(Me95DOSetByte, 0, L(address), L(1), L(w));
            lastByte_ = w;
        }
    }
    delayMs(2.0);
}

// One port class serves all three cards; the class name, letter and direction passed here make the
// difference. The names matter beyond display, since readFromStream recognises port C by
// "TME9xCINPort".
TME9x::TME9x(ME9xType type) : TMECard(Me9x(), QString()), type_(type) {
    switch (type) {
    case ME9xType::ME94:
        name = QStringLiteral("Meilhaus ME-94");
        addPort(std::make_unique<TME9xDIOPort>("TME9xAINPort", type, 'A', true));
        addPort(std::make_unique<TME9xDIOPort>("TME9xBINPort", type, 'B', true));
        addPort(std::make_unique<TME9xDIOPort>("TME9xCINPort", type, 'C', true));
        break;
    case ME9xType::ME95:
        name = QStringLiteral("Meilhaus ME-95");
        addPort(std::make_unique<TME9xDIOPort>("TME9xAOutPort", type, 'A', false));
        addPort(std::make_unique<TME9xDIOPort>("TME9xBOutPort", type, 'B', false));
        break;
    case ME9xType::ME96:
        name = QStringLiteral("Meilhaus ME-96");
        addPort(std::make_unique<TME9xDIOPort>("TME9xAOutPort", type, 'A', false));
        addPort(std::make_unique<TME9xDIOPort>("TME9xBINPort", type, 'B', true));
        addPort(std::make_unique<TME9xDIOPort>("TME9xCINPort", type, 'C', true));
        break;
    }
    rebuildPinList();
    address = 0;
    applyAddress();
}

QString TME9x::Praefix() const {
    // The last digit is the enum value plus 4: 0 gives "ME94-" and 2 gives "ME96-". The other two
    // texts are formed the same way, so the order of the enum must stay.
    return QStringLiteral("ME9%1-").arg(int(type_) + 4);
}

QString TME9x::BiboName() const {
    return QStringLiteral("Meilhaus\rME-9%1").arg(int(type_) + 4);
}

QString TME9x::Beschriftung() const {
    return QStringLiteral("ME-9%1").arg(int(type_) + 4);
}

// Only called after checkDriver has succeeded, which is why there is no Ready test. The ME-95 has
// no interrupt entry in the binding and needs no call.
void TME9x::startCard() {
    if (type_ == ME9xType::ME94) Me9x().binding.Call(Me94DisableInt, 0, L(address));
    else if (type_ == ME9xType::ME96) Me9x().binding.Call(Me96DisableInt, 0, L(address));
}

void TME9x::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    cardEdit_ = address;
    konfigDialog->AddCombo(Translate(QStringLiteral("Karte")), cardEdit_, CardList(), 130);
}

void TME9x::applyKonfig() {
    address = uint16_t(std::max(cardEdit_, 0));
    TIOInterface::applyKonfig();
    applyAddress();
}

void TME9x::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    std::vector<size_t> expected;
    // The class names are compared as text; comparing the character pointers would not be
    // reliable. Port C must have 2 pins, any other port 8.
    for (const auto& port : ports) expected.push_back(QLatin1String(port->ClassName()) == QLatin1String("TME9xCINPort") ? 2 : 8);
    expectPortPinCounts(reader, *this, expected);
}

// ---------------------------------------------------------------- single-port cards

TMESinglePort::TMESinglePort(const char* className, QString prefix, int bits)
    : className_(className), prefix_(std::move(prefix)), bits_(bits) {
    // Within this constructor makeExtraPins still runs in its base form, so a derived class with
    // extra pins has to call setLetter again itself.
    setLetter('A');
    setInputFlag(false);
}

// Replaces the whole pin set, so levels and pin settings are lost and the interface's pin list
// must be rebuilt by the caller. The extra pins follow the data pins, and the flag is applied last
// so that it reaches both.
void TMESinglePort::setLetter(char letter) {
    letter_ = letter;
    name = prefix_ + QLatin1Char(letter);
    clearPins();
    AddDigitalPins(*this, QStringLiteral("Port %1 Bit ").arg(QLatin1Char(letter)), QString(QLatin1Char(letter)), 0,
                   bits_ - 1);
    makeExtraPins();
    setInputFlag(isInputPort);
}

void TMESinglePort::writeToStream(ValueWriter& writer) const {
    TIOPort::writeToStream(writer);
    // A character is stored as a text of one character.
    writer.WriteString(QString(QLatin1Char(letter_)));
    // The extra values come last; readFromStream reads base data, letter and extras in this same
    // order.
    writeExtra(writer);
}

void TMESinglePort::readFromStream(ValueReader& reader) {
    TIOPort::readFromStream(reader);
    const QString letter = reader.ReadString();
    if (letter.size() != 1 || !letters().contains(letter[0]))
        reader.Fail(QStringLiteral("%1: no port \"%2\"").arg(QString::fromLatin1(ClassName()), letter.left(8)));
    // Assigned directly and not through setLetter, which would throw away the pins just read from
    // the record.
    letter_ = char(letter[0].unicode());
    name = prefix_ + QLatin1Char(letter_);
    readExtra(reader);
    // Checked last, because the expected number can depend on what was read before it.
    ExpectPins(reader, *this, pinCount());
}

TME1400DIOPort::TME1400DIOPort() : TMESinglePort("TME1400DIOPort", QStringLiteral("ME-1400 Port "), 8) {}

// The numbers are not consecutive: A to C are 0 to 2, D to F are 8 to 10. Letter 'E' has index 4
// and gives 9; a letter outside A to F gives 0.
int TME1400DIOPort::number() const {
    static const int numbers[] = {0, 1, 2, 8, 9, 10};
    const int i = letter_ - 'A';
    return i >= 0 && i < 6 ? numbers[i] : 0;
}

void TME1400DIOPort::SimStart() {
    auto& lib = Me1400();
    if (lib.Ready()) lib.binding.Call(Me1400SetDirection, 0, L(address), L(number()), L(isInputPort ? 0 : 1));
    TIOPort::SimStart();
    lastByte_ = -1;
}

void TME1400DIOPort::MachEsJetzt() {
    auto& lib = Me1400();
    if (!lib.Ready()) return;
    if (isInputPort) {
        LibraryInt b;
        lib.binding.Call(Me1400GetByte, 0, L(address), L(number()), b.Address());
        pinsFromWord16(uint16_t(b.Value() & 0xFF));
        delayMs(1.0);
        return;
    }
    const uint16_t w = pinsToWord16();
    // Compared as int, so the -1 set at the start differs from every word and the first one is
    // always sent.
    if (int(w) == lastByte_) return;
    lib.binding.Call(Me1400SetByte, 0, L(address), L(number()), L(w));
    lastByte_ = w;
}

TME8100DIOPort::TME8100DIOPort() : TMESinglePort("TME8100DIOPort", QStringLiteral("ME-8100 Port "), 16) {
    // The base made the pins before this class was there: again, with "Output enable".
    setLetter('A');
}

void TME8100DIOPort::makeExtraPins() {
    // Present on an output only, at index 16 behind the 16 data pins. The pins must therefore be
    // made again whenever the direction changes.
    if (!isInputPort) addPin(QStringLiteral("Output enable"), QStringLiteral("OE"), 0.0L, 5.0L, false);
}

void TME8100DIOPort::writeExtra(ValueWriter& writer) const {
    writer.WriteInteger(mode);
}

void TME8100DIOPort::readExtra(ValueReader& reader) {
    mode = reader.ReadCount(0, 1, "sink or source");
}

void TME8100DIOPort::SimStart() {
    auto& lib = Me8100();
    TIOPort::SimStart();
    lastWord_ = -1;
    // Sink or source is sent for an output only and after the base start; mode is 0 for sink and 1
    // for source, the order of the dialog's list.
    if (lib.Ready() && !isInputPort) lib.binding.Call(Me8100SinkSource, 0, L(address), L(number()), L(mode));
}

void TME8100DIOPort::MachEsJetzt() {
    auto& lib = Me8100();
    if (!lib.Ready()) return;
    if (isInputPort) {
        LibraryInt v;
        lib.binding.Call(Me8100GetWord, 0, L(address), L(number()), v.Address());
        // A negative value is not taken as a word: the pins keep their last levels.
        if (v.Value() >= 0) pinsFromWord16(uint16_t(v.Value() & 0xFFFF));
        return;
    }
    // High impedance before a new word while "Output enable" falls; driven again only after
    // the word is sent.
    const bool enable = pins.size() > size_t(bits_) && isPinHigh(*pins[size_t(bits_)]);
    if (!enable && enable != lastEnable_) {
        lastEnable_ = enable;
        lib.binding.Call(Me8100TristateOn, 0, L(address), L(number()));
    }
    const uint16_t w = pinsToWord16();
    // Compared in 64 bits: a word of 0xFFFF is 65535 and stays different from the -1 of a fresh
    // start.
    if (int64_t(w) != lastWord_) {
        lib.binding.Call(Me8100SetWord, 0, L(address), L(number()), L(w));
        lastWord_ = w;
    }
    if (enable && enable != lastEnable_) {
        lastEnable_ = enable;
        lib.binding.Call(Me8100TristateOff, 0, L(address), L(number()));
    }
}

TME1000DIOPort::TME1000DIOPort() : TMESinglePort("TME1000DIOPort", QStringLiteral("ME-1000 Port "), 32) {}

void TME1000DIOPort::SimStart() {
    auto& lib = Me1000();
    TIOPort::SimStart();
    if (lib.Ready()) lib.binding.Call(Me1000SetDirection, 0, L(address), L(number()), L(isInputPort ? 0 : 1));
}

void TME1000DIOPort::MachEsJetzt() {
    auto& lib = Me1000();
    if (!lib.Ready()) return;
    if (isInputPort) {
        LibraryInt v;
        lib.binding.Call(Me1000GetLong, 0, L(address), L(number()), v.Address());
        // The cast keeps the bit pattern: a count of -1 sets all 32 pins high.
        pinsFromWord32(uint32_t(v.Value()));
        return;
    }
    const uint32_t w = pinsToWord32();
    if (w == lastWord_) return;
    // Goes through int32_t so that the value fits the library's signed argument where long has 32
    // bits, and keeps the same sign where it has 64: 0xFFFFFFFF is passed as -1 on both.
    lib.binding.Call(Me1000SetLong, 0, L(address), L(number()), L(int32_t(w)));
    lastWord_ = w;
}

TMESinglePortCard::TMESinglePortCard(MeLibrary& library, std::unique_ptr<TMESinglePort> port)
    : TMECard(library, QString()) {
    // Ownership moves to the interface; port_ remains as a typed pointer to the same port.
    port_ = &addPort(std::move(port));
    rebuildPinList();
    address = 0;
    applyAddress();
}

void TMESinglePortCard::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    PropertyPage& page = *konfigDialog;
    cardEdit_ = address;
    page.AddCombo(Translate(QStringLiteral("Karte")), cardEdit_, CardList(), 130);
    QStringList letters;
    for (QChar c : port_->letters()) letters << QStringLiteral("Port ") + c;
    letterEdit_ = int(port_->letters().indexOf(QLatin1Char(port_->letter())));
    page.AddCombo(QStringLiteral("Port"), letterEdit_, letters, 130).OnChange = [this](TProp&) { KonfigChange(); };
    directionEdit_ = port_->isInputPort ? 0 : 1;
    page.AddCombo(Translate(QStringLiteral("Richtung")), directionEdit_, DirectionList(), 130);
    // After the direction row, because the ME-8100 looks that row up here to attach its own
    // handler. KonfigChange follows once all rows exist.
    addRows(page);
    KonfigChange();
}

// Previews the chosen letter on the live port. The new pins take the port's present direction, not
// the one selected in the dialog, which applyKonfig applies later.
void TMESinglePortCard::KonfigChange() {
    if (!konfigDialog) return;
    if (auto* combo = dynamic_cast<TComboProp*>(konfigDialog->Find(QStringLiteral("Port")))) {
        const QString letters = port_->letters();
        if (combo->ItemIndex >= 0 && combo->ItemIndex < letters.size())
            port_->setLetter(char(letters[combo->ItemIndex].unicode()));
    }
    rebuildPinList();
    SetPinEditorPorts(*this);
}

void TMESinglePortCard::applyKonfig() {
    address = uint16_t(std::max(cardEdit_, 0));
    // The direction first: the letter's new pins take it.
    port_->setInputFlag(directionEdit_ == 0);
    // Both branches end in setLetter, even for an unchanged letter: the pins must be rebuilt so
    // that "Output enable" appears or goes with the direction.
    const QString letters = port_->letters();
    if (letterEdit_ >= 0 && letterEdit_ < letters.size()) port_->setLetter(char(letters[letterEdit_].unicode()));
    else port_->setLetter(port_->letter());
    // Takes over the values of a derived card's own rows, before the base finishes the
    // configuration.
    applyRows();
    TIOInterface::applyKonfig();
    rebuildPinList();
    applyAddress();
}

TME1400::TME1400() : TMESinglePortCard(Me1400(), std::make_unique<TME1400DIOPort>()) {
    name = QStringLiteral("Meilhaus ME-1400 Port");
}

TME8100::TME8100() : TMESinglePortCard(Me8100(), std::make_unique<TME8100DIOPort>()) {
    name = QStringLiteral("Meilhaus ME-8100 Port");
}

void TME8100::addRows(PropertyPage& page) {
    if (auto* direction = dynamic_cast<TComboProp*>(page.Find(Translate(QStringLiteral("Richtung")))))
        direction->OnChange = [this](TProp&) { KonfigChange(); };
    // The cast holds because the constructor always hands a TME8100DIOPort to the base.
    modeEdit_ = static_cast<TME8100DIOPort&>(*port_).mode;
    page.AddCombo(Translate(QStringLiteral("Modus")), modeEdit_, {"Sink", "Source"}, 130);
}

void TME8100::KonfigChange() {
    // The base part comes first, as it updates the pins and the editor; what follows only shows or
    // hides the mode row and then adapts the dialog's height to the visible rows.
    TMESinglePortCard::KonfigChange();
    if (!konfigDialog) return;
    // The direction itself is taken on OK; the mode matters only for an output.
    const auto* direction = dynamic_cast<TComboProp*>(konfigDialog->Find(Translate(QStringLiteral("Richtung"))));
    if (TProp* mode = konfigDialog->Find(Translate(QStringLiteral("Modus"))))
        mode->SetVisible(direction && direction->ItemIndex == 1);
    konfigDialog->FitToRows();
}

void TME8100::applyRows() {
    // An empty selection of -1 becomes 0, sink, which keeps the stored mode within the 0 to 1 that
    // readExtra accepts.
    static_cast<TME8100DIOPort&>(*port_).mode = std::clamp(modeEdit_, 0, 1);
}

TME1000::TME1000() : TMESinglePortCard(Me1000(), std::make_unique<TME1000DIOPort>()) {
    name = QStringLiteral("Meilhaus ME-1000 Port");
}

void TME1000::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
}

void TME1000::loadSettings(const IniFile& ini, const QString& section) {
    loadDeviceSetting(*this, ini, section);
}
