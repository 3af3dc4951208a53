/*
 * Drives the A/D modules bit by bit over the modem lines of a shared serial port and puts the
 * readings into pins. At a start the port's remembered line levels are forgotten, and the SERAI
 * ports then set the levels their protocols begin from. In each step a port asks MayExchange, runs
 * its module's protocol through lines_ and stores the result, so a closed port ends the step
 * before a line is touched. The channel counter carries over from step to step. The interface
 * classes add a name, one port from Build and the record.
 */
#include "hardware/serial/SerialAdModules.h"

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kSerai610PacingMs = 3;
// Each of the Conrad module's line changes is a call of its own, slow enough to be its bit time;
// the exchanges are paced less than on the UART.
constexpr uint32_t kConradPacingMs = 2;
constexpr double kSerai18RestMs = 5;
constexpr double kSerai812RestMs = 1;

}  // namespace

// ---------------------------------------------------------------- CommModemLines

bool CommModemLines::Open() const {
    return port_.portComm && port_.portComm->IsOpen();
}

// A closed port and a refused call both come back as false, so the setters have a single failure
// case.
template <class Call>
bool CommModemLines::Try(Call call) {
    if (!Open()) return false;
    try {
        call(*port_.portComm);
        return true;
    } catch (const ECommError&) {
        // A refused line change is not repeated as an error in every step: the exchange goes on
        // without it.
        return false;
    }
}

void CommModemLines::SetDtr(bool on) {
    // After a failed call the level is -1, which equals neither 0 nor 1, so the next SetDtrRts
    // drives the line again whatever it asks for.
    dtr_ = Try([on](TCate& comm) { SetDTRLine(comm, on); }) ? int(on) : -1;
}

void CommModemLines::SetRts(bool on) {
    rts_ = Try([on](TCate& comm) { SetRTSLine(comm, on); }) ? int(on) : -1;
}

// The break level is not remembered, so every call goes to the device while the port is open.
void CommModemLines::SetBreak(bool on) {
    Try([on](TCate& comm) { SetTXDLine(comm, on); });
}

void CommModemLines::SetDtrRts(bool dtr, bool rts) {
    // With dtr_ = 1 and rts_ = 0, a request for (true, true) makes one call, on RTS. When both
    // must change, DTR goes first.
    if (dtr_ != int(dtr)) SetDtr(dtr);
    if (rts_ != int(rts)) SetRts(rts);
}

bool CommModemLines::Cts() {
    // Open comes first because it also guards the dereference; a closed port reads as a low line.
    return Open() && ModemLineState(*port_.portComm, 1);
}

bool CommModemLines::Dsr() {
    return Open() && ModemLineState(*port_.portComm, 2);
}

bool CommModemLines::Wait(double ms) {
    return port_.delayMs(ms) && Open();
}

// ---------------------------------------------------------------- the ports

TSerialAdPort::TSerialAdPort() {
    name = tr3("Analogeingänge", "Analogue inputs", "Entrées analogiques");
}

void TSerialAdPort::SimStart() {
    TSerialPort::SimStart();
    // Opening the port set the lines its own way.
    lines_.Forget();
}

bool TSerialAdPort::MayExchange(uint32_t intervalMs) {
    if (!lines_.Open()) return false;
    if (intervalMs == 0 || !exchanged_) return true;
    // With an interval of 3 and a stamp of 100, a step at 102 is refused and one at 103 may
    // exchange.
    return CurrentClock().TickCount() - lastExchange >= intervalMs;
}

void TSerialAdPort::NoteExchange() {
    lastExchange = CurrentClock().TickCount();
    exchanged_ = true;
}

TSerai18_APIAInPort::TSerai18_APIAInPort() {
    AddSerai18Pins(*this);
    setInputFlag(true);
}

void TSerai18_APIAInPort::SimStart() {
    TSerialAdPort::SimStart();
    lines_.SetBreak(true);
}

void TSerai18_APIAInPort::MachEsJetzt() {
    if (!MayExchange(0)) return;
    StoreRaw(*this, 0, Serai18Read(lines_));
    delayMs(kSerai18RestMs);
}

TSerai610_APIAInPort::TSerai610_APIAInPort() {
    AddSerai610Pins(*this);
    setInputFlag(true);
}

void TSerai610_APIAInPort::SimStart() {
    TSerialAdPort::SimStart();
    // The line settings are the serial interface's: no baud rate of its own.
    lines_.SetRts(false);
    lines_.SetDtr(false);
    lines_.SetBreak(true);
}

void TSerai610_APIAInPort::MachEsJetzt() {
    if (!MayExchange(kSerai610PacingMs)) return;
    // Without DSR the module is not ready: no exchange, and the pins keep their values.
    if (!lines_.Dsr()) return;
    // Stamped before the exchange, so the interval counts from start to start. A step without DSR
    // leaves the old stamp and does not delay the next try.
    NoteExchange();
    // The exchange is an argument and so is finished, with the present channel, before the storing
    // call begins.
    StoreAnswerOfPreviousChannel(*this, channel, kSerai610Channels, Serai610Exchange(lines_, channel));
}

TSerai812_APIAInPort::TSerai812_APIAInPort() {
    // The ids follow the language the port is made in.
    static const char* const kIds[] = {"K", "CH", "C"};
    // Index 1 gives "CH"; an index of 3 or more falls back to "K" instead of reading past the
    // table.
    AddSerai812Pins(*this, kIds[LanguageIndex < 3 ? LanguageIndex : 0]);
    setInputFlag(true);
}

void TSerai812_APIAInPort::SimStart() {
    TSerialAdPort::SimStart();
    lines_.SetBreak(true);
    lines_.SetDtr(false);
    lines_.SetRts(false);
}

void TSerai812_APIAInPort::MachEsJetzt() {
    if (busy || !MayExchange(0)) return;
    const std::optional<uint16_t> raw = Serai812Convert(lines_, channel);
    // Without a result the counter stays, so the next step converts the same channel again.
    if (!raw) return;
    StoreRaw(*this, channel, *raw);
    // Channel 7 is followed by 0.
    channel = uint8_t((channel + 1) % 8);
    delayMs(kSerai812RestMs);
}

T8KanalInterface_APIAInPort::T8KanalInterface_APIAInPort() {
    name = tr3("Analog-Eingänge", "Analogue inputs", "Entrées analogiques");
    AddConradPins(*this);
    setInputFlag(true);
}

void T8KanalInterface_APIAInPort::MachEsJetzt() {
    if (!MayExchange(kConradPacingMs)) return;
    NoteExchange();
    StoreAnswerOfPreviousChannel(*this, channel, 8, ConradExchange(lines_, channel));
}

TADS12_APIAInPort::TADS12_APIAInPort() {
    AddAds12Pins(*this);
    setInputFlag(true);
}

void TADS12_APIAInPort::MachEsJetzt() {
    // The scan gets the test as a callback and can repeat it between its own steps; with interval
    // 0 it asks only whether the port is open.
    Ads12Scan(*this, lines_, channel, [this] { return MayExchange(0); });
}

// ---------------------------------------------------------------- the interfaces

void TSerialAdInterface::Build(std::unique_ptr<TSerialAdPort> port) {
    // The port goes in before the pin list is rebuilt, so that its pins are included.
    addPort(std::move(port));
    rebuildPinList();
    applyAddress();
}

void TSerialAdInterface::writeToStream(ValueWriter& writer) const {
    WriteRecordWithRawCom(*this, writer);
}

void TSerialAdInterface::readFromStream(ValueReader& reader) {
    ReadRecordWithRawCom(*this, reader);
}

TSerai18_API::TSerai18_API() {
    name = QStringLiteral("SERAI 1-8");
    Build(std::make_unique<TSerai18_APIAInPort>());
}

TSerai610_API::TSerai610_API() {
    name = QStringLiteral("SERAI 6-10");
    Build(std::make_unique<TSerai610_APIAInPort>());
}

TSerai812_API::TSerai812_API() {
    name = QStringLiteral("SERAI 8-12");
    Build(std::make_unique<TSerai812_APIAInPort>());
}

T8KanalInterface_API::T8KanalInterface_API() {
    name = tr3("Conrad 8-Kanal", "Conrad 8 Channel", "8 canaux Conrad");
    Build(std::make_unique<T8KanalInterface_APIAInPort>());
}

QString T8KanalInterface_API::BiboName() const {
    return tr3("CONRAD\r8-Kanal", "CONRAD\r8-Channel", "8 Canaux\rCONRAD");
}

TADS12_API::TADS12_API() {
    name = tr3("ADS 12 AD-Wandler", "ADS 12 AD-Converter", "Convertisseur A/N ADS12");
    Build(std::make_unique<TADS12_APIAInPort>());
}
