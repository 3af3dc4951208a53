#pragma once
// Five instruments of one maker on a COM port, each with one port: the LCR meter (TLCR4080), the
// anemometer (TAN80), the frequency counter (TVoltcraft_MXG9810A) and the infrared thermometer
// (TIR365RF) turn the instrument's text or nibble frames into output values; the power supply
// (TVoltcraft_Digi35CPU) is set from the component's inputs. Frames of a wrong length are
// dropped; a field that should hold a number and does not leaves its pin as it was.
#include <QByteArray>

#include "hardware/serial/SerialInstrument.h"

// The bytes one step reads of the meter, the anemometer and the thermometer, and of the counter.
inline constexpr int kInstrumentReadLimit = 101;
inline constexpr int kCounterReadLimit = 1000;

// An instrument with one port, made by the constructor of its class.
class TOnePortInstrument : public TSerialInstrument {
public:
    const char* ClassName() const override { return "TOnePortInstrument"; }

protected:
    void MakePort(std::unique_ptr<TSerialPort> port);
};

// ---------------------------------------------------------------- LCR meter

class TLCR4080DataPort : public TSerialPort {
public:
    TLCR4080DataPort();
    const char* ClassName() const override { return "TLCR4080DataPort"; }
    void SimStart() override;
    // Requests a reading when none is awaited, else collects the answer; after 2000 ms without
    // a byte the next step requests again.
    void MachEsJetzt() override;
    // Sets the pins from an answer of at least 37 characters.
    void Decode(const QByteArray& answer);

    QByteArray received;
    bool awaiting = false;
    uint32_t lastTick = 0;
};

class TLCR4080 : public TOnePortInstrument {
public:
    TLCR4080();
    const char* ClassName() const override { return "TLCR4080"; }
    QString Praefix() const override { return QStringLiteral("LCR4080-"); }
    QString BiboName() const override { return QStringLiteral("Voltcraft\rLCR 4080"); }
    QString Beschriftung() const override { return QStringLiteral("Voltcraft LCR 4080"); }
    void closePort() override;
};

// ---------------------------------------------------------------- anemometer

class TAN80Port : public TSerialPort {
public:
    TAN80Port();
    const char* ClassName() const override { return "TAN80Port"; }
    void SimStart() override;
    void MachEsJetzt() override;
    // Sets the pins from a frame of 16 characters.
    void Decode(const QByteArray& frame);

    QByteArray received;
};

class TAN80 : public TOnePortInstrument {
public:
    TAN80();
    const char* ClassName() const override { return "TAN80"; }
    QString Praefix() const override { return QStringLiteral("AN80-"); }
    QString BiboName() const override { return QStringLiteral("Voltcraft AN-80\rAnemometer"); }
    QString Beschriftung() const override { return QStringLiteral("Voltcraft AN-80"); }
    void closePort() override;
};

// ---------------------------------------------------------------- frequency counter

class TVoltcraft_MXG9810AStatusPort : public TSerialPort {
public:
    TVoltcraft_MXG9810AStatusPort();
    const char* ClassName() const override { return "TVoltcraft_MXG9810AStatusPort"; }
    void SimStart() override;
    // Asks with "D" when no answer is awaited; reads at most every 200 ms.
    void MachEsJetzt() override;
    // A complete line; one of 23 characters ends the wait.
    void TakeLine(const QByteArray& line);

    // The line being received, at most 50 characters (a line is cut there).
    QByteArray received;
    bool awaiting = false;
    uint32_t lastRead = 0;
};

class TVoltcraft_MXG9810A : public TOnePortInstrument {
public:
    TVoltcraft_MXG9810A();
    const char* ClassName() const override { return "TVoltcraft_MXG9810A"; }
    QString Praefix() const override { return QStringLiteral("MXG"); }
    QString BiboName() const override { return QStringLiteral("Voltcraft\rMXG-9810A"); }
    QString Beschriftung() const override { return QStringLiteral("MXG-9810A"); }
    void closePort() override;
};

// ---------------------------------------------------------------- infrared thermometer

class TIR365RFPort : public TSerialPort {
public:
    TIR365RFPort();
    const char* ClassName() const override { return "TIR365RFPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    // Sets the pins from a frame of 14 nibbles.
    void Decode(const QByteArray& nibbles);

    // The low four bits of the bytes since the last frame end; more than 14 can only be dropped,
    // so no more than 15 are kept.
    QByteArray nibbles;
};

class TIR365RF : public TOnePortInstrument {
public:
    TIR365RF();
    const char* ClassName() const override { return "TIR365RF"; }
    QString Praefix() const override { return QStringLiteral("IR365-"); }
    QString BiboName() const override { return QStringLiteral("Voltcraft IR-365 RF\rThermometer"); }
    QString Beschriftung() const override { return QStringLiteral("IR-365 RF"); }
    void closePort() override;
};

// ---------------------------------------------------------------- power supply

class TVoltcraft_Digi35CPUStatusPort : public TSerialPort {
public:
    TVoltcraft_Digi35CPUStatusPort();
    const char* ClassName() const override { return "TVoltcraft_Digi35CPUStatusPort"; }
    // RTS and DTR off; the first visit of the run sends all three commands.
    void SimStart() override;
    // The keyboard enabled, then the inherited stop.
    void SimStop() override;
    // Voltage, current and keyboard, each sent when it changed and followed by 75 ms.
    void MachEsJetzt() override;

    Extended lastVoltage = 0.0L;
    Extended lastCurrent = 0.0L;
    // 1 enabled, 0 locked, -1 neither (the next step sends it).
    int lastKeyboard = -1;
};

class TVoltcraft_Digi35CPU : public TOnePortInstrument {
public:
    TVoltcraft_Digi35CPU();
    const char* ClassName() const override { return "TVoltcraft_Digi35CPU"; }
    QString Praefix() const override { return QStringLiteral("PS"); }
    QString BiboName() const override { return QStringLiteral("Voltcraft\rDIGI 35 CPU"); }
    QString Beschriftung() const override { return QStringLiteral("DIGI 35"); }
    void closePort() override;
    // Closes the line without dropping the stop's command.
    void SimStop() override;
    // All three commands go out at every start, with the circuit's values.
    bool settingsFollowFirstStep() const override { return true; }
};
