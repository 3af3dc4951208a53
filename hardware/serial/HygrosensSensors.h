#pragma once
// Receivers for sensor systems of one maker that send text lines on a COM port: a temperature
// system with 1 to 64 channels (THT_Temp16), a combined humidity and temperature sensor
// (THT_Feuchte) and a weather station with nine channels (THT_Wetter). Nothing is sent; one line
// ended by a carriage return is handled per step, cut to 50 characters, and a line shorter than
// 7 characters is ignored. Characters that are no hexadecimal digits count as 0.
#include <QByteArray>

#include "hardware/serial/SerialInstrument.h"

class TSpinProp;

// The bytes one step reads, and the most the receive text keeps: its newest bytes, as many as
// one step reads, so that lines read together are all handled and the line after any amount
// of noise is whole.
inline constexpr int kSensorReadLimit = 1000;
inline constexpr int kSensorReceiveKeep = kSensorReadLimit;
inline constexpr int kSensorLineCut = 50;
inline constexpr int kSensorChannelsMax = 64;

// The line reading all three ports share.
class TSensorLinePort : public TSerialPort {
public:
    const char* ClassName() const override { return "TSensorLinePort"; }
    void MachEsJetzt() override;
    // Nothing of an earlier run is kept: a line begins with what the device sends now.
    void SimStart() override;
    virtual void HandleLine(const QByteArray& line) = 0;

    // What arrived and is not yet handled.
    QByteArray received;
};

class THT_Temp16AInPort : public TSensorLinePort {
public:
    explicit THT_Temp16AInPort(int channels = 20);
    const char* ClassName() const override { return "THT_Temp16AInPort"; }
    void HandleLine(const QByteArray& line) override;
    // All pins made anew: channels 1..count, identities dropped.
    void MakeChannels(int count);
};

class THT_FeuchteAInPort : public THT_Temp16AInPort {
public:
    THT_FeuchteAInPort();
    const char* ClassName() const override { return "THT_FeuchteAInPort"; }
    void HandleLine(const QByteArray& line) override;
};

class THT_WetterAInPort : public TSensorLinePort {
public:
    THT_WetterAInPort();
    const char* ClassName() const override { return "THT_WetterAInPort"; }
    void HandleLine(const QByteArray& line) override;
};

class THT_Temp16 : public TSerialInstrument {
public:
    THT_Temp16();
    const char* ClassName() const override { return "THT_Temp16"; }
    QString Praefix() const override { return QStringLiteral("Tmp"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("HYGROSENS Temp."); }
    void closePort() override;
    // The inherited rows and the channel count, which rebuilds the port at once.
    void getKonfigData() override;
    void applyKonfig() override;

    THT_Temp16AInPort& Port() const { return static_cast<THT_Temp16AInPort&>(*ports[0]); }
    int channelCount = 20;

protected:
    // The channel count of a record read must be one the dialog offers.
    void CheckPinsRead(const ValueReader& reader, const std::vector<size_t>& countsBefore) override;
    // Whether the dialog's channel count rebuilds the port.
    virtual bool ChannelsEditable() const { return true; }
    void Rebuild(int channels);

private:
    TSpinProp* channelRow_ = nullptr;
};

class THT_Feuchte : public THT_Temp16 {
public:
    THT_Feuchte();
    const char* ClassName() const override { return "THT_Feuchte"; }
    QString Praefix() const override { return QStringLiteral("HTF"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return QStringLiteral("HTF"); }

protected:
    void CheckPinsRead(const ValueReader& reader, const std::vector<size_t>& countsBefore) override;
    bool ChannelsEditable() const override { return false; }
};

class THT_Wetter : public TSerialInstrument {
public:
    THT_Wetter();
    const char* ClassName() const override { return "THT_Wetter"; }
    QString Praefix() const override { return QStringLiteral("HSW"); }
    QString BiboName() const override;
    QString Beschriftung() const override { return name; }
    void closePort() override;
};
