#pragma once
// TBTHardware: the schematic component that carries one hardware interface into a circuit. Its
// inputs feed the interface's component inputs, its outputs show the interface's component
// outputs (the first interface output at the top of the symbol), its properties are the
// interface's configuration, and its record is the component record followed by the
// interface's class name and record.
#include <QString>
#include <memory>

#include "core/model/GrundBT.h"
#include "core/sheet/HardwareLink.h"
#include "core/sheet/NeighbourServices.h"
#include "hardware/framework/CardCalls.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/IoPorts.h"

class TBTHardware : public TGrundBT,
                    public IHardwareComponent,
                    public IHardwareInterfaceOwner,
                    public IActiveContent {
public:
    TBTHardware();
    ~TBTHardware() override;

    // The component for an old component class name, with the interface class the name stands
    // for created from `interfaces`; "TBTHardware" gives a component without interface, which
    // its record completes. Null when the name is no hardware name or its interface class is
    // not built.
    static std::unique_ptr<TBTHardware> CreateFromName(const QString& className, const InterfaceRegistry& interfaces);

    // TBauteil / TIOBauteil
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;

protected:
    void LoadFromStream(ValueReader& reader) override;

public:
    int ShowProperties() override;
    QString GetHint() const override;
    const char* ClassName() const override { return "TBTHardware"; }
    void Calculate() override;
    void SimStart() override;
    // The interface's stop runs on the card's own stack, each maker's call it makes bounded
    // (CardCalls): a call that does not return in time leaves the card behind, and the stop of
    // the circuit goes on. A card left behind gets no further call (no step, start, stop or
    // configuration) for as long as the program runs, and its interface is never freed.
    void SwitchOutputsOff() override;
    void SimStop() override;
    void NameInputs() override;
    void NameOutputs() override;
    QString GetDefaultCaption() const override;
    QString GetUserName() const override;
    // The text unchanged, for the component and its interface.
    void SetUserName(const QString& text) override;
    PinCountRange InputCountRange() const override { return {0, kMaxPins}; }
    PinCountRange OutputCountRange() const override { return {0, kMaxPins}; }
    // The level stub only while pin levels are shown; the marker always.
    void DrawPinLevel(QPainter& canvas, const TBauteilPin& pin, bool isInput, bool high) override;

    // IHardwareComponent
    void BindWaitCallback(TPlatine& topSheet) override;
    void RescanDevices() override;
    // IHardwareInterfaceOwner
    void FreeInterface() override;
    QString InterfaceClassName() const override;
    // IActiveContent: what its interface tells.
    void DescribeActiveContent(ActiveContent& out) const override;

    // Takes `in` as the component's interface and gives the component its prefix, label, pin
    // counts, pin names and help context.
    void SetInterface(std::unique_ptr<TIOInterface> in);
    TIOInterface* Interface() const { return interface_.get(); }
    const QString& Label() const { return label_; }
    // A call into the card's maker's library did not return in time at a stop.
    bool LeftBehind() const { return calls_->LeftBehind(); }
    // Its call left behind has not returned yet.
    bool CallUnderWay() const { return calls_->CallUnderWay(); }

    // More pins than any interface has; a stored count beyond it is damage.
    static constexpr int32_t kMaxPins = 1024;

private:
    void TakeNamesOfInterface();
    // Runs one part of the interface's stop as the card's stop (CardCalls::RunStop).
    template <class Part>
    void StopPart(Part part);

    std::unique_ptr<TIOInterface> interface_;
    // The card's calls into its maker's library; let go of with the interface when left behind.
    std::unique_ptr<CardCalls> calls_ = std::make_unique<CardCalls>();
    const InterfaceRegistry* interfaces_ = nullptr;
    QString label_;
    // Set by the start, cleared by the run's first step.
    bool firstStepPending_ = false;
};
