#pragma once
// Two laboratory instruments on a COM port: a thermometer (TP500) asked for its reading once a
// second by a timer of the user-interface thread, and a two-channel power supply
// (TMotech_LPS305) set from eleven component inputs by text commands and read back through
// three queries. The supply's ports take turns, one per step; a port inside a wait keeps its
// turn.
#include <QByteArray>
#include <memory>

#include "hardware/serial/SerialInstrument.h"

class QTimer;

// The most a receive text keeps, its newest bytes, so that the line after any amount of noise
// is whole: a thermometer reading is a few characters; the supply's status text holds one read
// (1000 bytes), so that lines read together are all taken.
inline constexpr int kThermometerLineKeep = 64;
inline constexpr int kSupplyReadLimit = 1000;

class TP500InPort : public TSerialPort {
public:
    TP500InPort();
    ~TP500InPort() override;
    const char* ClassName() const override { return "TP500InPort"; }
    // One byte per step; a line feed ends the reading.
    void MachEsJetzt() override;
    // What the timer does every second: "A" while the line is open.
    void TimerTick();
    QTimer& Timer() const { return *timer_; }

    QByteArray received;

private:
    std::unique_ptr<QTimer> timer_;
};

class TP500 : public TSerialInstrument {
public:
    TP500();
    const char* ClassName() const override { return "TP500"; }
    QString Praefix() const override { return QStringLiteral("TMP-"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("TMP"); }
    void closePort() override;
    // RTS on, DTR off and the timer running while the line is open.
    void SimStart() override;
    void SimStop() override;

    TP500InPort& Port() const { return static_cast<TP500InPort&>(*ports[0]); }
};

// A setting as the supply takes it: plain decimal notation with at most 15 significant digits,
// never an exponent ("0.0000001" for 1e-7), so that no command goes out without its number.
QByteArray SupplyNumberText(Extended value);

class TMotech_LPS305ControlPort : public TSerialPort {
public:
    TMotech_LPS305ControlPort();
    const char* ClassName() const override { return "TMotech_LPS305ControlPort"; }
    // Forgets what was sent: the first visit of the run sends every setting.
    void SimStart() override;
    // Sends each setting that changed, each followed by its wait.
    void MachEsJetzt() override;

    // What was sent last: the four analogue settings and the five states (-1: nothing yet).
    Extended lastV1 = 0.0L, lastV2 = 0.0L, lastI1 = 0.0L, lastI2 = 0.0L;
    int lastOutput = -1, lastTracking = -1, lastDigital = -1, lastBeeper = -1, lastCompensation = -1;

private:
    // Sends `command` and CR, then waits; false when the wait was cut short.
    bool Command(const QByteArray& command, int waitMs);
};

class TMotech_LPS305StatusPort : public TSerialPort {
public:
    TMotech_LPS305StatusPort();
    const char* ClassName() const override { return "TMotech_LPS305StatusPort"; }
    void SimStart() override;
    // Sends the query of the current index, waits 150 ms and takes the answer's lines.
    void MachEsJetzt() override;
    // A complete answer line; true when it was the answer the query wanted.
    bool TakeLine(const QByteArray& line);

    // 0 "VOUT1", 1 "VOUT2", 2 "STATUS"; advances only on a usable answer.
    int query = 0;
    bool awaiting = false;
    // An unfinished line, and whether a line feed that follows is the end of the last line.
    QByteArray received;
    bool lineFeedOwed = false;
};

class TMotech_LPS305 : public TSerialInstrument {
public:
    TMotech_LPS305();
    const char* ClassName() const override { return "TMotech_LPS305"; }
    QString Praefix() const override { return QStringLiteral("LPS"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return name; }
    void closePort() override;
    // The control port's turn first.
    void SimStart() override;
    // The control port and the status port in turn.
    void MachEsJetzt() override;
    // All eight settings go out at every start, with the circuit's values.
    bool settingsFollowFirstStep() const override { return true; }

    // 0 the control port's turn, 1 the status port's.
    int turn = 0;
};
