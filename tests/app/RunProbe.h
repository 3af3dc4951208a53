#pragma once
// A stateful test component for the run control: it counts its steps, keeps the count in the
// component-state file and starts afresh at SimStart (so also at SimStop, as most components
// do). It can post an event to itself, fail, or open a modal dialog inside a step.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/model/IOBauteil.h"
#include "core/sheet/Platine.h"
#include "platform/IniFile.h"

class RunProbe : public TIOBauteil {
public:
    RunProbe() { DesignatorPrefix = "RP"; }
    const char* ClassName() const override { return "TRunProbe"; }

    void Calculate() override {
        if (inCalculate) nestedSteps++;
        inCalculate = true;
        ++Calls;
        ++Count;
        StepsSeen.push_back(Sheet ? Sheet->TopSheet->StepCounter : -1);
        if (FailAtCall && Calls == FailAtCall) {
            inCalculate = false;
            throw std::runtime_error("probe failed");
        }
        if (InStep) InStep();
        inCalculate = false;
    }
    void SimStart() override {
        Count = 0;
        if (AtStart) AtStart();
    }
    void SaveState(IniFile& ini, const QString& sheetName) const override {
        ini.WriteInteger(Section(sheetName), QStringLiteral("Count"), Count);
    }
    void LoadState(const IniFile& ini, const QString& sheetName, int) override {
        Count = ini.ReadInteger(Section(sheetName), QStringLiteral("Count"), Count);
    }
    QString Section(const QString& sheetName) const {
        return sheetName + u'.' + QString(DesignatorPrefix) + QString::number(Number);
    }

    bool inCalculate = false;
    int nestedSteps = 0;
    int Calls = 0;
    int Count = 0;
    int FailAtCall = 0;
    std::function<void()> InStep;
    // Called at every SimStart (and so at every stop): a driver's box, for instance.
    std::function<void()> AtStart;
    // The top sheet's step counter at every call.
    std::vector<int32_t> StepsSeen;
};

// Puts a probe on `sheet` the way the editor leaves a component.
inline RunProbe& AddRunProbe(TPlatine& sheet) {
    auto probe = MakeObject<RunProbe>();
    RunProbe& p = *probe;
    sheet.AppendObject(std::move(probe));
    sheet.AddPinStubs(p);
    sheet.HookComponent(p);
    sheet.RenumberClass(typeid(RunProbe));
    return p;
}
