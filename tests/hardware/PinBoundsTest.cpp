// Pin indices outside what an interface has, through every public getter and setter of every
// registered interface and of its ports: the getters answer the neutral value, the setters
// write nothing, also after a driver changed its pins without rebuilding the flat list.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/IoPorts.h"
#include "hardware/framework/SerialInterface.h"

namespace {

// Every value and text of every port pin.
QStringList PinState(const TIOInterface& in) {
    QStringList state;
    for (const auto& port : in.ports)
        for (const auto& pin : port->pins)
            state.append(QStringLiteral("%1/%2/%3").arg(double(pin->value)).arg(pin->text).arg(pin->timeStamp));
    return state;
}

void ExpectNeutralOutside(TIOInterface& in, const char* what) {
    SCOPED_TRACE(what);
    const int flat = int(in.pins.size());
    const int outputs = flat - in.componentInputCount;
    const QString none = QString::fromLatin1(kNoSuchPin);
    const QStringList before = PinState(in);
    // An interface with inputs that have no port pin (a clock input) answers their indices
    // itself, and a reading register has no name for any other index.
    const auto portInputs = std::count_if(in.pins.begin(), in.pins.end(), [](const auto& p) { return p->direction == 1; });
    const bool ownInputs = in.NamedInputCount() > portInputs;
    for (const int i : {-1, -1000, INT_MIN, flat, flat + 7, INT_MAX}) {
        SCOPED_TRACE(i);
        in.setValue(i, 3.25L);
        in.setText(i, QStringLiteral("x"));
        EXPECT_EQ(in.getValue(i), 0.0L);
        if (ownInputs && i >= 0 && i < in.NamedInputCount()) continue;
        for (const QString& answer : {in.getInputPinName(i), in.getInputPinId(i)})
            EXPECT_TRUE(answer == none || (ownInputs && answer.isEmpty())) << answer.toStdString();
    }
    for (const int k : {-1, -1000, INT_MIN, outputs, outputs + 3, INT_MAX}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(in.getOutputValue(k), 0.0L);
        EXPECT_EQ(in.getOutputText(k), QString());
        EXPECT_EQ(in.getOutputTimeStamp(k), 0);
        EXPECT_EQ(in.getOutputPinName(k), none);
        EXPECT_EQ(in.getOutputPinId(k), none);
    }
    for (const auto& port : in.ports) {
        const int n = int(port->pins.size());
        for (const int i : {-1, INT_MIN, n, INT_MAX}) {
            port->setValue(i, 3.25L);
            port->setText(i, QStringLiteral("x"));
            EXPECT_EQ(port->getValue(i), 0.0L);
            EXPECT_EQ(port->getOutputValue(i), 0.0L);
            EXPECT_EQ(port->getOutputText(i), QString());
            EXPECT_EQ(port->getOutputTimeStamp(i), 0);
        }
    }
    EXPECT_EQ(PinState(in), before) << "nothing was written";
}

}  // namespace

TEST(PinBounds, EveryRegisteredInterfaceAnswersNeutrallyOutsideItsPins) {
    HardwareLanguage german(0);
    InterfaceRegistry& registry = ProgramInterfaces();
    ASSERT_FALSE(registry.Names().isEmpty());
    for (const QString& name : registry.Names()) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<TIOInterface> in = registry.Create(name);
        ASSERT_TRUE(in);
        ExpectNeutralOutside(*in, "as made");

        // A driver changes its pins without rebuilding the list (device lists, meter
        // channels): the flat indices that point at pins that are gone write nothing.
        bool shrunk = false;
        for (const auto& port : in->ports) {
            if (port->pins.empty()) continue;
            port->pins.pop_back();
            shrunk = true;
        }
        if (!shrunk) continue;
        const QStringList before = PinState(*in);
        const int flat = int(in->pins.size());
        for (int i = 0; i < flat; ++i) {
            const TPin& copy = *in->pins[size_t(i)];
            const bool gone = size_t(copy.pinIndex) >= in->ports[size_t(copy.portIndex)]->pins.size();
            if (!gone) continue;
            in->setValue(i, 3.25L);
            in->setText(i, QStringLiteral("x"));
            EXPECT_EQ(in->getValue(i), 0.0L) << i;
            if (i >= in->componentInputCount) {
                EXPECT_EQ(in->getOutputValue(i - in->componentInputCount), 0.0L) << i;
            }
        }
        EXPECT_EQ(PinState(*in), before);
        in->rebuildPinList();
        ExpectNeutralOutside(*in, "after a rebuild");
    }
    ClearSerialPortTable();
}
