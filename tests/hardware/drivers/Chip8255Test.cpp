// The 8255 card: the control word at the start, the per-step exchange of its four groups
// against a logged port space, and the directions in the configuration.
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/Chip8255.h"
#include "hardware/drivers/PortTestTools.h"

namespace {

QStringList PortNames(const TIOInterface& in) {
    QStringList names;
    for (const auto& port : in.ports) names << port->name;
    return names;
}

// Flat pin `id` of the interface's component inputs.
void SetInput(TIOInterface& in, const char* id, bool high) {
    for (int i = 0; i < in.componentInputCount; ++i)
        if (in.getInputPinId(i) == QLatin1String(id)) return in.setValue(i, high ? 5.0L : 0.0L);
    ADD_FAILURE() << "no input " << id;
}

}  // namespace

TEST(Chip8255, TheStartProgramsTheChipAndEachStepServesTheFourGroups) {
    HardwareLanguage german(0);
    LoggedPorts ports;
    ports.answers = {{0x301, 0x3C}, {0x302, 0x50}};
    T8255Interface in;
    EXPECT_EQ(in.componentInputCount, 12);
    EXPECT_EQ(in.componentOutputCount(), 12);
    EXPECT_EQ(PortNames(in), QStringList({"8255 Port A als Ausgang", "8255 Port B als Eingang",
                                          "8255 Port C als Ausgang (Bit 0..3)", "8255 Port C als Eingang (Bit 4..7)"}));
    SetAddress(in, 0x300);
    EXPECT_EQ(in.ports[2]->address, 0x303);
    EXPECT_EQ(in.ports[3]->address, 0x303);
    in.SimStart();
    EXPECT_EQ(ports.Take(), QStringList({"outb(303,8A)"}));
    EXPECT_EQ(ports.backend.grants.back().first, (PortRange{0x300, 0x303}));

    SetInput(in, "A0", true);
    SetInput(in, "A7", true);
    SetInput(in, "C0", true);
    SetInput(in, "C2", true);
    in.MachEsJetzt();
    // A written, B read, four set/reset commands for C0..C3, then C read for C4..C7.
    EXPECT_EQ(ports.Take(), QStringList({"outb(300,81)", "inb(301)=3C", "outb(303,1)", "outb(303,2)", "outb(303,5)",
                                         "outb(303,6)", "inb(302)=50"}));
    // B0..B7, then C4..C7 (bits 4 and 6 of 50h).
    const bool expected[] = {false, false, true, true, true, true, false, false, true, false, true, false};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(in.getOutputValue(k) > 2.5L, expected[k]) << in.getOutputPinId(k).toStdString();
    in.SimStop();
}

TEST(Chip8255, HalvesOfPortCAsOutputsAndInputs) {
    HardwareLanguage german(0);
    LoggedPorts ports;
    T8255Interface in;
    SetAddress(in, 0x300);
    // C high an output too, C low an input.
    dynamic_cast<T8255Port&>(*in.ports[3]).alsAusgang();
    dynamic_cast<T8255Port&>(*in.ports[2]).alsEingang();
    in.rebuildPinList();
    in.SimStart();
    SetInput(in, "C4", true);
    ports.answers[0x302] = 0xA5;
    for (int step = 0; step < 2; ++step) {
        ports.Take();
        in.MachEsJetzt();
        const QStringList ops = ports.Take();
        // Whether changed or not, in every step.
        EXPECT_EQ(ops.mid(2), QStringList({"inb(302)=A5", "outb(303,9)", "outb(303,A)", "outb(303,C)", "outb(303,E)"}))
            << step;
    }
    const bool c[] = {true, false, true, false};
    for (int k = 0; k < 4; ++k) {
        const int output = 8 + k;  // after B0..B7
        EXPECT_EQ(in.getOutputPinId(output), QStringLiteral("C%1").arg(k));
        EXPECT_EQ(in.getOutputValue(output) > 2.5L, c[k]) << k;
    }
    in.SimStop();

    // Base 0000: nothing at all, not even the control word; the run at 0300 does everything.
    SetAddress(in, 0);
    ports.Take();
    in.SimStart();
    in.MachEsJetzt();
    EXPECT_TRUE(ports.Take().isEmpty());
    in.SimStop();
}

TEST(Chip8255, DirectionRowsMovePinsLiveOkProgramsTheWordAndCancelRestoresEveryByte) {
    HardwareLanguage german(0);
    ScriptedDialog dialog;
    auto c = NewHardware("T8255Interface");
    auto& in = dynamic_cast<T8255Interface&>(*c->Interface());
    SetAddress(in, 0x300);
    const QByteArray before = ComponentRecord(*c);

    // Cancel after every row changed: the record is the one from before.
    dialog.host.Script = [&](PropertyPage& page, ScriptedHost&) {
        for (const char* row : {"Port A", "Port B", "Port CL", "Port CH"}) {
            auto& combo = page.Get<TComboProp>(QString::fromLatin1(row));
            EXPECT_EQ(combo.Items, QStringList({"Eingang", "Ausgang"}));
            combo.SetItemIndex(1 - combo.ItemIndex);
        }
        // The pins moved with the rows while the dialog is open.
        EXPECT_EQ(PortNames(in), QStringList({"8255 Port A als Eingang", "8255 Port B als Ausgang",
                                              "8255 Port C als Eingang (Bit 0..3)",
                                              "8255 Port C als Ausgang (Bit 4..7)"}));
        EXPECT_EQ(in.ports[1]->pins[0]->direction, 1);
        page.Get<TEditProp>(QStringLiteral("Basisadresse [hex]")).SetText(QStringLiteral("0280"));
        return mrCancel;
    };
    EXPECT_EQ(c->ShowProperties(), mrCancel);
    EXPECT_EQ(ComponentRecord(*c), before);
    EXPECT_EQ(PortNames(in), QStringList({"8255 Port A als Ausgang", "8255 Port B als Eingang",
                                          "8255 Port C als Ausgang (Bit 0..3)", "8255 Port C als Eingang (Bit 4..7)"}));

    // OK with every row "Eingang": control word 9Bh, no component inputs, 24 outputs.
    dialog.host.Script = [](PropertyPage& page, ScriptedHost&) {
        for (const char* row : {"Port A", "Port B", "Port CL", "Port CH"})
            page.Get<TComboProp>(QString::fromLatin1(row)).SetItemIndex(0);
        return mrOk;
    };
    EXPECT_EQ(c->ShowProperties(), mrOk);
    EXPECT_EQ(in.controlWord, 0x9B);
    EXPECT_EQ(c->InputCount, 0);
    EXPECT_EQ(c->OutputCount, 24);
    EXPECT_EQ(c->Outputs.back().Name(), QStringLiteral("A0"));

    // Saved and loaded: the word and the directions, the names following them.
    const QByteArray saved = ComponentRecord(*c);
    const std::unique_ptr<TBTHardware> loaded = ReadHardwareRecord(saved);
    const TBTHardware& back = *loaded;
    EXPECT_EQ(dynamic_cast<const T8255Interface&>(*back.Interface()).controlWord, 0x9B);
    EXPECT_EQ(back.OutputCount, 24);
    EXPECT_EQ(PortNames(*back.Interface()).filter(QStringLiteral("Eingang")).size(), 4);
    EXPECT_EQ(ComponentRecord(back), saved);

    // All outputs: 80h. While running the direction rows are not offered.
    dialog.host.Script = [](PropertyPage& page, ScriptedHost&) {
        for (const char* row : {"Port A", "Port B", "Port CL", "Port CH"})
            page.Get<TComboProp>(QString::fromLatin1(row)).SetItemIndex(1);
        return mrOk;
    };
    c->ShowProperties();
    EXPECT_EQ(in.controlWord, 0x80);
    EXPECT_EQ(c->InputCount, 24);
    SimRunning = true;
    dialog.host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_FALSE(page.Find(QStringLiteral("Port A")));
        EXPECT_TRUE(page.Find(QStringLiteral("Basisadresse [hex]")));
        return mrOk;
    };
    c->ShowProperties();
    SimRunning = false;
    EXPECT_EQ(in.controlWord, 0x80);
    EXPECT_EQ(c->InputCount, 24);
}

TEST(Chip8255, ARecordWithAnotherPinCountIsRefused) {
    for (size_t port : {0u, 2u, 3u}) {
        auto c = NewHardware("T8255Interface");
        auto pin = std::make_unique<TPin>();
        pin->id = QStringLiteral("X");
        c->Interface()->ports[port]->pins.push_back(std::move(pin));
        EXPECT_THROW(ReadHardwareRecord(ComponentRecord(*c)), StreamError) << port;
    }
}
