// The projects of the whole-program case "signal_while_boxes_are_shown": interfaces whose
// start shows a box where their libraries or port access are missing, beside a counter on a
// free-running clock whose count the side file keeps. "K8000 Register.prj": a K8000 and a write
// register at 03F8 (a range no setting allows); "UIO88.prj": an ELV UIO88.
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

TEST(BoxesAtStartFixtures, AreWhatTheGeneratorWritesAndSaveBackUnchanged) {
    const struct {
        const char* file;
        void (*build)(TPlatine&);
    } fixtures[] = {{"K8000 Register.prj", BuildK8000AndRegister}, {"UIO88.prj", BuildUio88}};
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.file);
        ExpectShippedExample(f.file, ExampleProjectBytes(f.build), E2eFixtureFolder());
        ExpectShippedExample(f.file, ExampleProjectBytes([&](TPlatine& sheet) {
                                 LoadExample(QString::fromLatin1(f.file), sheet, E2eFixtureFolder());
                             }),
                             E2eFixtureFolder());
    }
}
