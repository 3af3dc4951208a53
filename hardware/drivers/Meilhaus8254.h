#pragma once
// One 8254 counter channel of an ME-1400, ME-4600 or ME-8100 card: the start value is loaded
// when "|LD" falls, and the count is read in every step. The counter functions are reached
// through the cards' libraries, bound separately per card type and loaded at the first start
// that needs them.
#include <cstdint>

#include "hardware/framework/IoPorts.h"

// Card types of the counter.
enum class ME8254Card : int { ME1400 = 0, ME4600 = 1, ME8100 = 2 };

// The counter binding of a card type: loaded unless it is; false when its library is missing.
bool LoadMECounter(ME8254Card type);
bool MECounterLoaded(ME8254Card type);
// Tests: the counter bindings freed, as in a new process.
void UnloadMECountersForTests();

class TME8254Port : public TIOPort {
public:
    ME8254Card cardType = ME8254Card::ME1400;
    int counter = 0;
    int mode = 0;
};

class TME8254LadeRegister : public TME8254Port {
public:
    TME8254LadeRegister();
    const char* ClassName() const override { return "TME8254LadeRegister"; }
    // A falling "|LD" writes the start value.
    void MachEsJetzt() override;

private:
    // Low at first and kept from run to run.
    bool lastLoad_ = false;
};

class TME8254CounterRegister : public TME8254Port {
public:
    TME8254CounterRegister();
    const char* ClassName() const override { return "TME8254CounterRegister"; }
    // The count, then 10 ms.
    void MachEsJetzt() override;
};

class TME8254 : public TIOInterface {
public:
    TME8254();
    const char* ClassName() const override { return "TME8254"; }
    QString Praefix() const override { return QStringLiteral("8254-"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("8254"); }
    bool driverMissing() const override;
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override;
    void applyAddress() override;
    void SimStart() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    ME8254Card cardType = ME8254Card::ME1400;
    int counter = 0;  // 0..29
    int mode = 0;     // 0..5
    int source = 0;   // 0..3, the ME-1400's clock source

private:
    int cardEdit_ = 0;
    int typeEdit_ = 0;
    int counterEdit_ = 0;
    int modeEdit_ = 0;
    int sourceEdit_ = 0;
};
