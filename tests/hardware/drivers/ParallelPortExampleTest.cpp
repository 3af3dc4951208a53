// The example "Parallelport": a counter on a free-running clock drives the data lines of the
// parallel port at 0378, a register reading 0378 on the clock's falling edges takes the data
// latch back, and its bit 3 clocks a second counter. Built with the program's own writer,
// checked against the shipped file, opened as the editor opens it and run on a logged port
// space.
#include <gtest/gtest.h>

#include "components/digital/Counters.h"
#include "core/services/Globals.h"
#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/IoRegisters.h"
#include "hardware/drivers/ParallelPort.h"
#include "hardware/drivers/PortTestTools.h"

namespace {

const char* const kFile = "Parallelport.prj";

void BuildParallelPort(TPlatine& sheet) {
    const int below = Label(sheet, 160, 40, "Zähler auf den Datenleitungen von LPT1 (0378)");
    Label(sheet, 160, below, "Port-READ liest 0378 zurück, D3 taktet Zähler 2");
    TBTCNT8& first = AddClockedCounter<TBTCNT8>(sheet);

    auto lpt = std::make_unique<TLPTInterface>();
    SetAddress(*lpt, 0x378);
    TBTHardware& port = AddHardware(sheet, std::move(lpt), QPoint(1400, 200));
    // Q0..Q7 on D0..D7, each with a corner of its own.
    for (int bit = 0; bit < 8; ++bit)
        ConnectVia(sheet, first.Outputs[size_t(8 - bit)], port.Inputs[size_t(bit)], 1000 + 30 * bit);

    auto reader = std::make_unique<TrPort>();
    SetAddress(*reader, 0x378);
    TBTHardware& back = AddHardware(sheet, std::move(reader), QPoint(1400, 900));
    // The register reads on the falling edges of the clock.
    const QPoint counterClockCorner(500, At(first.Inputs[TCounter::kClock]).y());
    const QPoint ck = At(back.Inputs[0]);
    Route(sheet, {counterClockCorner, QPoint(500, ck.y()), ck});

    TBTCNT8& second = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(2200, 900));
    ConnectVia(sheet, PinNamed(back.Outputs, "D3"), second.Inputs[TCounter::kClock], 2000);
}

}  // namespace

TEST(ParallelPortExample, ShippedFileIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    const QByteArray bytes = ExampleProjectBytes(BuildParallelPort);
    ExpectShippedExample(kFile, bytes);
    ExpectShippedExample(kFile, ExampleProjectBytes([](TPlatine& sheet) { LoadExample(QString::fromUtf8(kFile), sheet); }));
}

TEST(ParallelPortExample, TheRegisterReadsTheCountBackAndItsBit3ClocksTheSecondCounter) {
    LoggedPorts ports;
    SteppingClock clock;
    TPlatine sheet;
    LoadExample(QString::fromUtf8(kFile), sheet);
    const std::vector<TBTCNT8*> counters = All<TBTCNT8>(sheet);
    ASSERT_EQ(counters.size(), 2u);
    const std::vector<TBTHardware*> hardware = All<TBTHardware>(sheet);
    ASSERT_EQ(hardware.size(), 2u);
    EXPECT_EQ(hardware[0]->InterfaceClassName(), QStringLiteral("TLPTInterface"));
    EXPECT_EQ(hardware[1]->InterfaceClassName(), QStringLiteral("TrPort"));
    EXPECT_EQ(PinNamesOf(hardware[1]->Inputs), QStringList({"|CK"}));

    sheet.PrepareSimulation();
    ports.Take();
    int reads = 0;
    for (int i = 0; i < 400; ++i) {
        sheet.SimStep();
        // In each step the port gets the first counter's count, and a read of the data latch
        // gives what was written.
        const QString written = QString::number(counters[0]->Count, 16).toUpper();
        const QStringList ops = ports.Take();
        ASSERT_GE(ops.size(), 4);
        EXPECT_EQ(ops[0], QStringLiteral("outb(378,%1)").arg(written));
        for (const QString& op : ops.mid(1)) {
            if (!op.startsWith(QStringLiteral("inb(378)="))) continue;
            ++reads;
            EXPECT_EQ(op, QStringLiteral("inb(378)=%1").arg(written));
        }
    }
    // A read on every falling clock edge, a count on every rising one; bit 3 of the count
    // rises once in 16 counts.
    EXPECT_EQ(reads, 200);
    EXPECT_EQ(counters[0]->Count, 200);
    EXPECT_EQ(counters[1]->Count, 200 / 16);
    sheet.StopComponents();
}
