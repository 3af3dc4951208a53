#pragma once
// Code converters for a 4-bit value on inputs 0 to 3 (input 0 is bit 0): the BCD decoder drives
// the one of "D0" to "D9" that equals the value, the 7-segment decoder the segment lines of the
// digit. Values 10 to 15 drive every output low; from the start until the first step, and while
// stopped, every output is high.
#include "components/common/Conventions.h"
#include "core/model/GrundBT.h"

// Outputs "D9" down to "D0" by index, written in every step.
class TBTBCDDekoder : public TGrundBT {
public:
    TBTBCDDekoder();
    const char* ClassName() const override { return "TBTBCDDekoder"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
};

// Outputs "g", "f", "e", "d", "c", "b", "a" by index, written when the value changes.
class TBTSeg7Decoder : public TGrundBT {
public:
    TBTSeg7Decoder();
    const char* ClassName() const override { return "TBTSeg7Decoder"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;

    // Each segment output driven with its flag.
    void SetSegments(bool a, bool b, bool c, bool d, bool e, bool f, bool g);

    // The value shown; nothing after the start.
    WrittenValue Shown;
};

class ClassRegistry;
void registerDecoderClasses(ClassRegistry& registry);
