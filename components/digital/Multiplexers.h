#pragma once
// Logic multiplexers that pass one of 2, 4, 8 or 16 data inputs to "Q" and its inverse to "/Q",
// and demultiplexers that drive one of 2, 4, 8 or 16 outputs high (a 1-of-n decoder with
// enable). Inputs: "EN", the select lines "S0".. (bit 0 first), then a multiplexer's data inputs
// "D0"..; a demultiplexer's outputs run from the highest channel down, output n-1 is "Q0".
#include "components/common/Conventions.h"
#include "core/model/GrundBT.h"

// What distinguishes the members of one family: the select lines and the texts.
struct ChannelKind {
    int SelectLines;
    const char* Prefix;
    const char* BodyText;
    const char* Caption[3];
};

// What multiplexers and demultiplexers share: "EN" and the select lines at the top, the texts of
// their kind.
class TChannelSelector : public TGrundBT {
public:
    QString GetDefaultCaption() const override;
    // "EN", "S0", "S1", ...; a multiplexer's data inputs "D0", "D1", ... after them.
    void NameInputs() override;
    void Paint(QPainter& canvas) override;

protected:
    explicit TChannelSelector(const ChannelKind& kind);
    int Channels() const { return 1 << kind_.SelectLines; }
    // The channel the select lines choose.
    int Selected() const;

    const ChannelKind& kind_;
};

class TMultiplexer : public TChannelSelector {
public:
    void NameOutputs() override;
    // "/Q" high, "Q" low.
    void SimStart() override;
    // Both outputs in every step; "EN" low drives "Q" low whatever the data.
    void Calculate() override;

protected:
    explicit TMultiplexer(const ChannelKind& kind);
};

class TDemultiplexer : public TChannelSelector {
public:
    void NameOutputs() override;
    // Every output low; nothing written yet, which is what "EN" low drives.
    void SimStart() override;
    // The outputs only when the selection or the enable changed.
    void Calculate() override;

    // The channel driven high, or WrittenValue::kNothing while disabled.
    WrittenValue Selection;

protected:
    explicit TDemultiplexer(const ChannelKind& kind);
};

class TBTMUX2 : public TMultiplexer {
public:
    TBTMUX2();
    const char* ClassName() const override { return "TBTMUX2"; }
};

class TBTMUX4 : public TMultiplexer {
public:
    TBTMUX4();
    const char* ClassName() const override { return "TBTMUX4"; }
};

class TBTMUX8 : public TMultiplexer {
public:
    TBTMUX8();
    const char* ClassName() const override { return "TBTMUX8"; }
};

class TBTMUX16 : public TMultiplexer {
public:
    TBTMUX16();
    const char* ClassName() const override { return "TBTMUX16"; }
};

class TBTDMUX2 : public TDemultiplexer {
public:
    TBTDMUX2();
    const char* ClassName() const override { return "TBTDMUX2"; }
};

class TBTDMUX4 : public TDemultiplexer {
public:
    TBTDMUX4();
    const char* ClassName() const override { return "TBTDMUX4"; }
};

class TBTDMUX8 : public TDemultiplexer {
public:
    TBTDMUX8();
    const char* ClassName() const override { return "TBTDMUX8"; }
};

class TBTDMUX16 : public TDemultiplexer {
public:
    TBTDMUX16();
    const char* ClassName() const override { return "TBTDMUX16"; }
};

class ClassRegistry;
void registerMultiplexerClasses(ClassRegistry& registry);
