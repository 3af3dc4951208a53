#pragma once
// A relay card with a watchdog on a parallel port: eight relays through the data register,
// latched by a strobe pulse on the control register, and four mains-voltage inputs through the
// status register. The relay byte is written again at most every 6 ms, changed or not; these
// writes keep the card's watchdog from taking over while the circuit runs.
#include <QString>

#include "hardware/framework/IoPorts.h"

class TWatchdogRelOutPort : public TDOutPort {
public:
    TWatchdogRelOutPort();
    const char* ClassName() const override { return "TWatchdogRelOutPort"; }
    // When more than 5 ms passed since the last write: the byte, the strobe on, 2 ms, off.
    void MachEsJetzt() override;
    // The first write comes more than 5 ms after the start.
    void SimStart() override;

    // Tick count of the last write, in milliseconds; the difference to it is taken modulo
    // 2^32, so the wrap of the tick count changes nothing.
    uint32_t lastWrite = 0;
};

class TWatchdogRelInPort : public TDInPort {
public:
    TWatchdogRelInPort();
    const char* ClassName() const override { return "TWatchdogRelInPort"; }
    void MachEsJetzt() override;
};

class TWatchdogRel : public TIOInterface {
public:
    TWatchdogRel();
    const char* ClassName() const override { return "TWatchdogRel"; }
    QString Praefix() const override { return QStringLiteral("Rel-"); }
    QString BiboName() const override;
    QString Beschriftung() const override;
    int requestPortAccess() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;
};
