#pragma once
// A hardware interface for tests, standing for the drivers: digital output ports (component
// inputs) and digital input ports (component outputs) of eight pins each, or an input port of
// any size. Each port counts its steps, and a step may run a wait.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/IoPorts.h"
#include "platform/Clock.h"

// A digital input port of `n` pins "In 0".. with ids "I0".. that counts its steps and runs
// `OnStep` in each.
class TTestInPort : public TIOPort {
public:
    explicit TTestInPort(int n) {
        name = QStringLiteral("Test inputs");
        for (int i = 0; i < n; ++i)
            addPin(QStringLiteral("In %1").arg(i), QStringLiteral("I%1").arg(i), 0.0L, 5.0L, false);
        setInputFlag(true);
    }
    const char* ClassName() const override { return "TTestInPort"; }
    void MachEsJetzt() override {
        ++Steps;
        if (OnStep) OnStep(*this);
    }
    int Steps = 0;
    std::function<void(TTestInPort&)> OnStep;
};

class TTestInterface : public TIOInterface {
public:
    // `outPorts` TDOutPorts, then `inPorts` TDInPorts; `extraInputs` > 0 adds a TTestInPort of
    // that many pins after them.
    explicit TTestInterface(int outPorts = 1, int inPorts = 1, int extraInputs = 0) {
        name = tr3("Testschnittstelle", "Test interface", "Interface de test");
        for (int i = 0; i < outPorts; ++i) addPort(std::make_unique<TDOutPort>());
        for (int i = 0; i < inPorts; ++i) addPort(std::make_unique<TDInPort>());
        if (extraInputs > 0) addPort(std::make_unique<TTestInPort>(extraInputs));
        rebuildPinList();
        address = 0;
        applyAddress();
        helpContext = 4711;
    }
    const char* ClassName() const override { return "TTestInterface"; }
    QString Praefix() const override { return QStringLiteral("TEST"); }
    QString BiboName() const override { return QStringLiteral("Test\rInterface"); }
    QString Beschriftung() const override { return QStringLiteral("Test"); }
};

// Only outputs: one TTestInPort of `n` pins.
class TOutputsOnly : public TTestInterface {
public:
    explicit TOutputsOnly(int n = 3) : TTestInterface(0, 0, n) {}
    const char* ClassName() const override { return "TOutputsOnly"; }
};

// The test interfaces by class name; "TLPTInterface" stands for the parallel-port interface
// that old files name.
inline InterfaceRegistry TestInterfaces() {
    InterfaceRegistry r;
    r.Register<TTestInterface>(QStringLiteral("TTestInterface"));
    r.Register<TOutputsOnly>(QStringLiteral("TOutputsOnly"));
    r.Register(QStringLiteral("TLPTInterface"), [] { return std::make_unique<TTestInterface>(); });
    return r;
}

// Sets the language and the dictionary for one scope and restores German after it.
struct HardwareLanguage {
    explicit HardwareLanguage(int language) {
        BuildTranslationTable();
        LanguageIndex = uint8_t(language);
    }
    ~HardwareLanguage() { LanguageIndex = 0; }
};

// A clock that moves one millisecond each time it is read, installed for one scope, so that
// a wait ends after a known number of readings.
class SteppingClock final : public Clock {
public:
    SteppingClock() { SetCurrentClock(this); }
    ~SteppingClock() override { SetCurrentClock(nullptr); }
    int64_t PerfCounter() const override { return (++reads_) * 10'000; }
    uint32_t TickCount() const override { return uint32_t(reads_); }
    QDateTime Now() const override { return {}; }
    int64_t Reads() const { return reads_; }

private:
    mutable int64_t reads_ = 0;
};

// The record of a port or an interface, and reading one back, to its end.
inline QByteArray Record(const TIOPort& port) {
    ValueWriter w(StreamKind::Memory);
    port.writeToStream(w);
    return w.Data();
}
inline void Read(TIOPort& port, const QByteArray& bytes) {
    ValueReader r(bytes, StreamKind::Memory, kFormatVersion);
    port.readFromStream(r);
    EXPECT_TRUE(r.AtEnd());
}

// Installs a scripted property dialog for one scope.
struct ScriptedDialog {
    ScriptedHost host;
    ScriptedDialog() { SetSharedPropertyDialog(&host); }
    ~ScriptedDialog() { SetSharedPropertyDialog(nullptr); }
};

// One configuration as the hardware component runs it, the user standing in `edit` (given the
// page while it is open).
inline int Configure(TIOInterface& in, ScriptedDialog& dialog, const std::function<void(PropertyPage&)>& edit,
                     int answer) {
    dialog.host.Script = [&](PropertyPage& page, ScriptedHost&) {
        edit(page);
        return answer;
    };
    std::unique_ptr<PropertyPage> page = in.createKonfigDialog();
    in.konfigDialog = page.get();
    in.getKonfigData();
    const int result = in.showKonfig();
    if (result == mrOk) in.applyKonfig();
    else in.cancelKonfig();
    in.konfigDialog = nullptr;
    ClearPinEditor();
    return result;
}
inline int Configure(TIOInterface& in, ScriptedDialog& dialog, const std::function<void()>& edit, int answer) {
    return Configure(in, dialog, [&](PropertyPage&) { edit(); }, answer);
}
