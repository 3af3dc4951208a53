#pragma once
// Placing the blocks of the analog examples: a block put where one of its pins must lie, and its
// inputs fed from a column of constants (offsets with their input open) fanning in without
// crossings.
#include <optional>

#include "components/analog/SignalSources.h"
#include "support/Examples.h"

// Where pin `k` of a new T lies relative to the point it is placed at.
template <class T>
QPoint InputDelta(int k) {
    TPlatine scratch;
    return At(CircuitBuilder::Add<T>(scratch, QPoint(0, 0)).Inputs[size_t(k)]);
}
template <class T>
QPoint OutputDelta(int k) {
    TPlatine scratch;
    return At(CircuitBuilder::Add<T>(scratch, QPoint(0, 0)).Outputs[size_t(k)]);
}

// A T placed so that its input `k` lies at `pin`.
template <class T>
T& WithInputAt(TPlatine& sheet, int k, QPoint pin) {
    return CircuitBuilder::Add<T>(sheet, pin - InputDelta<T>(k));
}
// A T placed so that its output `k` lies at `pin`.
template <class T>
T& WithOutputAt(TPlatine& sheet, int k, QPoint pin) {
    return CircuitBuilder::Add<T>(sheet, pin - OutputDelta<T>(k));
}

// The inputs of `block` fed from the left in index order: the j-th fed input from a point
// 80 × j below the first fed input, in a column 20 × (n + 2) left of the pin tips, so the
// wires fan in without crossing. Each entry is an input and either a constant (an offset with
// its input open) or nothing, where another block's output is placed at that point.
struct Fed {
    int Input;
    std::optional<Extended> Constant;
};
inline void FanIn(TPlatine& sheet, const TIOBauteil& block, std::initializer_list<Fed> inputs) {
    const int n = int(inputs.size());
    const QPoint first = At(block.Inputs[size_t(inputs.begin()->Input)]);
    const int column = first.x() - 20 * (n + 2);
    int j = 0;
    for (const Fed& f : inputs) {
        const QPoint in = At(block.Inputs[size_t(f.Input)]);
        const QPoint source(column, first.y() + 80 * j);
        if (f.Constant) WithOutputAt<TBTOffset>(sheet, 0, source).Factor = *f.Constant;
        if (source.y() == in.y()) {
            Route(sheet, {source, in});
        } else {
            const int xm = in.x() - 20 * (n - j);
            Route(sheet, {source, QPoint(xm, source.y()), QPoint(xm, in.y()), in});
        }
        ++j;
    }
}

// The point a link from another block's output must reach: the j-th fed input's source.
inline QPoint SourcePoint(const TIOBauteil& block, int firstInput, int n, int j) {
    const QPoint first = At(block.Inputs[size_t(firstInput)]);
    return {first.x() - 20 * (n + 2), first.y() + 80 * j};
}
