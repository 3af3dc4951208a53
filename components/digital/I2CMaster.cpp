/*
 * Plays a list of bus commands in two stages. When NOW falls, Calculate takes the address and the
 * text to send, and Expand turns the whole sequence, loops included, into micro steps in Queue.
 * From then on MicroStep carries out the front step and Remove takes it off, at most one per call
 * of Calculate, so later edits of Commands do not touch a running sequence. The flag I2CBusBusy is
 * shared by the masters and keeps a second one from starting meanwhile. SimStart must come first,
 * as it clears what an earlier run left behind.
 */
#include "components/digital/I2CMaster.h"

#include <QCheckBox>
#include <QPainter>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "components/common/Conventions.h"
#include "components/digital/I2CDialog.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"

// One flag for the whole program: Calculate sets it when a sequence starts, and Remove clears it
// when the last micro step is gone.
bool I2CBusBusy = false;

namespace {

constexpr int kHelp = 18757;

}  // namespace

TBT_I2C_Master::TBT_I2C_Master() {
    SetInputCount(6);
    SetOutputCount(5);
    DesignatorPrefix = "I2CM";
    HelpContext = kHelp;
    HasProperties = true;
}

std::function<int(TI2C_Dlg&)> TBT_I2C_Master::ExecEditor = [](TI2C_Dlg& dialog) { return dialog.exec(); };

// The dialog works on copies, so cancelling leaves the master as it was. FillList has to follow
// the assignment of Commands, because it builds the visible list from them.
int TBT_I2C_Master::ShowProperties() {
    TI2C_Dlg dialog;
    dialog.Commands = Commands;
    dialog.cb_CLK->setChecked(InternalClock);
    dialog.LoopSpin->setValue(LoopCount);
    dialog.FillList();
    const int result = ExecEditor(dialog);
    if (result == QDialog::Accepted) {
        Commands = dialog.Commands;
        InternalClock = dialog.cb_CLK->isChecked();
        LoopCount = dialog.LoopSpin->value();
    }
    return result;
}

QString TBT_I2C_Master::GetDefaultCaption() const {
    return QStringLiteral("I²C Master");
}

void TBT_I2C_Master::NameInputs() {
    // The order must match the enum Input, since Calculate and MicroStep read the pins by those
    // numbers.
    static const char* const kNames[] = {"SDA", "SCL", "ADR", "$WR", "CLK", "|NOW"};
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QString::fromLatin1(kNames[i]));
}

void TBT_I2C_Master::NameOutputs() {
    static const char* const kNames[] = {"ERR", "BSY", "$RD", "/SCL", "/SDA"};
    for (int j = 0; j < OutputCount; ++j) Outputs[size_t(j)].SetName(QString::fromLatin1(kNames[j]));
}

void TBT_I2C_Master::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCaption(canvas, GetDefaultCaption(), MarkColour(*this));
}

// ---- expansion ----

void TBT_I2C_Master::QueueRelease() {
    // The same steps as QueueStop; SimStart uses them to bring both lines to rest before the first
    // command.
    Queue.insert(Queue.end(), {kClockHigh, kDataHigh});
}

void TBT_I2C_Master::QueueStart() {
    // Data falls while the clock is still high, which the bus reads as a start; this needs both
    // lines released beforehand. The clock then goes low so that the first data bit can be set.
    Queue.insert(Queue.end(), {kDataLow, kClockLow});
}

void TBT_I2C_Master::QueueStop() {
    // The clock is released first, so a data line still held low rises while the clock is high,
    // which marks a stop. In the reverse order it would pass for an ordinary data change.
    Queue.insert(Queue.end(), {kClockHigh, kDataHigh});
}

void TBT_I2C_Master::QueueAck() {
    // Data is set before the clock pulse and stays steady while the clock is high. It remains low
    // afterwards until a later step releases it.
    Queue.insert(Queue.end(), {kDataLow, kClockHigh, kClockLow});
}

void TBT_I2C_Master::QueueNoAck() {
    Queue.insert(Queue.end(), {kDataHigh, kClockHigh, kClockLow});
}

void TBT_I2C_Master::QueueWaitAck() {
    // Data is released first so that the receiver can pull it low. The wait sits between the clock
    // steps, so the clock stays high until the answer or the timeout.
    Queue.insert(Queue.end(), {kDataHigh, kClockHigh, kWaitAck, kClockLow});
}

void TBT_I2C_Master::QueueSendByte(uint8_t byte) {
    // Highest bit first, three steps per bit and 24 per byte. Data changes only after the clock
    // has gone low, as a change during the high phase would read as a start or stop.
    for (int bit = 7; bit >= 0; --bit)
        Queue.insert(Queue.end(), {(byte >> bit) & 1 ? kDataHigh : kDataLow, kClockHigh, kClockLow});
}

void TBT_I2C_Master::QueueReceiveByte() {
    // One release at the beginning is enough, as the master leaves data alone during the byte. The
    // samples run from code 11 (bit 7) down to code 4 (bit 0), each taken while the clock is high.
    Queue.push_back(kDataHigh);
    for (int bit = 7; bit >= 0; --bit) Queue.insert(Queue.end(), {kClockHigh, uint8_t(kSample0 + bit), kClockLow});
}

int TBT_I2C_Master::AddressOf(Extended value) {
    // The upper limit also keeps the address byte in range: 2 * 127 + 1 = 255 still fits a
    // uint8_t. An input of 200 becomes 127, and 2.5 becomes 2.
    const double a = std::clamp(double(value), 0.0, 127.0);
    // The default rounding mode takes halves to the even neighbour.
    return int(std::nearbyint(a));
}

void TBT_I2C_Master::Expand(int address, const QString& sendText) {
    // A loop ends at the nearest LOOP START before its LOOP END: a damaged sequence with two
    // LOOP STARTs would otherwise set the counter again on every pass and never end.
    for (size_t i = 0; i < Commands.size(); ++i) {
        switch (Commands[i]) {
            case kStart:
                QueueStart();
                break;
            case kSendReadAddress:
                // The address takes the upper seven bits and bit 0 gives the direction, 1 for
                // reading: address 80 is sent as 161 here and as 160 for writing.
                QueueSendByte(uint8_t(2 * address + 1));
                break;
            case kSendWriteAddress:
                QueueSendByte(uint8_t(2 * address));
                break;
            case kSendData:
                if (!sendText.isEmpty()) {
                    // SendIndex counts from 1 and stops at the last character, which is then
                    // repeated: three send commands with the text "AB" send A, B, B. A character
                    // without a code in the code page goes out as "?". The index runs on through
                    // loop passes, so each pass sends the next characters.
                    const int byte = cp1252::fromUnicode(sendText.at(SendIndex - 1).unicode());
                    QueueSendByte(uint8_t(byte < 0 ? '?' : byte));
                    if (SendIndex < sendText.size()) ++SendIndex;
                }
                break;
            case kReceiveData:
                QueueReceiveByte();
                break;
            case kStop:
                QueueStop();
                break;
            case kAcknowledge:
                QueueAck();
                break;
            case kWaitAcknowledge:
                QueueWaitAck();
                break;
            case kNoAcknowledge:
                QueueNoAck();
                break;
            case kLoopStart:
                // One counter serves all loops, so they cannot nest; loops one after another work,
                // as each start sets it again.
                LoopCounter = LoopCount;
                break;
            case kLoopEnd: {
                // The pass just finished is counted here. With LoopCount 3 the counter goes 3, 2,
                // 1, 0: two jumps back and three passes in all. With LoopCount 1 the body runs
                // once.
                if (LoopCounter > 0) --LoopCounter;
                if (LoopCounter <= 0) break;
                size_t start = Commands.size();
                // Tests k before lowering it, so the unsigned index goes from i - 1 down to 0
                // without wrapping.
                for (size_t k = i; k-- > 0;)
                    if (Commands[k] == kLoopStart) {
                        start = k;
                        break;
                    }
                if (start == Commands.size()) {
                    const auto first = std::find(Commands.begin(), Commands.end(), uint8_t(kLoopStart));
                    if (first != Commands.end()) start = size_t(first - Commands.begin());
                }
                if (start < Commands.size()) i = start;  // the walk goes on right after it
                break;
            }
            default:
                break;
        }
    }
}

// ---- run ----

void TBT_I2C_Master::SimStart() {
    // With both levels taken as low, NOW has to rise before a fall can start anything, while a CLK
    // that is already high counts as a change.
    PreviousClock = PreviousNow = false;
    Queue.clear();
    // Queued after the clearing, these steps pass through MicroStep like any others, so BSY goes
    // high while they run.
    QueueRelease();
    SetOutputBit(kError, false);
    SetOutputBit(kBusy, false);
    AckWaitStart = 0;
    // A sequence cut off in an earlier run would otherwise leave the bus marked as busy.
    I2CBusBusy = false;
    LoopCounter = 0;
}

void TBT_I2C_Master::Calculate() {
    const bool now = GetInputBit(kNow);
    if (now != PreviousNow) {
        // The level is kept also when the bus is busy: a fall seen then is gone, and a later
        // start needs a new one.
        PreviousNow = now;
        // An empty sequence does nothing: it would leave the bus busy for every master.
        if (!now && !I2CBusBusy && !Commands.empty()) {
            I2CBusBusy = true;
            const int address = AddressOf(GetInputValue(kAddress));
            ReceiveText.clear();
            SendText = GetInputText(kWrite);
            SendIndex = 1;
            Expand(address, SendText);
            // A sequence may expand to nothing, for example a lone send command with an empty
            // text. Remove would then never run to free the bus.
            if (Queue.empty()) I2CBusBusy = false;
        }
    }
    const bool clock = GetInputBit(kClock);
    // NOW is handled above this return so that its fall is seen even when CLK stands still. Either
    // edge of CLK counts, so one full clock period runs two micro steps.
    if (clock == PreviousClock && !InternalClock) return;
    PreviousClock = clock;
    MicroStep();
}

void TBT_I2C_Master::Remove() {
    Queue.pop_front();
    // BSY does not fall here but at the next micro step, which finds the queue empty and also puts
    // out the received text.
    if (Queue.empty()) I2CBusBusy = false;
}

void TBT_I2C_Master::MicroStep() {
    if (Queue.empty()) {
        SetOutputText(kRead, ReceiveText);
        SetOutputBit(kBusy, false);
        // Another master runs: this one lets both lines go.
        if (I2CBusBusy) {
            SetOutputBit(kSclOut, false);
            SetOutputBit(kSdaOut, false);
        }
        return;
    }
    SetOutputBit(kBusy, true);
    const uint8_t code = Queue.front();
    switch (code) {
        case kClockLow:
            SetOutputBit(kSclOut, true);
            break;
        case kClockHigh:
            SetOutputBit(kSclOut, false);
            break;
        case kDataLow:
            SetOutputBit(kSdaOut, true);
            break;
        case kDataHigh:
            SetOutputBit(kSdaOut, false);
            break;
        // Both returns that leave the step in the queue make the next call test SDA again. A low
        // SDA ends the wait and clears ERR.
        case kWaitAck: {
            if (!GetInputBit(kSda)) {
                Remove();
                AckWaitStart = 0;
                SetOutputBit(kError, false);
                return;
            }
            const uint32_t tick = CurrentClock().TickCount();
            // Zero means that no wait has begun, so the first look at a high SDA notes the time.
            if (AckWaitStart == 0) AckWaitStart = tick;
            // The unsigned difference stays right when the tick count wraps. After a timeout ERR
            // is set, but the sequence goes on with its next step.
            if (tick - AckWaitStart > kAckTimeoutMs) {
                Remove();
                SetOutputBit(kError, true);
                AckWaitStart = 0;
            }
            return;
        }
        default: {
            const int bit = code - kSample0;
            // Only the one bit is replaced, so ReceiveByte needs no clearing between bytes: all
            // eight are overwritten before bit 0 completes the character.
            ReceiveByte = uint8_t(GetInputBit(kSda) ? ReceiveByte | (1 << bit) : ReceiveByte & ~(1 << bit));
            if (bit == 0) ReceiveText += QChar(cp1252::toUnicode(ReceiveByte));
            break;
        }
    }
    Remove();
}

// ---- record ----

void TBT_I2C_Master::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteBoolean(InternalClock);
    writer.WriteInteger(LoopCount);
    writer.WriteInteger(int32_t(Commands.size()));
    for (uint8_t c : Commands) writer.WriteInteger(c);
}

void TBT_I2C_Master::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    InternalClock = reader.ReadBoolean();
    // Held to what the editor offers: every loop is expanded into the queue at once, so a
    // damaged count would fill memory at the first start of a sequence.
    LoopCount = std::clamp(reader.ReadInteger(), kMinLoops, kMaxLoops);
    // Each command takes at least two bytes.
    const int32_t n = reader.ReadCount(0, int32_t(std::min<qint64>(reader.BytesLeft() / 2, 1 << 20)), "I2C commands");
    Commands.clear();
    for (int32_t i = 0; i < n; ++i) Commands.push_back(uint8_t(reader.ReadCount(kStart, kLoopEnd, "I2C command")));
}

void registerI2CClasses(ClassRegistry& registry) {
    registry.Register<TBT_I2C_Master>(QStringLiteral("TBT_I2C_Master"));
}
