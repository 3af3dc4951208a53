#pragma once
// Numeric components: the maths function (one of 36, chosen in its page, on up to two inputs),
// the polynomial whose coefficients are inputs, and the fixed value driven at start and stop.
#include "core/model/GrundBT.h"

class TBTMath : public TGrundBT {
public:
    static constexpr int kFunctions = 36;
    enum Function {
        kPi = 4,
        k2Pi = 5,
        kHalfPi = 6,
        kPower = 24,
        kE = 25,
        kRoot = 28,
        kPolar = 32,
        kCartesian = 33,
        kCompare = 34
    };

    TBTMath();
    const char* ClassName() const override { return "TBTMath"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    // An arithmetic error ends the step: outputs not yet driven keep their values.
    void Calculate() override;
    PinCountRange InputCountRange() const override { return {0, 2}; }
    PinCountRange OutputCountRange() const override { return {1, 2}; }

    // Stores the index, sets the pin counts the function needs and names the pins.
    void SetFunktion(int index);
    static QStringList FunctionNames();

    int Funktion = 0;

protected:
    void LoadFromStream(ValueReader& reader) override;
};

class TBTPolynom : public TGrundBT {
public:
    static constexpr int kMaxDegree = 15;
    static constexpr Extended kOverflow = 1e99L;

    TBTPolynom();
    const char* ClassName() const override { return "TBTPolynom"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    int ShowProperties() override;
    // "Y" in every step; 1e99 when the sum overflows.
    void Calculate() override;
    PinCountRange InputCountRange() const override { return {2, kMaxDegree + 2}; }
};

class TBTFest : public TGrundBT {
public:
    TBTFest();
    const char* ClassName() const override { return "TBTFest"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    // The output is driven here only, at start and (through the inherited stop) at stop.
    void SimStart() override;

    Extended Value = 1.0L;

protected:
    void LoadFromStream(ValueReader& reader) override;
};

class ClassRegistry;
void registerMathClasses(ClassRegistry& registry);
