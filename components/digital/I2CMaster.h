#pragma once
// A bus master of an I2C bus on the sheet. A falling "|NOW" expands the command sequence into
// a queue of micro steps (pull or release one line, sample the data line, wait for an
// acknowledge); one micro step runs per simulation step with the internal clock, else per
// change of "CLK". The outputs "/SCL" and "/SDA" are high while the master pulls its line low.
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/model/GrundBT.h"

// Set while a master's sequence runs; a second master does not start meanwhile.
extern bool I2CBusBusy;

class TI2C_Dlg;

class TBT_I2C_Master : public TGrundBT {
public:
    enum Input { kSda, kScl, kAddress, kWrite, kClock, kNow };
    enum Output { kError, kBusy, kRead, kSclOut, kSdaOut };
    enum Command : uint8_t {
        kStart, kSendReadAddress, kSendWriteAddress, kSendData, kReceiveData, kStop,
        kAcknowledge, kWaitAcknowledge, kNoAcknowledge, kLoopStart, kLoopEnd,
    };
    // Micro steps: 0 clock low, 1 clock released, 2 data low, 3 data released, 4 .. 11 sample
    // bit (code - 4), 4 also ending the byte, 12 wait for the acknowledge.
    enum Micro : uint8_t { kClockLow, kClockHigh, kDataLow, kDataHigh, kSample0 = 4, kWaitAck = 12 };
    static constexpr uint32_t kAckTimeoutMs = 1000;
    // The loop counts the editor offers.
    static constexpr int32_t kMinLoops = 1, kMaxLoops = 100000;

    TBT_I2C_Master();
    const char* ClassName() const override { return "TBT_I2C_Master"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    void SaveToStream(ValueWriter& writer) const override;
    void LoadFromStream(ValueReader& reader) override;
    // The command editor; OK takes the sequence, the clock and the loop count over.
    int ShowProperties() override;
    // Runs the editor modally; replaceable for tests.
    static std::function<int(TI2C_Dlg&)> ExecEditor;
    PinCountRange InputCountRange() const override { return {6, 6}; }
    PinCountRange OutputCountRange() const override { return {5, 5}; }

    // The micro steps of one command, appended to the queue.
    void QueueRelease();
    void QueueStart();
    void QueueStop();
    void QueueAck();
    void QueueNoAck();
    void QueueWaitAck();
    void QueueSendByte(uint8_t byte);
    void QueueReceiveByte();
    // Expands the whole sequence for the 7-bit address `address` and the bytes to send.
    void Expand(int address, const QString& sendText);
    // The address input as a 7-bit address: limited to 0 .. 127, halves to the even neighbour.
    static int AddressOf(Extended value);

    std::vector<uint8_t> Commands;
    std::deque<uint8_t> Queue;
    bool InternalClock = true;
    int32_t LoopCount = 1;
    int32_t LoopCounter = 0;
    bool PreviousClock = false;
    bool PreviousNow = false;
    uint8_t ReceiveByte = 0;
    QString ReceiveText;
    QString SendText;
    int32_t SendIndex = 1;
    uint32_t AckWaitStart = 0;

private:
    void MicroStep();
    void Remove();
};

class ClassRegistry;
void registerI2CClasses(ClassRegistry& registry);
