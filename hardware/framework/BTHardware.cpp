#include "hardware/framework/BTHardware.h"

#include <QColor>
#include <QPainter>
#include <utility>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/RuntimeEditDialog.h"

namespace {
constexpr int32_t kNoInterfaceHelpContext = 35500;
const char* const kNoInterfaceCaption = "Hardware";
}  // namespace

TBTHardware::TBTHardware() {
    GradientColour1 = 0x909090;
    GradientColour2 = 0xD0D0D0;
    HasProperties = true;
    HelpContext = kNoInterfaceHelpContext;
}

TBTHardware::~TBTHardware() {
    TBTHardware::FreeInterface();
}

namespace {
// The card as the program names it to the user: its interface and its designator.
QString CardName(const TIOInterface& in, const TIOBauteil& component) {
    return in.name + QStringLiteral(" (") + component.DesignatorPrefix.str() +
           QString::number(component.Number) + QLatin1Char(')');
}
}  // namespace

std::unique_ptr<TBTHardware> TBTHardware::CreateFromName(const QString& className,
                                                          const InterfaceRegistry& interfaces) {
    const QString interfaceClass = HardwareClassOfOldName(className);
    if (interfaceClass.isEmpty()) return nullptr;
    std::unique_ptr<TIOInterface> in;
    // "TBTHardware" stands for a component whose record names its interface.
    if (interfaceClass != QLatin1String("TIOInterface")) {
        in = interfaces.Create(interfaceClass);
        if (!in) return nullptr;
    }
    auto component = MakeObject<TBTHardware>();
    component->interfaces_ = &interfaces;
    if (in) component->SetInterface(std::move(in));
    return component;
}

void TBTHardware::SetInterface(std::unique_ptr<TIOInterface> in) {
    FreeInterface();
    interface_ = std::move(in);
    TakeNamesOfInterface();
    SetInputCount(interface_->componentInputCount);
    SetOutputCount(interface_->componentOutputCount());
    NameInputs();
    NameOutputs();
    HelpContext = interface_->helpContext;
    UserName = interface_->name;
}

void TBTHardware::TakeNamesOfInterface() {
    DesignatorPrefix = interface_->Praefix().left(10);
    label_ = interface_->Beschriftung().left(40);
}

// ---------------------------------------------------------------- record

void TBTHardware::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    if (!interface_) return;
    writer.WriteName(interface_->ClassName());
    interface_->writeToStream(writer);
}

void TBTHardware::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    // A component made from an old class name has its interface already, and its record
    // holds no class name.
    if (!interface_) {
        const QString interfaceClass = reader.ReadString();
        std::unique_ptr<TIOInterface> in = interfaces_ ? interfaces_->Create(interfaceClass) : nullptr;
        if (!in) reader.Fail(QStringLiteral("Unknown hardware interface class \"%1\"").arg(interfaceClass));
        interface_ = std::move(in);
        TakeNamesOfInterface();
    }
    interface_->readFromStream(reader);
    SetInputCount(interface_->componentInputCount);
    SetOutputCount(interface_->componentOutputCount());
    NameInputs();
    NameOutputs();
    HelpContext = interface_->helpContext;
    // The stored user name went to the component before its interface existed; the
    // component's name is its interface's.
    UserName = interface_->name;
}

// ---------------------------------------------------------------- names and texts

QString TBTHardware::GetDefaultCaption() const {
    return interface_ ? interface_->BiboName() : QString::fromLatin1(kNoInterfaceCaption);
}

QString TBTHardware::GetUserName() const {
    return interface_ ? interface_->name : QString::fromLatin1(kNoInterfaceCaption);
}

void TBTHardware::SetUserName(const QString& text) {
    if (interface_) interface_->name = text;
    UserName = text;
}

QString TBTHardware::GetHint() const {
    const uint16_t address = interface_ ? interface_->address : 0;
    QString hint = TGrundBT::GetHint() + QStringLiteral("\rPort ") + Hex4(address) + QStringLiteral("h ( ") +
                   QString::number(address) + QStringLiteral(" )");
    // Why the interface does nothing, where the user looks first.
    if (calls_->LeftBehind())
        hint += QLatin1Char('\r') + calls_->LeftBehindText();
    else if (interface_ && interface_->driverMissing())
        hint += QLatin1Char('\r') + interface_->driverMissingText();
    return hint;
}

void TBTHardware::NameInputs() {
    if (!interface_) return;
    const int n = std::min<int>(interface_->NamedInputCount(), InputCount);
    for (int i = 0; i < n; ++i) Inputs[size_t(i)].SetName(interface_->getInputPinId(i).left(10));
}

void TBTHardware::NameOutputs() {
    if (!interface_) return;
    const int m = OutputCount;
    const int n = std::min<int>(interface_->componentOutputCount(), m);
    for (int k = 0; k < n; ++k) Outputs[size_t(k)].SetName(interface_->getOutputPinId(m - 1 - k).left(10));
}

// ---------------------------------------------------------------- simulation

void TBTHardware::Calculate() {
    TIOInterface* in = interface_.get();
    if (!in || calls_->LeftBehind()) return;
    const CardCalls::Scope card(*calls_);
    const int n = InputCount;
    for (int i = 0; i < n; ++i) {
        in->setValue(i, GetInputLevel(i));
        if (Inputs[size_t(i)].IsText) in->setText(i, GetInputText(i));
    }
    // In the run's first step the inputs may still hold what they held before the run, from
    // sources later in the order; a device set from them hears from the second step on.
    const bool firstStep = std::exchange(firstStepPending_, false);
    // On stacks of their own: a driver that waits is set aside while the circuit steps on,
    // and resumed by a later step once its wait is over.
    if (!firstStep || !in->settingsFollowFirstStep()) in->CircuitStep();
    // Outputs are laid out from the bottom up: interface output 0 is drawn at the top.
    const int m = OutputCount;
    for (int k = 0; k < m; ++k) {
        SetOutputLevel(k, in->getOutputValue(m - 1 - k));
        if (Outputs[size_t(k)].IsText) SetOutputText(k, in->getOutputText(m - 1 - k));
    }
}

void TBTHardware::SimStart() {
    firstStepPending_ = true;
    if (!interface_ || calls_->LeftBehind()) return;
    calls_->SetName(CardName(*interface_, *this));
    calls_->EndStop();
    const CardCalls::Scope card(*calls_);
    interface_->SimStart();
}

template <class Part>
void TBTHardware::StopPart(Part part) {
    if (!interface_ || calls_->LeftBehind()) return;
    if (!calls_->Stopping()) {
        calls_->SetName(CardName(*interface_, *this));
        calls_->BeginStop();
    }
    const CardCalls::Scope card(*calls_);
    TIOInterface& in = *interface_;
    auto work = [&part, &in] { part(in); };
    calls_->RunStop(work);
}

void TBTHardware::SwitchOutputsOff() {
    StopPart([](TIOInterface& in) { in.switchOutputsOff(); });
}

void TBTHardware::SimStop() {
    StopPart([](TIOInterface& in) { in.SimStop(); });
    calls_->EndStop();
}

void TBTHardware::BindWaitCallback(TPlatine& topSheet) {
    if (!interface_) return;
    TPlatine* top = &topSheet;
    const auto step = [top] { top->SimStep(); };
    interface_->OnWait = step;
    for (const auto& port : interface_->ports) port->OnWait = step;
}

void TBTHardware::RescanDevices() {
    if (!interface_ || calls_->LeftBehind()) return;
    const CardCalls::Scope card(*calls_);
    TIOInterface& in = *interface_;
    const int32_t inputsBefore = in.componentInputCount;
    const int32_t outputsBefore = in.componentOutputCount();
    in.rescanDevices();
    // A device may answer with other channel counts than the project was read with; the
    // rescan comes before the nets are bound, so the pins can still follow.
    const int32_t outputs = in.componentOutputCount();
    if (in.componentInputCount == inputsBefore && outputs == outputsBefore) return;
    SetInputCount(in.componentInputCount);
    SetOutputCount(outputs);
    NameInputs();
    NameOutputs();
}

void TBTHardware::FreeInterface() {
    if (calls_->LeftBehind()) {
        // Its call may still return into the interface and onto its stop's stack: both stay
        // for as long as the program runs.
        [[maybe_unused]] TIOInterface* keptInterface = interface_.release();
        [[maybe_unused]] CardCalls* keptCalls = calls_.release();
        calls_ = std::make_unique<CardCalls>();
        return;
    }
    // A step set aside in a wait ends while the interface and its ports are whole, before the
    // driver's own destructors run.
    if (interface_) interface_->EndSteps();
    interface_.reset();
}

void TBTHardware::DescribeActiveContent(ActiveContent& out) const {
    if (interface_) interface_->DescribeActiveContent(out);
}

QString TBTHardware::InterfaceClassName() const {
    return interface_ ? QString::fromLatin1(interface_->ClassName()) : QString();
}

// ---------------------------------------------------------------- configuration

int TBTHardware::ShowProperties() {
    if (!interface_) return mrCancel;
    // Its library is still in a call that did not return: the configuration would call it too.
    if (calls_->LeftBehind()) {
        showHardwareWarning(interface_->name, calls_->LeftBehindText());
        return mrCancel;
    }
    const CardCalls::Scope card(*calls_);
    // A configuration may load the interface's library and call it (to check the driver, to
    // list devices): an unconfirmed project is asked about first, and a "no" leaves the
    // configuration unopened.
    if (!MayRunWhatItNames(*this)) return mrCancel;
    TIOInterface& in = *interface_;
    in.runtimeModeAtConfig = RuntimeMode;
    in.runningAtConfig = SimRunning;
    std::unique_ptr<PropertyPage> page = in.createKonfigDialog();
    in.konfigDialog = page.get();
    in.getKonfigData();
    // An interface may refuse what the dialog wrote back (a text that is no number): then none
    // of it is taken, this row's flag neither.
    const bool wasAdjustable = RuntimeAdjustable;
    bool ownRuntimeEdit = false;
    if (!RuntimeMode && !SimRunning) {
        if (page)
            page->AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
        else if (auto* own = dynamic_cast<IRuntimeEditDialog*>(&in))
            ownRuntimeEdit = own->ShowRuntimeEdit(RuntimeAdjustable);
    }
    if (page && !RuntimeMode) page->HelpContext = in.helpContext;

    const int result = in.showKonfig();
    if (result == mrOk) {
        in.applyKonfig();
        if (ownRuntimeEdit) RuntimeAdjustable = dynamic_cast<IRuntimeEditDialog&>(in).RuntimeEditChecked();
        // The input count as the configuration left C (a driver may raise it for inputs
        // without a port pin); the output count after the flat list is rebuilt.
        SetInputCount(in.componentInputCount);
        SetOutputCount(in.componentOutputCount());
    } else {
        // The snapshot is gone already; this only rebuilds the flat list.
        in.cancelKonfig();
        RuntimeAdjustable = wasAdjustable;
    }
    in.konfigDialog = nullptr;
    page.reset();
    ClearPinEditor();
    NameInputs();
    NameOutputs();
    UserName = in.name;
    return result;
}

// ---------------------------------------------------------------- drawing

void TBTHardware::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawPinLevels(canvas);
    const bool gradients = GradientsOn && !PrintMode;
    DrawCaption(canvas, label_, gradients ? QColor(255, 255, 255) : QColor(0, 0, 0));
}

void TBTHardware::DrawPinLevel(QPainter& canvas, const TBauteilPin& pin, bool isInput, bool high) {
    if (LevelDisplay) TGrundBT::DrawPinLevel(canvas, pin, isInput, high);
    DrawPinMarker(canvas, pin, isInput, high);
}
