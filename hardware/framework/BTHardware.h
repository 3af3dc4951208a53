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

    // More pins than any interface has; a stored count beyond it is damage.
    static constexpr int32_t kMaxPins = 1024;

private:
    void TakeNamesOfInterface();

    std::unique_ptr<TIOInterface> interface_;
    const InterfaceRegistry* interfaces_ = nullptr;
    QString label_;
    // Set by the start, cleared by the run's first step.
    bool firstStepPending_ = false;
};
