// The PCI register card against a stand-in of its library: the register table, the transfer on
// a falling clock edge only, the pins of each function, the record and the dialog, and what
// happens without the library.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/sheet/RecordingHost.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/PortTestTools.h"
#include "hardware/drivers/Wasco.h"
#include "hardware/stubs/StubAccess.h"

namespace {

// Members are built in the order they are declared and destroyed in reverse, so the library folder
// is set before the stub is opened and stays set until the stub is gone. Keep `stub` below
// `folder`.
struct WascoTest : ::testing::Test {
    HardwareLanguage language{0};
    StubFolderScope folder{StubFolder()};
    SteppingClock clock;
    DriverWarnings warnings;
    const StubLibrary stub{WascoLibrary(), StubFolder()};

    // The boards are forgotten before and after each test, so the board queries a test expects in
    // the log do not depend on which tests ran before it.
    WascoTest() { ForgetWascoBoardsForTests(); }
    ~WascoTest() override { ForgetWascoBoardsForTests(); }

    // A card on board 1 with `function` and `registerIndex`, started with the clock at `clock`.
    static void Start(TWasco& in, int function, int registerIndex, Extended clockLevel) {
        // The order matters. The address has to be applied before the start opens the board. The
        // function decides how many pins there are, so the list is rebuilt after it, and only then
        // is `pins.back()` the clock of the new list. The clock level is in place before SimStart.
        in.address = 1;
        in.applyAddress();
        in.port().SetFunction(function);
        in.port().registerIndex = registerIndex;
        in.rebuildPinList();
        in.port().pins.back()->value = clockLevel;
        in.SimStart();
    }
    // Sets the clock, runs one step and returns the library calls logged since the log was last
    // taken. Taking empties the log, so each expectation sees the calls of its own step; after a
    // start the test has to take the log first.
    QStringList Clocked(TWasco& in, Extended clockLevel) {
        in.port().pins.back()->value = clockLevel;
        in.MachEsJetzt();
        return stub.TakeLog();
    }
};

QStringList Ids(const TIOPort& port) {
    QStringList ids;
    for (const auto& pin : port.pins) ids << pin->id;
    return ids;
}

}  // namespace

// Indexes run from 0 to 128. The first index past the end (129) and a far one (255) give an empty
// name and offset 0. Offsets repeat, as with AD_CON_1, OPTO_IN_A, PIO1_PORT_A and DAOUT1_16 at
// 0x00, so a register is told apart by its index and not by its offset.
TEST(WascoRegisters, TheTableNamesEveryRegisterWithItsOffset) {
    EXPECT_EQ(WascoRegisterCount(), 129);
    const struct {
        int index;
        const char* name;
        uint16_t offset;
    } cases[] = {
        {0, "AD_CON_1", 0x00},
        {4, "AD_CON_5", 0x0E},
        {8, "PIO_CTRL", 0x07},
        {14, "DA_HIGH", 0x0D},
        {15, "OPTO_IN_A", 0x00},
        {19, "OPTO_INPUT", 0x0E},
        {20, "OPTO_INT_CTRL", 0x21},
        {21, "OPT0_INT_RESET", 0x20},
        {28, "OPT7_INT_RESET", 0x27},
        {30, "TIMER_INT_RESET", 0x28},
        {31, "PIO1_PORT_A", 0x00},
        {42, "PIO3_CTRL", 0x0F},
        {58, "PIO7_CTRL", 0x1F},
        {59, "PIO_RESET", 0x2F},
        {64, "AD_ADSTAT", 0x06},
        {70, "RESETERRORFLAG", 0x10},
        {74, "DAOUT4", 0x26},
        {75, "DAOUT1_16", 0x00},
        {90, "DAOUT16_16", 0x1E},
        {94, "OPTO_IN_D_16", 0x06},
        {98, "OPTO_OUT_D_16", 0x26},
        {100, "TTL_OUT_16", 0x60},
        {104, "TIMER_CTRL_16", 0x86},
        {106, "TIMER_INT_RESET_16", 0xBE},
        {109, "OPTOIN_RESET_16", 0xC0},
        {114, "TTL_IN_E_32", 0x50},
        {115, "TTL_OUT_A_32", 0x60},
        {123, "TIMER_CTRL_32", 0x8C},
        {125, "TIMER_INT_RESET_32", 0xBC},
        {127, "DIGIN_INPUT_32", 0xB0},
        {128, "DIGIN_RESET_32", 0xC0},
        {129, "", 0x00},
        {255, "", 0x00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WascoRegisterName(c.index), QString::fromLatin1(c.name)) << c.index;
        EXPECT_EQ(WascoRegisterOffset(c.index), c.offset) << c.index;
    }
}

TEST_F(WascoTest, ARegisterIsTransferredOnFallingClockEdgesOnly) {
    TWasco in;
    // A new card starts as a byte reader: eight data pins with the clock behind them. The helpers
    // rely on the clock being last.
    ASSERT_EQ(Ids(in.port()), QStringList({"RB0", "RB1", "RB2", "RB3", "RB4", "RB5", "RB6", "RB7", "|CLK"}));
    EXPECT_EQ(in.componentInputCount, 1);  // the clock
    Start(in, 0, 15, 0.0L);
    // The board is queried before it is opened. Taking the log here also clears it, so the steps
    // below show transfers alone.
    EXPECT_EQ(stub.TakeLog(), QStringList({"wasco_getBoardInfo(1,&)", "wasco_openBoard(&,Board 1)"}));
    EXPECT_EQ(warnings.Take(), QStringList());

    // Low at the start counts as a falling edge: the first step reads OPTO_IN_A at 00.
    stub.Script("wasco_inportB", 0x181);
    EXPECT_EQ(Clocked(in, 0.0L), QStringList{"wasco_inportB(65,0x00)"});
    EXPECT_EQ(in.port().pinsToWord16() & 0xFF, 0x81);                     // only the low byte of the answer
    EXPECT_EQ(in.port().pins.back()->value, 0.0L);                        // the clock keeps its level
    EXPECT_EQ(Clocked(in, 0.0L), QStringList());                          // steady
    EXPECT_EQ(Clocked(in, 5.0L), QStringList());                          // rising
    EXPECT_EQ(Clocked(in, 2.5L), QStringList{"wasco_inportB(65,0x00)"});  // 2.5 is low
    in.SimStop();

    // High at the start: the first step waits for a falling edge.
    Start(in, 0, 15, 5.0L);
    // Drops whatever the stop and the second start logged, so the next line proves that a high
    // clock causes no transfer.
    stub.TakeLog();
    EXPECT_EQ(Clocked(in, 5.0L), QStringList());
    EXPECT_EQ(Clocked(in, 0.0L), QStringList{"wasco_inportB(65,0x00)"});
    in.SimStop();
}

TEST_F(WascoTest, EachFunctionMakesItsPinsAndCallsItsEntry) {
    // Functions 0 to 2 read 8, 16 and 32 bits, 3 to 5 write the same widths. The offset in each
    // call comes from the register index: 127 is DIGIN_INPUT_32 at 0xB0, while 200 lies past the
    // table and so goes out as 0x00. The 16 and 32 bit words have their highest and lowest bits
    // set, so a transfer that is too narrow shows.
    const struct {
        int function;
        int reg;
        size_t dataPins;
        const char* firstId;
        uint32_t word;  // on the data pins (write) or answered by the library (read)
        const char* call;
    } cases[] = {
        {0, 99, 8, "RB0", 0x5A, "wasco_inportB(65,0x40)"},
        {1, 100, 16, "RB0", 0x8001, "wasco_inportW(65,0x60)"},
        {2, 127, 32, "RB0", 0x80000001, "wasco_inportD(65,0xB0)"},
        {3, 5, 8, "WB0", 0xA5, "wasco_outportB(65,0x04,0xA5)"},
        {4, 120, 16, "WB0", 0x8001, "wasco_outportW(65,0x80,0x8001)"},
        {5, 200, 32, "WB0", 0x80000001, "wasco_outportD(65,0x00,0x80000001)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        TWasco in;
        Start(in, c.function, c.reg, 0.0L);
        TIOPort& port = in.port();
        // The extra pin is the clock. This is an ASSERT because the loops below index the data
        // pins.
        ASSERT_EQ(port.pins.size(), c.dataPins + 1);
        EXPECT_EQ(port.pins[0]->id, QString::fromLatin1(c.firstId));
        EXPECT_EQ(port.pins.back()->id, QStringLiteral("|CLK"));
        const bool write = c.function >= 3;
        // The clock is an input for every function, and the data pins are inputs only when
        // writing: function 4 has 16 + 1 = 17 inputs, function 1 has one.
        EXPECT_EQ(in.componentInputCount, int32_t(write ? c.dataPins + 1 : 1));
        for (size_t i = 0; i < c.dataPins; ++i) {
            EXPECT_EQ(port.pins[i]->direction, write ? 1 : 0);
            // Pin i carries bit i, with 5.0 for a one. 0xA5 puts bits 0, 2, 5 and 7 high, and the
            // call must show 0xA5 again.
            if (write) port.pins[i]->value = (c.word >> i) & 1 ? 5.0L : 0.0L;
        }
        stub.TakeLog();
        // For the write functions the choice falls through to wasco_inportD. They do not call it,
        // so the scripted answer stays unused.
        stub.Script(c.function == 0   ? "wasco_inportB"
                    : c.function == 1 ? "wasco_inportW"
                                      : "wasco_inportD",
                    c.word);
        EXPECT_EQ(Clocked(in, 0.0L), QStringList{c.call});
        if (!write) {
            // Puts the word together again from the pins, the reverse of the loop above. Only a
            // level of exactly 5.0 counts as a one.
            uint32_t got = 0;
            for (size_t i = 0; i < c.dataPins; ++i)
                if (port.pins[i]->value == 5.0L) got |= 1u << i;
            EXPECT_EQ(got, c.word);
        }
        in.SimStop();
    }
}

TEST_F(WascoTest, TheDialogListsTheBoardsAndSwitchingToDoubleWordWritesRebuildsThePins) {
    ScriptedDialog dialog;
    TWasco in;
    ASSERT_EQ(Configure(
                  in, dialog,
                  [&](PropertyPage& page) {
                      // "Kein" takes index 0, so the index of an entry is the board number;
                      // choosing index 2 below gives address 2.
                      EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Board")).Items,
                                QStringList({"Kein", "Board 1", "Board 2"}));
                      EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Funktion")).Items[5],
                                QStringLiteral("Write Port (DWORD)"));
                      auto& registers = page.Get<TComboProp>(QStringLiteral("Port"));
                      EXPECT_EQ(registers.Items.size(), 129);
                      EXPECT_EQ(registers.ItemIndex, 15);
                      page.Get<TComboProp>(QStringLiteral("Board")).SetItemIndex(2);
                      page.Get<TComboProp>(QStringLiteral("Funktion")).SetItemIndex(5);
                      registers.SetItemIndex(127);
                  },
                  mrOk),
              mrOk);
    // Boards are asked for one number after another. Board 3 is the first the stub does not
    // report, and the search ends there.
    EXPECT_EQ(stub.TakeLog(),
              QStringList({"wasco_getBoardInfo(1,&)", "wasco_getBoardInfo(2,&)", "wasco_getBoardInfo(3,&)"}));
    EXPECT_EQ(in.address, 2);
    // The dialog has to carry the address on to the port as well as to the interface.
    EXPECT_EQ(in.port().address, 2);
    ASSERT_EQ(in.port().pins.size(), 33u);
    EXPECT_EQ(in.port().pins[31]->id, QStringLiteral("WB31"));
    EXPECT_EQ(in.port().pins[32]->id, QStringLiteral("|CLK"));
    EXPECT_EQ(in.componentInputCount, 33);

    // The record keeps function and register; a function beyond the list is damage.
    TWasco copy;
    // `copy` starts with the nine pins of a new card, so the input count of 33 shows that reading
    // the record also rebuilds the pins.
    Read(copy, Record(in));
    EXPECT_EQ(copy.port().function(), 5);
    EXPECT_EQ(copy.port().registerIndex, 127);
    EXPECT_EQ(copy.address, 2);
    EXPECT_EQ(copy.componentInputCount, 33);
    // The list holds functions 0 to 5, so 6 and -1 are the nearest values outside it on either
    // side.
    for (const int function : {6, -1}) {
        ValueWriter w(StreamKind::Memory);
        // The qualified call writes the base part of the record alone. The function and the
        // register are then added by hand, which allows a function the card itself would not hold.
        in.TIOInterface::writeToStream(w);
        w.WriteInteger(function);
        w.WriteInteger(0);
        ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(copy.readFromStream(r), StreamError) << function;
    }

    // A register beyond the list (offset 0) is shown as no choice and kept by the dialog.
    in.port().registerIndex = 200;
    ASSERT_EQ(Configure(in, dialog, [&](PropertyPage& page) {
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Port")).ItemIndex, -1);
    }, mrOk), mrOk);
    EXPECT_EQ(in.port().registerIndex, 200);

    // A cancelled dialog changes nothing.
    ASSERT_EQ(
        Configure(
            in, dialog,
            [&](PropertyPage& page) { page.Get<TComboProp>(QStringLiteral("Funktion")).SetItemIndex(0); },
            mrCancel),
        mrCancel);
    // Function 0 would have left 9 pins; 33 means the card is still at function 5.
    EXPECT_EQ(in.port().pins.size(), 33u);
}

TEST_F(WascoTest, WithoutTheLibraryTheDialogOffersNoBoardAndEveryStartSaysSo) {
    QTemporaryDir empty;
    // This scope lies inside the fixture's and points the driver at a folder without a library.
    StubFolderScope none(empty.path());
    ScriptedDialog dialog;
    TWasco in;
    EXPECT_TRUE(in.driverMissing());
    ASSERT_EQ(Configure(
                  in, dialog,
                  [&](PropertyPage& page) {
                      EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Board")).Items, QStringList{"Kein"});
                  },
                  mrOk),
              mrOk);
    // One warning in all, although both the check above and the dialog needed the library.
    EXPECT_EQ(warnings.Take(), QStringList{"Wasco"});
    // Two runs, because the warning must come at each start and not only at the first.
    for (int run = 0; run < 2; ++run) {
        // A low clock makes the step below one that would transfer, so the step is shown to get by
        // without a library.
        in.port().pins.back()->value = 0.0L;
        in.SimStart();
        EXPECT_EQ(warnings.Take(), QStringList{"Wasco"});
        in.MachEsJetzt();
        in.SimStop();
    }
}

TEST_F(WascoTest, ABoardTheLibraryDoesNotReportIsNeitherOpenedNorRead) {
    TWasco in;
    in.address = 3;
    in.applyAddress();
    // The clock is low for the same reason: with an open board, the first step would read.
    in.port().pins.back()->value = 0.0L;
    in.SimStart();
    // The query is the only call; no wasco_openBoard follows it.
    EXPECT_EQ(stub.TakeLog(), QStringList{"wasco_getBoardInfo(3,&)"});
    in.MachEsJetzt();
    EXPECT_EQ(stub.TakeLog(), QStringList());
    in.SimStop();
}

TEST_F(WascoTest, TheConfigurationOfAnUnconfirmedProjectAsksFirstAndStaysClosedWithoutLoadingOnCancel) {
    RecordingHost host;
    // An earlier test may have left the library loaded, and then `stub.Loaded()` at the end of the
    // loop would say nothing about this dialog.
    UnloadWasco();
    ScriptedDialog dialog;
    dialog.host.Script = [](PropertyPage&, ScriptedHost&) { return mrCancel; };
    TPlatine sheet(&host);
    auto* c = dynamic_cast<TBTHardware*>(sheet.AppendObject(NewHardware("TWasco")));
    ASSERT_NE(c, nullptr);
    // The refusal has to come first: the confirmed round loads the library, after which "not
    // loaded" could no longer be checked.
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        host.ProjectAnswer = answer;
        const int questions = host.ProjectQuestions, showings = dialog.host.Showings;
        // The scripted dialog cancels too, so both rounds return mrCancel. Only the number of
        // showings tells a refused question from a cancelled dialog.
        EXPECT_EQ(c->ShowProperties(), mrCancel);
        EXPECT_EQ(host.ProjectQuestions, questions + 1);
        EXPECT_EQ(dialog.host.Showings, showings + (answer ? 1 : 0));
        EXPECT_EQ(stub.Loaded(), answer);
    }
    // Refusing the question is not a missing driver, so no warning may appear.
    EXPECT_TRUE(warnings.Take().isEmpty());
}
