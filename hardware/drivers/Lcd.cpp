/*
 * Drives a character LCD by turning a chosen screen's text into single bus operations and playing
 * them out one per step. TLCD's step reads the backlight input, lets the base step run the ports,
 * and renders only when the control port's queue has run empty. Rendering compares the padded
 * lines with the shadow text and queues address and character writes for those that differ. The
 * control port then takes operations off in order, mirrors them on its pins and, from a high
 * enough base address, on the parallel port. At a stop the rest of the queue is sent in a blocking
 * loop before the base stop.
 */
#include "hardware/drivers/Lcd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QRadioButton>
#include <QThread>

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/LcdDialogs.h"
#include "hardware/drivers/ParallelPort.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/PortAccess.h"

namespace {

// Registers are written only from this base address on; below it the bus exists only on the
// component's output pins.
constexpr uint16_t kLowestLcdBase = 256;
// D0 to D7 at index 0 to 7, then RS at 8, R/W at 9 and E at 10; the bus step addresses the pins by
// these numbers.
constexpr int kControlPins = 11;
constexpr int kSelectPins = 8;
constexpr int kValueInputs = 8;
constexpr int kTypeCount = 13;

struct DisplayType {
    const char* name;
    int lines;
    int length;
};
// The position in this table is the type number that goes into the record and the dialog's list,
// so reordering or inserting entries would change the meaning of saved displays. The three
// constants below are positions in it too.
constexpr DisplayType kTypes[kTypeCount] = {
    {"1x8", 1, 8},   {"1x16", 1, 16}, {"8+8", 1, 16},  {"1x20", 1, 20}, {"1x40", 1, 40},
    {"2x8", 2, 8},   {"2x12", 2, 12}, {"2x16", 2, 16}, {"2x20", 2, 20}, {"2x24", 2, 24},
    {"2x40", 2, 40}, {"4x16", 4, 16}, {"4x20", 4, 20},
};
constexpr int kEightPlusEight = 2;
constexpr int k4x16 = 11;
constexpr int k4x20 = 12;

bool KnownType(int type) {
    return type >= 0 && type < kTypeCount;
}

// Bits of the parallel port's control register. The port inverts strobe, auto-feed and
// select-in at the connector, so E, R/W and the backlight are on where their bit is clear.
constexpr uint8_t kStrobeE = 0x01;
constexpr uint8_t kAutoFeedRW = 0x02;
constexpr uint8_t kInitRS = 0x04;
constexpr uint8_t kSelectInBacklight = 0x08;

}  // namespace

// A type outside the table counts as one line of one character, so a damaged record still renders
// without reading past the table.
int LCDLineCount(int type) {
    return KnownType(type) ? kTypes[type].lines : 1;
}

int LCDLineLength(int type) {
    return KnownType(type) ? kTypes[type].length : 1;
}

uint8_t LCDLineAddress(int type, int line) {
    if (type == k4x16 || type == k4x20) {
        const uint8_t third = type == k4x16 ? 0x10 : 0x14;
        switch (line) {
            case 2:
                return 0x40;
            case 3:
                return third;
            case 4:
                return uint8_t(0x40 + third);
            default:
                return 0x00;
        }
    }
    // "8+8" is one line in two halves at the addresses of two lines.
    const bool twoLines = type == kEightPlusEight || (KnownType(type) && kTypes[type].lines == 2);
    if (twoLines && (line == 2 || line == 4)) return 0x40;
    return 0x00;
}

const QStringList& LCDTypeNames() {
    static const QStringList kNames = [] {
        QStringList names;
        for (const DisplayType& t : kTypes) names << QString::fromLatin1(t.name);
        return names;
    }();
    return kNames;
}

// ---------------------------------------------------------------- control port

TLCDControlPort::TLCDControlPort() {
    name = QStringLiteral("LCD control");
    clearPins();
    // The order of these calls fixes the pin indices that the bus step uses.
    for (int bit = 0; bit < 8; ++bit)
        addPin(QStringLiteral("LCD data %1").arg(bit), QStringLiteral("D%1").arg(bit), 0.0L, 5.0L, false);
    addPin(QStringLiteral("LCD register select"), QStringLiteral("RS"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("LCD read/write"), QStringLiteral("R/W"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("LCD enable/clk"), QStringLiteral("E"), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TLCDControlPort::QueueBusOp(uint8_t kind, uint8_t value, int32_t holdMs) {
    auto command = std::make_unique<TOutputCommand>();
    command->kind = kind;
    command->value = value;
    command->holdMs = holdMs;
    queue_.push_back(std::move(command));
}

std::unique_ptr<TOutputCommand> TLCDControlPort::NextBusOp() {
    if (queue_.empty()) return nullptr;
    std::unique_ptr<TOutputCommand> command = std::move(queue_.front());
    queue_.pop_front();
    return command;
}

// The controller takes over the bus on the falling edge of E, so the line goes high and then low,
// each level held for 1 ms.
void TLCDControlPort::LCDPulseEnable() {
    QueueBusOp(TOutputCommand::E, 1, 1);
    QueueBusOp(TOutputCommand::E, 0, 1);
}

// The data must be on the bus before E pulses, hence three operations per byte. RS is not touched:
// the caller sets it first to choose between command (0) and character (1).
void TLCDControlPort::LCDWriteByte(uint8_t value, int32_t holdMs) {
    QueueBusOp(TOutputCommand::Data, value, holdMs);
    LCDPulseEnable();
}

void TLCDControlPort::LCDSetAddress(uint8_t address) {
    QueueBusOp(TOutputCommand::RS, 0, 0);
    // Bit 7 marks the set-address command and the low seven bits carry the address: 0x54 is sent
    // as 0xD4.
    LCDWriteByte(uint8_t(0x80 + (address & 0x7F)), 1);
}

// Starts at the address set last, and the controller moves on by itself after each character. A
// full 4x20 line takes 61 operations here and 4 for its address.
void TLCDControlPort::LCDWriteText(const QString& text) {
    QueueBusOp(TOutputCommand::RS, 1, 1);
    for (const QChar ch : text) {
        const int byte = cp1252::fromUnicode(ch.unicode());
        // A character without a Windows-1252 byte is shown as a question mark, which keeps the
        // columns of the line in place.
        LCDWriteByte(uint8_t(byte < 0 ? '?' : byte), 0);
    }
}

// Only queues: 29 operations, which take effect as later steps send them. R/W goes low first
// because the display is only ever written to, and RS low makes the bytes commands.
void TLCDControlPort::LCDInit() {
    QueueBusOp(TOutputCommand::RW, 0, 0);
    QueueBusOp(TOutputCommand::RS, 0, 0);
    // Function set, given five times: the first needs the controller's power-up time.
    LCDWriteByte(0x3C, 10);
    for (int k = 0; k < 4; ++k) LCDWriteByte(0x3C, 1);
    // Display off, clear, entry mode, display on.
    for (const uint8_t command : {uint8_t(0x08), uint8_t(0x01), uint8_t(0x06), uint8_t(0x0C)})
        LCDWriteByte(command, 1);
}

void TLCDControlPort::RenderScreen(TLCDScreen& screen) {
    RenderInserts(screen);
    const int length = LCDLineLength(displayType);
    for (int i = 1; i <= LCDLineCount(displayType); ++i) {
        // Filling up with blanks makes a shorter text overwrite what is left of a longer one, and
        // lets the comparison with the shadow work on lines of equal length.
        const QString line = screen.lines[size_t(i - 1)].left(length).leftJustified(length, u' ');
        QString& shown = shadow[size_t(i - 1)];
        if (line != shown) {
            if (displayType == kEightPlusEight) {
                LCDSetAddress(LCDLineAddress(displayType, i));
                LCDWriteText(line.left(8));
                LCDSetAddress(LCDLineAddress(displayType, i + 1));
                LCDWriteText(line.mid(8, 8));
            } else {
                LCDSetAddress(LCDLineAddress(displayType, i));
                LCDWriteText(line);
            }
        }
        // The shadow is updated when the line is queued, not when it is sent. It therefore matches
        // the display only if the queue is then sent completely and in order.
        shown = line.left(TLCDScreen::kLineLength);
    }
}

// Reads the register first so that the bits of the other lines survive. Switching the backlight
// on, for example, uses the mask 0xF7 and turns 0x0C into 0x04.
void TLCDControlPort::ModifyControl(uint8_t andMask, uint8_t orMask) {
    const uint16_t reg = LptControlRegister(address);
    PortWriteByte(reg, uint8_t((PortReadByte(reg) & andMask) | orMask));
}

void TLCDControlPort::MachEsJetzt() {
    // No operation is taken off while the port is busy, so a step arriving during a hold cannot
    // overtake the one being held.
    if (busy) return;
    const std::unique_ptr<TOutputCommand> command = NextBusOp();
    const bool onPort = address >= kLowestLcdBase;
    // The backlight is written in every step, also with nothing queued.
    if (onPort)
        backlight ? ModifyControl(uint8_t(~kSelectInBacklight), 0) : ModifyControl(0xFF, kSelectInBacklight);
    // With fewer than 11 pins the operation is dropped, as the indices up to 10 below would not
    // exist.
    if (!command || pins.size() < size_t(kControlPins)) return;
    const bool high = command->value != 0;
    switch (command->kind) {
        case TOutputCommand::E:
            // The connector inverts this bit, so a high E clears it; R/W below works the same way,
            // while RS is not inverted and sets its bit when high.
            if (onPort) high ? ModifyControl(uint8_t(~kStrobeE), 0) : ModifyControl(0xFF, kStrobeE);
            pins[10]->setPinLogic(high);
            break;
        case TOutputCommand::RS:
            if (onPort) high ? ModifyControl(0xFF, kInitRS) : ModifyControl(uint8_t(~kInitRS), 0);
            pins[8]->setPinLogic(high);
            break;
        case TOutputCommand::RW:
            if (onPort) high ? ModifyControl(uint8_t(~kAutoFeedRW), 0) : ModifyControl(0xFF, kAutoFeedRW);
            pins[9]->setPinLogic(high);
            break;
        default:
            // Bit k goes to pin k: 0x41 raises D0 and D6 and lowers the rest.
            for (int bit = 0; bit < 8; ++bit) pins[size_t(bit)]->setPinLogic((command->value >> bit) & 1);
            if (onPort) PortWriteByte(LptDataRegister(address), command->value);
            break;
    }
    // The sign selects the kind of wait: a negative hold is the plain one used while stopping.
    delayMs(plainWaits ? -command->holdMs : command->holdMs);
}

void TLCDControlPort::SimStart() {
    TDInPort::SimStart();
    LCDInit();
    // The initialisation clears the display, and an empty entry differs from any padded line, so
    // the first render queues them all.
    for (QString& line : shadow) line.clear();
}

// ---------------------------------------------------------------- input ports

TLCDSelectScreenPort::TLCDSelectScreenPort() {
    name = QStringLiteral("Screen select");
    clearPins();
    // Pin k is bit k of the screen number: SC0 and SC2 high select screen 5.
    for (int bit = 0; bit < kSelectPins; ++bit)
        addPin(QStringLiteral("Screen select %1").arg(bit), QStringLiteral("SC%1").arg(bit), 0.0L, 5.0L,
               false);
    setInputFlag(false);
}

TLCDAnalogPort::TLCDAnalogPort() {
    name = QStringLiteral("Analogue channels");
    clearPins();
    for (int k = 0; k < kValueInputs; ++k)
        addPin(QStringLiteral("Input %1").arg(k), QStringLiteral("$IN%1").arg(k), 0.0L, 5.0L, false);
    // Must stay behind the value inputs, because the step reads the backlight at index 8.
    addPin(QStringLiteral("Backlight"), QStringLiteral("BL"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

// ---------------------------------------------------------------- interface

TLCD::TLCD() : screens(kScreenCount) {
    name = QStringLiteral("LCD");
    // The interface's port list holds the ports; these pointers are shortcuts into it. The order
    // control, select, values is also the order of the pin counts checked when a record is read.
    control_ = &addPort(std::make_unique<TLCDControlPort>());
    select_ = &addPort(std::make_unique<TLCDSelectScreenPort>());
    values_ = &addPort(std::make_unique<TLCDAnalogPort>());
    // Needs a first insert in each fresh screen; screen 5 starts with the text "[#5]".
    for (int n = 0; n < kScreenCount; ++n)
        screens[size_t(n)].inserts.front().text = QStringLiteral("[#%1]").arg(n);
    rebuildPinList();
    componentInputCount = kSelectPins + kValueInputs + 1;
    address = 0;
    applyAddress();
    helpContext = 18835;
}

TLCD::~TLCD() = default;

QString TLCD::BiboName() const {
    return tr3("LCD-Display", "LCD display", "LCD");
}

QString TLCD::Beschriftung() const {
    return BiboName();
}

int TLCD::requestPortAccess() {
    // The port layer refuses a range among the machine's own ports (address 0).
    return RequestLptPortAccess(address);
}

// Has a side effect: when it answers false it has already stored the present inputs as the last
// render, so the caller must render then, or the change is lost. The backlight pin is compared
// too; its change costs a new render, but equal lines queue nothing.
bool TLCD::RenderUnchanged(int screen) {
    const auto& pins = values_->pins;
    bool same = rendered_ && screen == renderedScreen_ && renderedValues_.size() == pins.size();
    for (size_t k = 0; same && k < pins.size(); ++k)
        same = pins[k]->value == renderedValues_[k] && pins[k]->text == renderedTexts_[k];
    // The time and the date change on their own.
    bool showsTime = false;
    for (const TInsert& ins : screens[size_t(screen)].inserts)
        showsTime = showsTime || ins.kind == kInsertTime || ins.kind == kInsertDate;
    // Stays 0 for a screen without time or date, so that passing seconds do not cause renders
    // there.
    const int64_t second = showsTime ? CurrentClock().Now().toSecsSinceEpoch() : 0;
    if (same && second == renderedSecond_) return true;
    rendered_ = true;
    renderedScreen_ = screen;
    renderedSecond_ = second;
    renderedValues_.resize(pins.size());
    renderedTexts_.resize(pins.size());
    for (size_t k = 0; k < pins.size(); ++k) {
        renderedValues_[k] = pins[k]->value;
        renderedTexts_[k] = pins[k]->text;
    }
    return false;
}

void TLCD::MachEsJetzt() {
    for (const auto& port : ports)
        if (port->busy) return;
    if (values_->pins.size() > size_t(kValueInputs))
        control_->backlight = values_->pins[kValueInputs]->value > 2.5L;
    TIOInterface::MachEsJetzt();
    // Waiting for an empty queue limits it to one screen's changes. Inputs that change meanwhile
    // are picked up by the next render with their latest values, and values in between are
    // skipped.
    if (!control_->QueueEmpty()) return;
    // Eight bits give 0 to 255, which is always a valid index into the 256 screens.
    const int screen = select_->pinsToWord16() & 0xFF;
    if (!RenderUnchanged(screen)) control_->RenderScreen(screens[size_t(screen)]);
}

void TLCD::SimStart() {
    LinkInserts(screens, values_);
    ForgetRender();
    TIOInterface::SimStart();
}

void TLCD::SimStop() {
    if (clearOnStop) {
        // Goes behind whatever is still queued. It also guarantees that the loop below runs, and
        // with it the write that turns the backlight off on a real port.
        control_->LCDInit();
        control_->backlight = false;
    }
    // The circuit is stopping: stepping it or handling events (a close among them) during the
    // holds would run components that are stopped already and could free this interface while
    // it sends.
    control_->plainWaits = true;
    while (!control_->QueueEmpty()) {
        // A hold cut short by the stop may have left this set; the port's step would then return
        // without taking an operation and the loop would never end.
        control_->busy = false;
        QThread::msleep(5);
        control_->MachEsJetzt();
    }
    control_->plainWaits = false;
    TIOInterface::SimStop();
    // Only after the queue is sent and the ports are stopped; the next start links the inserts
    // again.
    LinkInserts(screens, nullptr);
}

// The editor works on copies, so cancelling leaves the screens as they were. No property page is
// returned because the dialog is kept here, and the other configuration methods do nothing of
// their own without it.
std::unique_ptr<PropertyPage> TLCD::createKonfigDialog() {
    dialog_ = std::make_unique<TLCDDlg>(QApplication::activeWindow());
    for (size_t n = 0; n < screens.size(); ++n) CopyScreen(dialog_->Screens[n], screens[n]);
    return nullptr;
}

void TLCD::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!dialog_) return;
    TLCDDlg& d = *dialog_;
    std::vector<TIOPort*> list;
    for (const auto& port : ports) list.push_back(port.get());
    d.PinEditor->SetPortliste(list);
    QRadioButton* choice = address == 0       ? d.NoneBtn
                           : address == 0x378 ? d.LPT1Btn
                           : address == 0x278 ? d.LPT2Btn
                                              : d.AndereBtn;
    d.ChoosePort(choice);
    // Hexadecimal with at least three digits, such as "3BC"; applyKonfig reads the address back
    // from this field.
    if (choice == d.AndereBtn)
        d.PortEdit->setText(QString::number(address, 16).toUpper().rightJustified(3, u'0'));
    // A type outside the list shows as no selection.
    d.TypeCombo->setCurrentIndex(control_->displayType >= 0 && control_->displayType < LCDTypeNames().size()
                                     ? control_->displayType
                                     : -1);
    d.cbScreen->setCurrentIndex(lastEditedScreen >= 0 && lastEditedScreen < kScreenCount ? lastEditedScreen
                                                                                         : 0);
    d.cb_clearOnStop->setChecked(clearOnStop);
    d.HelpContext = runtimeModeAtConfig ? 0 : helpContext;
}

bool TLCD::ShowRuntimeEdit(bool checked) {
    if (!dialog_) return false;
    dialog_->cb_RuntimeEdit->setChecked(checked);
    dialog_->cb_RuntimeEdit->setVisible(true);
    return true;
}

int TLCD::showKonfig() {
    if (!dialog_) return mrCancel;
    dialog_->setWindowTitle(name);
    const int result = dialog_->ShowModal();
    // Anything but OK destroys the dialog here, so it must not be used after this call.
    if (result != mrOk) cancelKonfig();
    return result;
}

void TLCD::applyKonfig() {
    TIOInterface::applyKonfig();
    if (!dialog_) return;
    const TLCDDlg& d = *dialog_;
    address = hexToWord(d.PortEdit->text());
    for (size_t n = 0; n < screens.size(); ++n) CopyScreen(screens[n], d.Screens[n]);
    // A type the list does not have (a damaged record) stays.
    if (d.TypeCombo->currentIndex() >= 0) control_->displayType = d.TypeCombo->currentIndex();
    // No selection gives -1 and is stored as screen 0.
    lastEditedScreen = std::max(d.cbScreen->currentIndex(), 0);
    clearOnStop = d.cb_clearOnStop->isChecked();
    runtimeEdit_ = d.cb_RuntimeEdit->isChecked();
    applyAddress();
    // Texts or type may have changed while the inputs did not; without this the next step would
    // skip the render.
    ForgetRender();
    // Comes last, since the reference used above points into the dialog.
    dialog_.reset();
}

void TLCD::cancelKonfig() {
    dialog_.reset();
    TIOInterface::cancelKonfig();
}

// The order and number of values must match readFromStream; all 256 screens are written, edited or
// not.
void TLCD::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteInteger(control_->displayType);
    for (const TLCDScreen& screen : screens) WriteScreen(writer, screen);
    writer.WriteBoolean(clearOnStop);
    writer.WriteInteger(reserved);
}

void TLCD::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // 11, 8 and 9 pins in the order of the ports, the counts on which the fixed pin indices rest.
    expectPortPinCounts(reader, *this, {size_t(kControlPins), size_t(kSelectPins), size_t(kValueInputs + 1)});
    control_->displayType = reader.ReadInteger();
    for (TLCDScreen& screen : screens) ReadScreen(reader, screen);
    clearOnStop = reader.ReadBoolean();
    reserved = reader.ReadInteger();
    // A configuration cancelled during a run reads the record back: the inserts go on showing
    // the inputs.
    if (running) LinkInserts(screens, values_);
    ForgetRender();
}
