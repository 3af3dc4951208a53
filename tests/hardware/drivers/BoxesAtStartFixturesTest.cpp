// The projects of the whole-program case "signal_while_boxes_are_shown": interfaces whose
// start shows a box where their libraries or port access are missing, beside a counter on a
// free-running clock whose count the side file keeps. "K8000 Register.prj": a K8000 and a write
// register at 03F8 (a range no setting allows); "UIO88.prj": an ELV UIO88. Written with the
// program's own writer, their device records checked against bytes written by hand from their
// layout.
#include <gtest/gtest.h>

#include "hardware/HardwareExamples.h"
#include "hardware/drivers/ElvUsb.h"
#include "hardware/drivers/IoRegisters.h"
#include "hardware/drivers/Velleman.h"

namespace {

void BuildK8000AndRegister(TPlatine& sheet) {
    AddClockedCounter<TBTCNT8>(sheet);
    AddHardware(sheet, std::make_unique<TK8000>(), QPoint(1200, 200));
    auto reg = std::make_unique<TwPort>();
    reg->address = 0x03F8;
    AddHardware(sheet, std::move(reg), QPoint(1200, 1200));
}

void BuildUio88(TPlatine& sheet) {
    AddClockedCounter<TBTCNT8>(sheet);
    AddHardware(sheet, std::make_unique<TUIO88>(), QPoint(1200, 200));
}

}  // namespace

TEST(BoxesAtStartFixtures, HoldTheirDeviceRecordsAndSaveBackUnchanged) {
    using namespace handwritten;
    const struct {
        const char* file;
        void (*build)(TPlatine&);
        std::vector<QByteArray> records;
    } fixtures[] = {
        // 16 digital outputs and inputs, 4 analogue inputs, 9 analogue outputs; the register at
        // 03F8 with its eight data lines.
        {"K8000 Register.prj",
         BuildK8000AndRegister,
         {DeviceRecordStart("TK8000", "Velleman K8000", 0) + Int(45) +
              PinRecord("Digitalausgang 1", "IO1", 0, 0, kZero, kFive, false, 0, 255, 1),
          DeviceRecordStart("TwPort", "8-Bit-Register (write)", 0x03F8) + Int(8) +
              PinRecord("Bit 0", "D0", 0, 0, kZero, kFive, false, 0, 255, 1)}},
        // Eight outputs and eight inputs.
        {"UIO88.prj",
         BuildUio88,
         {DeviceRecordStart("TUIO88", "ELV-UIO88", 0) + Int(16) +
          PinRecord("Ausgang 0", "DI0", 0, 0, kZero, kFive, false, 0, 255, 1)}},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.file);
        const QByteArray fixture = FixtureBytes(f.file, f.build);
        for (const QByteArray& record : f.records)
            EXPECT_TRUE(fixture.contains(record)) << record.toHex().constData();
        ExpectShippedExample(f.file, ExampleProjectBytes([&](TPlatine& sheet) {
                                 LoadExample(QString::fromLatin1(f.file), sheet, E2eFixtureFolder());
                             }),
                             E2eFixtureFolder());
    }
}
