#pragma once
// Small component classes for the model tests.
#include "core/model/IOBauteil.h"
#include "core/stream/ValueStream.h"

// A component whose record grew: since data version 2 it appends `Extra`; its current
// version is 3.
class TestGate : public TIOBauteil {
public:
    static constexpr int32_t kCurrentVersion = 3;
    static constexpr int32_t kExtraDefault = 7;

    TestGate() {
        DatenVersion = kCurrentVersion;
        DesignatorPrefix = "TG";
    }
    const char* ClassName() const override { return "TestGate"; }
    // Tests give it any counts.
    PinCountRange InputCountRange() const override { return {0, kMaxPins}; }
    PinCountRange OutputCountRange() const override { return {0, kMaxPins}; }
    static constexpr int32_t kMaxPins = 1024;
    QString GetDefaultCaption() const override { return QStringLiteral("Testgatter"); }

    void SaveToStream(ValueWriter& w) const override {
        TIOBauteil::SaveToStream(w);
        w.WriteInteger(Extra);
    }

    int32_t Extra = kExtraDefault;

protected:
    void LoadFromStream(ValueReader& r) override {
        TIOBauteil::LoadFromStream(r);
        Extra = DatenVersion >= 2 ? r.ReadInteger() : kExtraDefault;
    }
};

// A class with exactly two inputs and one output: it declares no counts, so a record may give
// it only those its constructor made.
class FixedGate : public TIOBauteil {
public:
    FixedGate() {
        SetInputCount(2);
        SetOutputCount(1);
    }
};
