#pragma once
// The correction table: its input mapped through a sorted list of (input, output) points,
// linear between two points and along the outermost lines beyond them. The points are edited
// in TKorrekturtabelleDlg, which the component opens instead of a property page.
#include <functional>
#include <vector>

#include "core/model/GrundBT.h"

class TKorrekturtabelleDlg;

struct TKorrekturwert {
    Extended Input = 0.0L;
    Extended Output = 0.0L;
};

// Kept sorted by ascending input; a new list holds (0, 0) and (1, 1).
class TKorrekturwerte {
public:
    TKorrekturwerte() { ResetToDefault(); }

    int Count() const { return int(points_.size()); }
    const TKorrekturwert& operator[](int i) const { return points_[size_t(i)]; }

    // Appends, then sorts.
    void AddPoint(Extended input, Extended output);
    // Overwrites the point at `index` without sorting; ignored outside the list.
    void SetPoint(int index, Extended input, Extended output);
    // Ignored outside the list.
    void DeletePoint(int index);
    // Exchange sort by input: every later point with a smaller input swaps with position i.
    void Sort();
    void ResetToDefault();
    // The first point whose input is at least x; the last when there is none.
    int FindIndex(Extended x) const;
    void Assign(const TKorrekturwerte& other) { points_ = other.points_; }
    // Needs two points or more. Two points with the same input (only a foreign record makes
    // them) form no line: the interpolation steps over that zero-width segment.
    Extended Interpolate(Extended x) const;

    void writeToStream(ValueWriter& writer) const;
    // Replaces the points by those read, each added in turn; fewer than two is a read error.
    void readFromStream(ValueReader& reader);

private:
    std::vector<TKorrekturwert> points_;
};

class TBTKorrekturtabelle : public TGrundBT {
public:
    static constexpr int kHelp = 18410;

    TBTKorrekturtabelle();
    const char* ClassName() const override { return "TBTKorrekturtabelle"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    // The editor: on OK the run-time flag and the points are taken over.
    int ShowProperties() override;
    void SimStart() override;
    void Calculate() override;

    TKorrekturwerte Points;

    // Runs the editor modally and returns its result; tests replace it to play the user.
    static std::function<int(TKorrekturtabelleDlg&)> ExecEditor;

protected:
    void LoadFromStream(ValueReader& reader) override;
};

class ClassRegistry;
void registerCorrectionTableClasses(ClassRegistry& registry);
