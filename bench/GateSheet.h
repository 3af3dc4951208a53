#pragma once
// The generated sheet the instrument benchmarks step: 2,000 NAND gates clocked by an inverter on
// its own input, stepped in batches with a turn of the event loop after each as the run loop does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "components/digital/Gates.h"
#include "core/model/Segment.h"
#include "core/sheet/Platine.h"
#include "platform/NumberLocale.h"

inline constexpr int kGates = 2000;
inline constexpr int kBatch = 100;
inline constexpr int kBatchesPerIteration = 20;

inline void AddComponent(TPlatine& top, std::unique_ptr<TIOBauteil> c, QPoint at) {
    c->MoveBy(at - QPoint(c->X, c->Y));
    TIOBauteil& p = *c;
    top.AppendObject(std::move(c));
    top.AddPinStubs(p);
    top.HookComponent(p);
}

// A straight wire between two connection points: nets join at end points only.
inline void Wire(TPlatine& top, const TBauteilPin& from, const TBauteilPin& to) {
    auto w = MakeObject<TSegment>();
    w->StartPoint = QPoint(from.X, from.Y);
    w->EndPoint = QPoint(to.X, to.Y);
    top.AppendObject(std::move(w));
}

// Gate g reads the gate before it and the one seven places back; gate 0 the clock.
inline std::vector<TBTNand*> AddGates(TPlatine& top) {
    top.UpdateLocked = true;
    auto clock = MakeObject<TBTInverter>();
    TBTInverter& inv = *clock;
    AddComponent(top, std::move(clock), QPoint(-400, 0));
    Wire(top, inv.Outputs[0], inv.Inputs[0]);
    std::vector<TBTNand*> gates;
    for (int g = 0; g < kGates; ++g) {
        auto gate = MakeObject<TBTNand>();
        gate->SetInputCount(2);
        gates.push_back(gate.get());
        AddComponent(top, std::move(gate), QPoint((g % 100) * 240, (g / 100) * 200));
    }
    for (int g = 0; g < kGates; ++g) {
        const TBauteilPin& a = g == 0 ? inv.Outputs[0] : gates[size_t(g - 1)]->Outputs[0];
        const TBauteilPin& b = gates[size_t((g + kGates - 7) % kGates)]->Outputs[0];
        Wire(top, a, gates[size_t(g)]->Inputs[0]);
        Wire(top, b, gates[size_t(g)]->Inputs[1]);
    }
    return gates;
}

// One iteration's batches; gives the number of steps taken.
inline int64_t StepBatches(TPlatine& top) {
    for (int b = 0; b < kBatchesPerIteration; ++b) {
        for (int i = 0; i < kBatch; ++i) top.SimStep();
        QCoreApplication::processEvents();
    }
    return kBatch * kBatchesPerIteration;
}

// The benchmarks run offscreen unless QT_QPA_PLATFORM names a platform.
inline int RunBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    PinNumberLocale();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
