#pragma once
// Joystick and game pad: two interfaces whose ports read a game controller at most once every
// 25 ms each and put its axes, point of view and buttons on the hardware component's outputs.
// The controller is chosen by its joystick number: 0 is none, n the n-th controller that
// answers. Controllers are read through SDL's joystick functions.
#include <QStringList>
#include <array>
#include <cstdint>

#include "hardware/framework/IoPorts.h"

// One reading of a controller, in the ranges the ports expect: axes 0..65535 (centre 32768)
// in the order X, Y, Z, R, U, V; button k in bit k; point of view in hundredths of a degree
// clockwise from up, 65535 when centred.
struct JoystickReading {
    std::array<uint16_t, 6> axes{32768, 32768, 32768, 32768, 32768, 32768};
    uint32_t buttons = 0;
    uint32_t pov = 65535;
};

// The controllers that answer now, as SDL device indices in SDL's order.
std::vector<int> AnsweringJoysticks();
// Reads SDL device `device` after updating SDL's joystick state; false when it does not answer.
bool ReadJoystick(int device, JoystickReading& reading);
// "Kein", then "Joystick #" + n for the n-th controller that answers.
QStringList JoystickList();

// A port that polls the controller of its joystick number (the port's address).
class TJoystickPort : public TIOPort {
public:
    void SimStart() override;
    void MachEsJetzt() override;
    bool disabled = true;
    uint32_t lastPoll = 0;

protected:
    virtual void update(const JoystickReading& reading) = 0;
    // Game-pad ports take a tick count below their last poll (the counter wrapped) as now.
    bool wrapCheck = false;

private:
    int device_ = -1;
    JoystickReading reading_;
};

class TJoystickAInPort : public TJoystickPort {
public:
    TJoystickAInPort();
    const char* ClassName() const override { return "TJoystickAInPort"; }

protected:
    void update(const JoystickReading& reading) override;
};

class TJoystickDInPort : public TJoystickPort {
public:
    TJoystickDInPort();
    const char* ClassName() const override { return "TJoystickDInPort"; }

protected:
    void update(const JoystickReading& reading) override;
};

class TGamePadAchsenPort : public TJoystickPort {
public:
    TGamePadAchsenPort();
    const char* ClassName() const override { return "TGamePadAchsenPort"; }

protected:
    void update(const JoystickReading& reading) override;
};

class TGamePadSteuerPort : public TJoystickPort {
public:
    TGamePadSteuerPort();
    const char* ClassName() const override { return "TGamePadSteuerPort"; }

protected:
    void update(const JoystickReading& reading) override;
};

class TGamePadButtonPort : public TJoystickPort {
public:
    TGamePadButtonPort();
    const char* ClassName() const override { return "TGamePadButtonPort"; }

protected:
    void update(const JoystickReading& reading) override;
};

// What the joystick and the game pad share: the joystick number, its configuration row and
// its settings key.
class TJoystickInterfaceBase : public TIOInterface {
public:
    void getKonfigData() override;
    void applyKonfig() override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;
    QString Praefix() const override { return QStringLiteral("JS"); }
    QStringList ConnectionDevices(const QString& type) const override;

    // The list position chosen in the dialog; becomes the joystick number on OK.
    int chosenIndex = 0;
    QStringList joystickList;

protected:
    void finishCreation(int help);
};

class TJoystick : public TJoystickInterfaceBase {
public:
    TJoystick();
    const char* ClassName() const override { return "TJoystick"; }
    QString BiboName() const override { return QStringLiteral("Joystick"); }
    QString Beschriftung() const override { return QStringLiteral("Joystick"); }
};

class TGamePad : public TJoystickInterfaceBase {
public:
    TGamePad();
    const char* ClassName() const override { return "TGamePad"; }
    QString BiboName() const override { return QStringLiteral("GamePad"); }
    QString Beschriftung() const override { return QStringLiteral("GamePad"); }
};
