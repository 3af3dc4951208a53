#pragma once
// TMakro: a macro block. It packs a sub-circuit, its inner sheet, into one block whose pins
// are defined on that sheet by macro pins; the inner sheet may hold further macro blocks.
// TBTPin: a macro pin on an inner sheet. The pin whose designator number is k stands for
// block pin k: inputs first, then outputs.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/model/GrundBT.h"
#include "core/model/IOBauteil.h"
#include "core/model/ShortString.h"

class TDesign;
class TMakro;
class TPlatine;

// What a macro block needs of the sheet inside it: its place in the tree of sheets. The sheet
// implements it, so the model does not depend on the sheet.
class IInnerSheet {
public:
    virtual ~IInnerSheet() = default;
    virtual TPlatine& AsSheet() = 0;
    // The sheet (and every sheet inside it) now lies under `owner` on `parent`.
    virtual void LinkUnder(TMakro& owner, TPlatine& parent) = 0;
    // The sheet leaves the tree it was part of: it and the sheets inside it form a tree of
    // their own.
    virtual void Unlink() = 0;
};

// Where the macro's nested front-panel design sits in the design of the sheet that holds the
// block. The front panel keeps the design; these are the values the macro record carries.
struct MacroDesignFrame {
    int32_t ZOrder = 0;
    bool Transparent = false;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    int32_t Page = 0;
};

class TMakro : public TIOBauteil {
public:
    static constexpr int kMaxNameLength = 10;

    // One input and one output until the inner sheet gives the block its pins.
    TMakro();
    ~TMakro() override;

    // TBauteil
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;

protected:
    void LoadFromStream(ValueReader& reader) override;

public:
    int ShowProperties() override;
    QString GetHint() const override;
    const char* ClassName() const override;
    // TIOBauteil: the inner sheet is stepped by the sheet, not by the block.
    void Calculate() final {}
    QString GetDefaultCaption() const override;
    // The inner sheet's macro pins give the block its pins: half inputs, half outputs.
    PinCountRange InputCountRange() const override { return {0, kMaxPinsPerSide}; }
    PinCountRange OutputCountRange() const override { return {0, kMaxPinsPerSide}; }
    static constexpr int32_t kMaxPinsPerSide = 1024;

    // n rounded up to an even number: half of the pins are inputs, half outputs.
    void SetPinCount(int32_t n);
    // Names block pin k (1-based, inputs first); a k the block has no pin for is ignored.
    void SetPinName(int32_t k, const QString& name);
    // The run-time pin displays: the level of every pin's net, and the pin markers.
    void DrawPinLevels(QPainter& canvas);
    void ShowPinMarkers(QPainter& canvas);

    // The inner sheet; null until one is given. The block owns it: it goes with the block.
    TPlatine* InnerSheet() const { return innerSheet_; }
    // Makes `sheet` the inner sheet (freeing the one before), held by `parent`: the sheet's
    // OwnerMacro is the block, its ParentSheet `parent` and its TopSheet that of `parent`.
    void SetInnerSheet(std::unique_ptr<IInnerSheet> sheet, TPlatine& parent);
    // Links the inner sheet (and the sheets inside it) to the sheet that now holds the block.
    void AttachTo(TPlatine& parent);

    // Fired after the properties were edited.
    std::function<void(TMakro* sender)> OnNameChanged;
    // Read and write the macro record after the block's own fields; installed by the sheet.
    std::function<void(TMakro& macro, ValueReader& reader)> OnReadMacro;
    std::function<void(const TMakro& macro, ValueWriter& writer)> OnWriteMacro;
    // Inputs plus outputs; always even.
    int32_t PinTotal = 2;
    // Owned by the front panel.
    TDesign* InnerDesign = nullptr;
    TDesign* ParentDesign = nullptr;
    ShortString<kMaxNameLength> MacroName;
    // The macro file a palette entry of the macro library stands for; empty elsewhere.
    QString MacroFilePath;
    // While a simulation runs: per block pin, the output that drives its net (null for none).
    std::vector<TBauteilPin*> InputSources, OutputSources;
    // The nested design's place as last read; a front panel keeps its own.
    MacroDesignFrame DesignFrame;

private:
    std::unique_ptr<IInnerSheet> inner_;
    TPlatine* innerSheet_ = nullptr;  // the same sheet as inner_
};

class TBTPin : public TGrundBT {
public:
    static constexpr int kMaxNameLength = 5;

    // One input without a name, no output.
    TBTPin();

    // TBauteil
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;

protected:
    void LoadFromStream(ValueReader& reader) override;

public:
    int ShowProperties() override;
    QString GetHint() const override;
    const char* ClassName() const override;
    // TIOBauteil
    void Calculate() final {}
    void NameInputs() override;
    void NameOutputs() override;
    QString GetDefaultCaption() const override;
    // TGrundBT: a macro pin shows no state.
    void ShowState(QPainter& canvas) override;

    // Set by the sheet: the block pin's name follows.
    std::function<void(TBTPin* sender)> OnPinNameChanged;
    ShortString<kMaxNameLength> PinName;

protected:
    bool IsMacroPin() const override { return true; }
};
