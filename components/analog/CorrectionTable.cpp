/*
 * Turns one input value into one output value by linear interpolation over a point list, and
 * stores, loads and edits that list as part of the component. Each simulation step passes input 0
 * through Interpolate, whose binary search relies on ascending inputs and at least two points.
 * AddPoint restores the order itself, while SetPoint leaves it to the caller. The editor dialog
 * works on a copy, so the component's points change when a record is loaded or the dialog returns
 * 1.
 */
#include "components/analog/CorrectionTable.h"

#include <algorithm>
#include <utility>

#include "components/analog/CorrectionTableDlg.h"
#include "components/common/Conventions.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"

// ---------------------------------------------------------------- TKorrekturwerte

void TKorrekturwerte::AddPoint(Extended input, Extended output) {
    points_.push_back({input, output});
    Sort();
}

// The caller must pick an index where the new input still fits between its neighbours, since
// Interpolate and FindIndex give wrong results on an unsorted list. The dialog does so by
// selecting the row with FindIndex first.
void TKorrekturwerte::SetPoint(int index, Extended input, Extended output) {
    if (index < 0 || index >= Count()) return;
    points_[size_t(index)] = {input, output};
}

void TKorrekturwerte::DeletePoint(int index) {
    if (index < 0 || index >= Count()) return;
    points_.erase(points_.begin() + index);
}

// Points with equal inputs can change places: adding input 1 to two points with input 2 swaps the
// new point with the first of them, which then ends up behind the second.
void TKorrekturwerte::Sort() {
    for (size_t i = 0; i + 1 < points_.size(); ++i)
        for (size_t j = i + 1; j < points_.size(); ++j)
            if (points_[j].Input < points_[i].Input) std::swap(points_[i], points_[j]);
}

void TKorrekturwerte::ResetToDefault() {
    points_ = {{0.0L, 0.0L}, {1.0L, 1.0L}};
}

int TKorrekturwerte::FindIndex(Extended x) const {
    for (int i = 0; i < Count(); ++i)
        if (points_[size_t(i)].Input >= x) return i;
    // With inputs 0, 1 and 5, x = 2 and x = 9 both give index 2; an empty list gives -1.
    return Count() - 1;
}

Extended TKorrekturwerte::Interpolate(Extended x) const {
    const int n = Count();
    // The line through a and b at x; b's output where the two share their input.
    auto line = [&](int a, int b) {
        const TKorrekturwert& pa = points_[size_t(a)];
        const TKorrekturwert& pb = points_[size_t(b)];
        if (pb.Input == pa.Input) return pb.Output;
        // From (0, 0) and (10, 20), x = 4 gives 20 + (4 - 10) * 20 / 10 = 8. Outside the segment
        // the same formula extrapolates.
        return pb.Output + (x - pb.Input) * (pb.Output - pa.Output) / (pb.Input - pa.Input);
    };
    if (x > points_[size_t(n - 1)].Input) {
        // Points sharing the last input are stepped over, so that the outermost line has a slope;
        // if all inputs are equal, line() returns the last output.
        int a = n - 2;
        while (a > 0 && points_[size_t(a)].Input == points_[size_t(n - 1)].Input) --a;
        return line(a, n - 1);
    }
    if (x < points_[0].Input) {
        int b = 1;
        while (b < n - 1 && points_[size_t(b)].Input == points_[0].Input) ++b;
        return line(0, b);
    }
    // The search keeps x at or below the input of hi, and above that of lo once lo has moved. An x
    // that equals a later point's input therefore ends with that point as hi and yields its stored
    // output.
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (x <= points_[size_t(mid)].Input)
            hi = mid;
        else
            lo = mid;
    }
    return line(lo, hi);
}

void TKorrekturwerte::writeToStream(ValueWriter& writer) const {
    writer.WriteInteger(Count());
    for (const TKorrekturwert& p : points_) {
        writer.WriteFloat(p.Input);
        writer.WriteFloat(p.Output);
    }
}

void TKorrekturwerte::readFromStream(ValueReader& reader) {
    // Every point is at least two tagged values: a count beyond that cannot be in the record.
    const int32_t n = reader.ReadCount(2, 1 << 24, "correction points");
    points_.clear();
    for (int32_t i = 0; i < n; ++i) {
        const Extended input = reader.ReadFloat();
        const Extended output = reader.ReadFloat();
        AddPoint(input, output);
    }
}

// ---------------------------------------------------------------- TBTKorrekturtabelle

std::function<int(TKorrekturtabelleDlg&)> TBTKorrekturtabelle::ExecEditor = [](TKorrekturtabelleDlg& dialog) {
    return dialog.exec();
};

TBTKorrekturtabelle::TBTKorrekturtabelle() {
    SetInputCount(1);
    SetOutputCount(1);
    DesignatorPrefix = tr3("KT", "CT", "TC").toLatin1().constData();
    HasProperties = true;
    HelpContext = kHelp;
}

QString TBTKorrekturtabelle::GetDefaultCaption() const {
    return tr3("Korrekturtabelle", "Correction table", "Table de\rcorrection");
}

void TBTKorrekturtabelle::NameInputs() {
    Inputs[0].SetName(QStringLiteral("E"));
}

void TBTKorrekturtabelle::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("A"));
}

void TBTKorrekturtabelle::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawMarkText(canvas, *this, c.x() - 32, c.y() - 34, 40, tr3("KT", "CT", "TC"));
}

void TBTKorrekturtabelle::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    Points.writeToStream(writer);
}

void TBTKorrekturtabelle::LoadFromStream(ValueReader& reader) {
    // The base part comes first, in the order SaveToStream wrote it; the values carry no position
    // of their own.
    TGrundBT::LoadFromStream(reader);
    Points.readFromStream(reader);
}

int TBTKorrekturtabelle::ShowProperties() {
    TKorrekturtabelleDlg dialog;
    dialog.setWindowTitle(GetUserName());
    dialog.Werte.Assign(Points);
    dialog.SetRuntimeEdit(RuntimeAdjustable, PinCountsEditable());
    const int result = ExecEditor(dialog);
    // The OK button ends the dialog with 1; with another result the edited copy is dropped and the
    // component stays as it was.
    if (result == 1) {
        RuntimeAdjustable = dialog.RuntimeEdit();
        Points.Assign(dialog.Werte);
    }
    return result;
}

void TBTKorrekturtabelle::SimStart() {
    SetOutputValue(0, 0.0L);
}

void TBTKorrekturtabelle::Calculate() {
    SetOutputValue(0, Points.Interpolate(GetInputValue(0)));
}

void registerCorrectionTableClasses(ClassRegistry& registry) {
    registry.Register<TBTKorrekturtabelle>(QStringLiteral("TBTKorrekturtabelle"));
}
