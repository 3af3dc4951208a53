#pragma once
// Word-wide combinational components: the bus driver that passes 2 to 16 lines while "EN" is
// high and drives 0 V otherwise, the address decoder whose "CS" is high while the address on its
// inputs lies in a range, the 2-, 4- and 8-bit full adders and the 4- and 8-bit magnitude
// comparators with cascade inputs. All drive every output in every step.
#include <cstdint>

#include "core/model/GrundBT.h"

// Output k carries channel n-1-k, so "D0" is drawn at the top of both edges; "EN" is the last
// input. Several drivers on one net leave it to the enabled one: a released driver drives 0 V
// whether or not its output is inverted, and a logic net is high when any driver is.
class TBTBustreiber : public TGrundBT {
public:
    TBTBustreiber();
    const char* ClassName() const override { return "TBTBustreiber"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    // One row "Kanäle", offered also while a simulation runs; applied whatever the result.
    int ShowProperties() override;
    PinCountRange InputCountRange() const override { return {3, 17}; }
    PinCountRange OutputCountRange() const override { return {2, 16}; }

    // Choice 0 to 3: 2, 4, 8 or 16 channels.
    void SetChannelKind(int choice);
    int GetChannelKind() const;

protected:
    // Only the counts the kind setter makes: n channels and "EN".
    void LoadFromStream(ValueReader& reader) override;

private:
    // Every output to 0 V.
    void Release();
};

// "CS" is high while Low <= address <= High; never when Low is above High.
class TBTAdressdekoder : public TGrundBT {
public:
    TBTAdressdekoder();
    const char* ClassName() const override { return "TBTAdressdekoder"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    // The input-count row only in the editor while nothing runs; the range always.
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;
    PinCountRange InputCountRange() const override { return {2, 16}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }

    // Choice 0 to 3: 2, 4, 8 or 16 address inputs.
    void SetInputKind(int choice);
    int GetInputKind() const;

    // The address range, each end 0 to 65535.
    int32_t Low = 0, High = 0;

protected:
    // The component record, then Low and High as raw little-endian 4-byte integers.
    void LoadFromStream(ValueReader& reader) override;
};

// Sum of A, B and the carry input "C0": outputs the carry ("C2", "C4", "C8") and then "S<n-1>"
// down to "S0".
class TAdder : public TGrundBT {
public:
    struct Kind {
        int Bits;
        const char* Prefix;
        const char* Caption[3];
        const char* BodyText[3];
    };

    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;

protected:
    explicit TAdder(const Kind& kind);

private:
    const Kind& kind_;
};

class TBTADD2 : public TAdder {
public:
    TBTADD2();
    const char* ClassName() const override { return "TBTADD2"; }
};

class TBTADD4 : public TAdder {
public:
    TBTADD4();
    const char* ClassName() const override { return "TBTADD4"; }
};

class TBTADD8 : public TAdder {
public:
    TBTADD8();
    const char* ClassName() const override { return "TBTADD8"; }
};

// A against B, then the cascade inputs "A<B", "A>B", "A=B" when they are equal: a high "A=B"
// wins, then "A>B", then "A<B"; none high reads as equal. Outputs "A=B", "A>B", "A<B".
class TComparator : public TGrundBT {
public:
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;

protected:
    explicit TComparator(int bits);

private:
    const int bits_;
};

class TBTVGL4 : public TComparator {
public:
    TBTVGL4();
    const char* ClassName() const override { return "TBTVGL4"; }
};

class TBTVGL8 : public TComparator {
public:
    TBTVGL8();
    const char* ClassName() const override { return "TBTVGL8"; }
};

class ClassRegistry;
void registerWordComponentClasses(ClassRegistry& registry);
