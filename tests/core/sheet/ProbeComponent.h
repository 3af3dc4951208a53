#pragma once
// Test components and a small circuit builder for the simulation tests.
// Probe records what it reads in every step and drives its outputs in one of a few ways, so
// that a test sees in which step a value reached it.
#include <QPoint>
#include <QString>
#include <memory>
#include <vector>

#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/sheet/Platine.h"
#include "platform/IniFile.h"

class Probe : public TIOBauteil {
public:
    enum class Mode { Count, Value, Bit, Nothing };

    Probe() {
        DesignatorPrefix = "PRB";
        SetInputCount(1);
        SetOutputCount(1);
    }
    const char* ClassName() const override { return "TProbe"; }
    // Tests give probes any counts.
    PinCountRange InputCountRange() const override { return {0, 64}; }
    PinCountRange OutputCountRange() const override { return {0, 64}; }

    void Calculate() override {
        ++Calls;
        std::vector<Extended> read;
        for (int i = 0; i < InputCount; ++i) read.push_back(GetInputValue(i));
        Reads.push_back(read);
        for (int j = 0; j < OutputCount; ++j) {
            switch (Drive) {
                case Mode::Count:
                    SetOutputValue(j, Calls);
                    break;
                case Mode::Value:
                    SetOutputValue(j, DriveValue);
                    break;
                case Mode::Bit:
                    SetOutputBit(j, DriveBit);
                    break;
                case Mode::Nothing:
                    break;
            }
        }
    }
    void SimStart() override { Note(QStringLiteral("start")); }
    void SimStop() override { Note(QStringLiteral("stop")); }
    void SaveState(IniFile&, const QString& sheetName) const override {
        Note(QStringLiteral("save ") + sheetName);
    }
    void LoadState(const IniFile&, const QString& sheetName, int flag) override {
        Note(QStringLiteral("load %1 %2").arg(sheetName).arg(flag));
    }

    // What input 0 read in step `step` (1-based).
    Extended ReadInStep(int step) const { return Reads.at(size_t(step - 1)).at(0); }

    Mode Drive = Mode::Count;
    Extended DriveValue = 0;
    bool DriveBit = false;
    int Calls = 0;
    std::vector<std::vector<Extended>> Reads;
    // Shared by the probes of one test: "<UserName> <event>" in the order of the calls.
    std::vector<QString>* Log = nullptr;

private:
    void Note(const QString& event) const {
        if (Log) Log->push_back(UserName + QLatin1Char(' ') + event);
    }
};

// Builds circuits the way the editor leaves them: components with pin stubs, numbered per
// class, wires as segments whose ends lie on the pins' connection points.
class CircuitBuilder {
public:
    // A component of class T at `at` with the given pin counts (the class's own when negative).
    template <class T>
    static T& Add(TPlatine& sheet, QPoint at = {}, int inputs = -1, int outputs = -1) {
        auto object = MakeObject<T>();
        if (inputs >= 0) object->SetInputCount(inputs);
        if (outputs >= 0) object->SetOutputCount(outputs);
        object->MoveBy(at - QPoint(object->X, object->Y));
        T& c = *object;
        sheet.AppendObject(std::move(object));
        sheet.AddPinStubs(c);
        sheet.HookComponent(c);
        sheet.RenumberClass(typeid(T));
        c.SetSelected(false);
        return c;
    }

    static Probe& AddProbe(TPlatine& sheet, const QString& name, QPoint at = {}, int inputs = 1,
                           int outputs = 1) {
        Probe& p = Add<Probe>(sheet, at, inputs, outputs);
        p.UserName = name;
        return p;
    }

    // A straight segment between two points; no normalising: nets join at end points only.
    static TSegment& Wire(TPlatine& sheet, QPoint a, QPoint b) {
        auto s = MakeObject<TSegment>();
        s->StartPoint = a;
        s->EndPoint = b;
        TSegment& r = *s;
        sheet.AppendObject(std::move(s));
        return r;
    }
    static TSegment& Wire(TPlatine& sheet, const TBauteilPin& a, const TBauteilPin& b) {
        return Wire(sheet, QPoint(a.X, a.Y), QPoint(b.X, b.Y));
    }

    struct Macro {
        TMakro* Block;
        TPlatine* Inner;
        std::vector<TBTPin*> Pins;  // by number: Pins[k - 1] is macro pin k
    };
    // A macro block on `sheet` whose inner sheet holds `pins` macro pins, named "P1", "P2", ...
    static Macro AddMacro(TPlatine& sheet, int pins, QPoint at = {},
                          const QString& name = QStringLiteral("M")) {
        auto block = MakeObject<TMakro>();
        block->MacroName = name;
        block->MoveBy(at - QPoint(block->X, block->Y));
        block->SetInnerSheet(std::make_unique<TPlatine>(sheet.Host), sheet);
        Macro m{block.get(), block->InnerSheet(), {}};
        for (int k = 0; k < pins; ++k) {
            TBTPin& p = Add<TBTPin>(*m.Inner, QPoint(0, 400 * k));
            m.Pins.push_back(&p);
        }
        block->SetPinCount(m.Inner->MacroPinCount());
        for (int k = 1; k <= block->PinTotal; ++k) {
            if (k <= pins) m.Pins[size_t(k - 1)]->PinName = QStringLiteral("P%1").arg(k);
            block->SetPinName(k, m.Inner->MacroPinName(k));
        }
        sheet.AppendObject(std::move(block));
        sheet.AddPinStubs(*m.Block);
        sheet.HookComponent(*m.Block);
        sheet.RenumberClass(typeid(TMakro));
        m.Block->SetSelected(false);
        return m;
    }
    // The connection point of macro pin k's own pin, inside.
    static const TBauteilPin& InnerPin(const Macro& m, int k) { return m.Pins[size_t(k - 1)]->Inputs[0]; }
};
