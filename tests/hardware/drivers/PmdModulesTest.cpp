// The PMD modules against the stand-in of their vendor library: what each step calls in which
// order, the write-on-change memories, the configuration sent only at start and on OK, the
// records, and the driver-missing state without the library or with one lacking an entry.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/PmdModules.h"
#include "hardware/drivers/RedLabTemp.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/stubs/StubAccess.h"
#include "platform/IniFile.h"

namespace {

// TPMD_Temp is left out because these six are the classes with a port "Steuerung" whose first pin
// is "/RES". A test that also covers the temperature module adds it to the list itself.
const QStringList kPmdClasses{"TPMD1008", "TPMD1208LS", "TPMD1208FS", "TPMD1408FS", "TPMD1608", "TPMD1024"};

// A null result is reported with EXPECT, since a function that returns a value can't use ASSERT.
// The null pointer still goes back to the caller, which dereferences it, so an unknown class name
// ends in a crash right after this message.
std::unique_ptr<TIOInterface> Make(const QString& className) {
    std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(className);
    EXPECT_NE(in, nullptr) << className.toStdString();
    return in;
}

// "name(b,first,...)" for each value of `values`.
QStringList Lines(const char* format, std::initializer_list<int> values) {
    // The format holds one marker, %1. "cbAOut(0,%1,101,0)" with {0, 1} gives "cbAOut(0,0,101,0)"
    // and "cbAOut(0,1,101,0)", in the order of the values.
    QStringList lines;
    for (int v : values) lines << QString::fromLatin1(format).arg(v);
    return lines;
}
// Both ends belong to the range: from 0 to 3 gives four lines.
QStringList Lines(const char* format, int from, int to) {
    QStringList lines;
    for (int v = from; v <= to; ++v) lines << QString::fromLatin1(format).arg(v);
    return lines;
}

// The members are built from top to bottom and destroyed in reverse. Language 0 is German, and the
// tests find ports and dialog rows by their German texts, such as "Steuerung" or "Modus". The stub
// folder is set before the stub library is attached and stays set until that is gone.
struct PmdTest : ::testing::Test {
    HardwareLanguage language{0};
    StubFolderScope folder{StubFolder()};
    StubLibrary stub{CBW32Library(), StubFolder()};
    SteppingClock clock;
    DriverWarnings warnings;

    // Clears the log first, so the result holds the calls of SimStart alone, without those of an
    // earlier step or stop.
    QStringList Start(TIOInterface& in) {
        stub.TakeLog();
        in.SimStart();
        return stub.TakeLog();
    }
    // Does not clear the log first: calls made since the last TakeLog would appear in front of
    // those of the step. The tests therefore go through Start or TakeLog before the step they
    // measure.
    QStringList Step(TIOInterface& in) {
        in.MachEsJetzt();
        return stub.TakeLog();
    }
};

}  // namespace

TEST_F(PmdTest, EachStepCallsThePortsInTheModulesOrderWithTheirCodes) {
    // Both outputs, each converted by the library first.
    const auto analogueOut1208 = [](int code) {
        // The calls alternate by channel: convert, write channel 0, convert, write channel 1. With
        // code 101 the first pair is "cbFromEngUnits(0,101,0,&)" and "cbAOut(0,0,101,0)". In the
        // second format the first arg fills %1 with the channel and the next one fills %2 with the
        // code.
        QStringList l;
        for (int k : {0, 1})
            l << QStringLiteral("cbFromEngUnits(0,%1,0,&)").arg(code) << QStringLiteral("cbAOut(0,%1,%2,0)").arg(k).arg(code);
        return l;
    };
    // Each of the eight reads is followed at once by its conversion. The TPMD1008 and TPMD1608
    // rows below expect the same reads with no conversion between them.
    QStringList analogueIn1208;
    for (int k = 0; k < 8; ++k) analogueIn1208 << QStringLiteral("cbAIn(0,%1,1,&)").arg(k) << "cbToEngUnits(0,1,0,&)";
    const QStringList portsAB{"cbDIn(0,10,&)", "cbDIn(0,11,&)"};
    // Port C is read as two halves, 13 before 12. 13 carries the upper four bits and 12 the lower
    // four, as the nibble test below shows with 0x5A.
    const QStringList portC{"cbDIn(0,13,&)", "cbDIn(0,12,&)"};
    const QStringList counter{"cbCIn32(0,1,&)"};
    // Every pin at 0 V: "/RES" low from the start resets nothing, the direction lines all
    // become outputs, the ports are inputs.
    const struct {
        const char* cls;
        // The whole list is compared, so a call too many, a missing one or two in swapped order
        // all fail. The outputs are expected although their value is 0: in the first step of a new
        // interface, zero must not pass for already written.
        QStringList firstStep;
    } cases[] = {
        {"TPMD1008", Lines("cbDConfigBit(0,1,%1,1)", 0, 3) + portsAB + portC + Lines("cbDBitOut(0,1,%1,0)", 0, 3) +
                         Lines("cbAOut(0,%1,101,0)", {0, 1}) + counter + Lines("cbAIn(0,%1,1,&)", 0, 7) +
                         Lines("cbDBitIn(0,1,%1,&)", 0, 3)},
        {"TPMD1208LS", portsAB + analogueOut1208(101) + counter + analogueIn1208},
        {"TPMD1208FS", portsAB + analogueOut1208(114) + counter + analogueIn1208},
        {"TPMD1408FS", portsAB + analogueOut1208(114) + counter + analogueIn1208},
        {"TPMD1608", Lines("cbDBitIn(0,1,%1,&)", 0, 7) + counter + Lines("cbAIn(0,%1,1,&)", 0, 7)},
        {"TPMD1024", portsAB + portC + counter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        std::unique_ptr<TIOInterface> in = Make(QString::fromLatin1(c.cls));
        Start(*in);
        EXPECT_EQ(Step(*in), c.firstStep);
        in->SimStop();
        // The direction lines' memory survives the run: a new start sends them nothing again.
        if (QLatin1String(c.cls) == QLatin1String("TPMD1008")) {
            // The same object is started a second time, because a newly made one would have no
            // memory of the first run.
            Start(*in);
            EXPECT_TRUE(CallsOf(Step(*in), "cbDConfigBit").isEmpty());
            in->SimStop();
        }
    }
}

TEST_F(PmdTest, PortCIsWrittenAsTwoNibblesEachOnlyWhenItChanged) {
    // Both classes number their ports 10 to 13 alike, so one set of expected calls serves for
    // both.
    for (const char* cls : {"TPMD1024", "TPMD1008"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TIOInterface> in = Make(QString::fromLatin1(cls));
        TIOPort& c = PortNamed(*in, QStringLiteral("Digital Port C"));
        TIOPort& a = PortNamed(*in, QStringLiteral("Digital Port A"));
        // Ports A and C become outputs and port B stays an input. In the configuration calls below
        // an output ends in 1 and an input in 2; the single flag of port C sets both of its
        // halves, 12 and 13.
        c.setInputFlag(false);
        a.setInputFlag(false);
        EXPECT_EQ(CallsOf(Start(*in), "cbDConfigPort"),
                  QStringList({"cbDConfigPort(0,10,1)", "cbDConfigPort(0,11,2)", "cbDConfigPort(0,12,1)",
                               "cbDConfigPort(0,13,1)"}));
        SetPinWord(a, 0x81);
        // 0x5A is split into 5 for port 13 and 0xA, that is 10, for port 12, and the upper half
        // goes out first. Port A takes 0x81 in one piece as 129.
        SetPinWord(c, 0x5A);
        EXPECT_EQ(CallsOf(Step(*in), "cbDOut"), QStringList({"cbDOut(0,10,129)", "cbDOut(0,13,5)", "cbDOut(0,12,10)"}));
        // From 0x5A to 0x5F only the lower half changes, so 15 goes to port 12 and nothing to port
        // 13 or port A. The step after it changes no pin and writes nothing.
        SetPinWord(c, 0x5F);
        EXPECT_EQ(CallsOf(Step(*in), "cbDOut"), QStringList({"cbDOut(0,12,15)"}));
        EXPECT_EQ(CallsOf(Step(*in), "cbDOut"), QStringList());
        // The next run writes again what stands.
        in->SimStop();
        // Unlike the memory of the direction lines, the one of the port values does not outlast a
        // run. No pin has changed since the last write, yet all three values are sent again, the
        // 0x5F of port C as 5 and 15.
        Start(*in);
        EXPECT_EQ(CallsOf(Step(*in), "cbDOut"), QStringList({"cbDOut(0,10,129)", "cbDOut(0,13,5)", "cbDOut(0,12,15)"}));
        in->SimStop();
    }
}

TEST_F(PmdTest, TheCounterIsResetOnlyWhenTheResetPinFallsAfterItWasHigh) {
    for (const QString& cls : kPmdClasses) {
        SCOPED_TRACE(cls.toStdString());
        std::unique_ptr<TIOInterface> in = Make(cls);
        TPin& reset = *PortNamed(*in, QStringLiteral("Steuerung")).pins[0];
        EXPECT_EQ(reset.id, QStringLiteral("/RES"));
        Start(*in);
        // The rows build on each other, since a fall is judged against the step before. 2.5 V
        // counts as high, because the 0 V after it resets; 2.49 V counts as low, because it resets
        // after 5 V. A pin that is low from the start, or stays low after a reset, resets nothing.
        const struct {
            Extended level;
            QStringList resets;
        } steps[] = {{0.0L, {}}, {0.0L, {}}, {2.5L, {}}, {0.0L, {"cbCLoad32(0,1,0)"}}, {0.0L, {}},
                     {2.4L, {}}, {5.0L, {}},  {2.49L, {"cbCLoad32(0,1,0)"}}};
        for (const auto& s : steps) {
            reset.value = s.level;
            EXPECT_EQ(CallsOf(Step(*in), "cbCLoad32"), s.resets) << double(s.level);
        }
        in->SimStop();
    }
}

TEST_F(PmdTest, CreatingOrReadingAnInterfaceSendsNothingTheStartConfiguresTheBoard) {
    // With the library loaded beforehand, an empty log below means that no call was made, and not
    // merely that there was no library to call.
    ASSERT_TRUE(LoadCBW32());
    // The last number of cbSetConfig is the count of analogue channels, 8 for single-ended and 4
    // for differential. Every port is an input by default, hence the 2 at the end of each port
    // call.
    const QStringList sePorts{"cbSetConfig(2,0,0,7,8)", "cbDConfigPort(0,10,2)", "cbDConfigPort(0,11,2)"};
    const QStringList portC{"cbDConfigPort(0,12,2)", "cbDConfigPort(0,13,2)"};
    const struct {
        const char* cls;
        QStringList start;
    } cases[] = {
        {"TPMD1008", sePorts + portC},
        {"TPMD1208LS", sePorts},
        {"TPMD1208FS", sePorts},
        {"TPMD1408FS", sePorts},
        {"TPMD1608", QStringList{"cbSetConfig(2,0,0,7,8)"} + Lines("cbDConfigBit(0,1,%1,2)", 0, 7)},
        {"TPMD1024", QStringList{"cbDConfigPort(0,10,2)", "cbDConfigPort(0,11,2)"} + portC},
        {"TPMD_Temp", Lines("cbDConfigBit(0,1,%1,2)", 0, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        stub.TakeLog();
        std::unique_ptr<TIOInterface> in = Make(QString::fromLatin1(c.cls));
        std::unique_ptr<TIOInterface> copy = Make(QString::fromLatin1(c.cls));
        // The started object is the one filled from a record, so the calls below also show that
        // the default directions and mode survive writing and reading.
        Read(*copy, Record(*in));
        ScriptedDialog dialog;
        Configure(*copy, dialog, [] {}, mrCancel);
        // This covers everything since the last TakeLog: making both objects, writing and reading
        // the record, and the cancelled dialog.
        EXPECT_EQ(stub.TakeLog(), QStringList());
        EXPECT_EQ(Start(*copy), c.start);
        EXPECT_TRUE(warnings.Take().isEmpty());
        copy->SimStop();
    }
}

TEST_F(PmdTest, WithoutTheLibraryOnlyTheMessageShowsAndEveryPinKeepsItsValue) {
    QTemporaryDir empty;
    // Takes the place of the fixture's folder for this test, so the search for the library ends in
    // an empty directory.
    StubFolderScope none(empty.path());
    for (const QString& cls : kPmdClasses + QStringList{"TPMD_Temp"}) {
        SCOPED_TRACE(cls.toStdString());
        std::unique_ptr<TBauteil> component = CreateHardwareComponent(cls);
        // The cast to a reference throws if the component is of another type, so the test fails
        // here instead of going on with a null pointer.
        auto& hardware = dynamic_cast<TBTHardware&>(*component);
        TIOInterface& in = *hardware.Interface();
        EXPECT_TRUE(hardware.GetHint().endsWith(QLatin1Char('\r') + in.driverMissingText()));

        ScriptedDialog dialog;
        // The script would answer OK, but the result is Cancel and the dialog is never shown: a
        // missing driver is reported before any page is built. Take also empties the list, so the
        // start below has to bring its own single message.
        EXPECT_EQ(Configure(in, dialog, [] {}, mrOk), mrCancel);
        EXPECT_EQ(dialog.host.Showings, 0);
        EXPECT_EQ(warnings.Take(), QStringList{in.name});

        // 3 V is neither 0 nor a full level, so a step that stored anything read from a board
        // would show in some pin.
        SetEveryPin(in, 3.0L);
        in.SimStart();
        EXPECT_EQ(warnings.Take(), QStringList{in.name});
        for (int i = 0; i < 3; ++i) in.MachEsJetzt();
        for (const auto& port : in.ports)
            for (const auto& pin : port->pins) EXPECT_EQ(pin->value, 3.0L) << pin->id.toStdString();
        in.SimStop();
    }
}

TEST_F(PmdTest, ALibraryLackingAnEntryAModuleCallsIsMissingForThatModuleOnly) {
    // This library can be loaded but has no cbDOut. The ports of a new TPMD1024 are all inputs, so
    // no step here would call that entry; the module must still count its driver as missing from
    // the start.
    StubFolderScope lacking(StubVariantFolder("without_cbDOut"));
    const StubLibrary lackingStub(CBW32Library(), StubVariantFolder("without_cbDOut"));
    std::unique_ptr<TBauteil> pmd = CreateHardwareComponent(QStringLiteral("TPMD1024"));
    std::unique_ptr<TBauteil> temp = CreateHardwareComponent(QStringLiteral("TPMD_Temp"));
    TIOInterface& pmdIn = *dynamic_cast<TBTHardware&>(*pmd).Interface();
    TIOInterface& tempIn = *dynamic_cast<TBTHardware&>(*temp).Interface();

    pmdIn.SimStart();
    EXPECT_EQ(warnings.Take(), QStringList{"PMD-1024"});
    EXPECT_TRUE(pmdIn.driverMissing());
    EXPECT_TRUE(pmd->GetHint().endsWith(QLatin1Char('\r') + pmdIn.driverMissingText()));
    lackingStub.TakeLog();
    pmdIn.MachEsJetzt();
    EXPECT_EQ(lackingStub.TakeLog(), QStringList());  // idle: not even the reads

    // The temperature module does not need cbDOut, so with the same library file it starts without
    // a message and its step reads all eight lines.
    tempIn.SimStart();
    EXPECT_TRUE(warnings.Take().isEmpty());
    EXPECT_FALSE(temp->GetHint().contains(tempIn.driverMissingText()));
    lackingStub.TakeLog();
    tempIn.MachEsJetzt();
    EXPECT_EQ(lackingStub.TakeLog(), Lines("cbDBitIn(0,1,%1,&)", 0, 7));
    pmdIn.SimStop();
    tempIn.SimStop();
}

TEST_F(PmdTest, TheModeRowSwitchesTheChannelsAtOnceAndTheRangesOfDifferentialChannels) {
    // Two kinds of dialog are answered here: pinDialog serves the one that configurePin opens, and
    // dialog the one of the whole module.
    OwnDialogAnswers pinDialog;
    ScriptedDialog dialog;
    TPMD1008 in;
    // The reference is to the port and not to its pins. The mode changes the number of pins, so
    // they are looked up anew after each change.
    TIOPort& analogue = *in.ports[0];
    const auto mode = [&](int index) {
        // The index is captured by value because the script runs after mode() has returned, when
        // the parameter is gone. The other names live as long as the test.
        return [&, index](PropertyPage& page) {
            page.Get<TComboProp>(QStringLiteral("Modus")).SetItemIndex(index);
            // The pin editor has the new channels while the dialog is open; the board hears of
            // the mode only on OK.
            EXPECT_EQ(analogue.pins.size(), index == 1 ? 4u : 8u);
            EXPECT_EQ(stub.TakeLog(), QStringList());
        };
    };
    ASSERT_EQ(Configure(in, dialog, mode(1), mrOk), mrOk);
    ASSERT_EQ(analogue.pins.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        const TPin& pin = *analogue.pins[k];
        EXPECT_EQ(pin.id, QStringLiteral("CH%1").arg(k));
        EXPECT_TRUE(pin.rangeEditable);
        EXPECT_EQ(pin.minValue, -10.0L);
        EXPECT_EQ(pin.maxValue, 10.0L);
    }
    // Single-ended the module has 37 outputs; four analogue channels fewer leave 33.
    EXPECT_EQ(in.componentOutputCount(), 33);

    // "+/- 5.00 V" on channel 0.
    pinDialog.script = [](PropertyPage& page) {
        page.Get<TComboProp>(QStringLiteral("Bereich")).SetItemIndex(2);
        return mrOk;
    };
    EXPECT_TRUE(in.configurePin(*analogue.pins[0]));
    EXPECT_EQ(pinDialog.captions, QStringList{"Analog IN0"});
    EXPECT_EQ(analogue.pins[0]->maxValue, 5.0L);
    EXPECT_EQ(analogue.pins[0]->minValue, -5.0L);
    EXPECT_FALSE(in.configurePin(*in.ports[2]->pins[0]));  // a digital line has no dialog

    // A range index from a file outside the list reads +/- 10 V.
    analogue.pins[3]->userInts[1] = 99;
    EXPECT_EQ(CallsOf(Start(in), "cbSetConfig"), QStringList{"cbSetConfig(2,0,0,7,4)"});
    EXPECT_EQ(CallsOf(Step(in), "cbAIn"), QStringList({"cbAIn(0,0,0,&)", "cbAIn(0,1,1,&)", "cbAIn(0,2,1,&)", "cbAIn(0,3,1,&)"}));
    in.SimStop();

    // Back to single-ended: eight fixed channels at +/- 10 V, read with that range.
    ASSERT_EQ(Configure(in, dialog, mode(0), mrOk), mrOk);
    ASSERT_EQ(analogue.pins.size(), 8u);
    for (const auto& pin : analogue.pins) EXPECT_FALSE(pin->rangeEditable);
    EXPECT_EQ(CallsOf(Start(in), "cbSetConfig"), QStringList{"cbSetConfig(2,0,0,7,8)"});
    EXPECT_EQ(CallsOf(Step(in), "cbAIn"), Lines("cbAIn(0,%1,1,&)", 0, 7));
    in.SimStop();

    // A mode tried in the dialog and cancelled leaves the channels as they were.
    ASSERT_EQ(Configure(in, dialog, mode(1), mrCancel), mrCancel);
    EXPECT_EQ(analogue.pins.size(), 8u);
    EXPECT_FALSE(in.differential());
}

TEST_F(PmdTest, TheDialogShowsThePortDirectionsAndOkConfiguresTheBoardItNames) {
    ScriptedDialog dialog;
    TPMD1008 in;
    PortNamed(in, QStringLiteral("Digital Port C")).setInputFlag(false);
    const int result = Configure(in, dialog, [&](PropertyPage& page) {
        auto& c = page.Get<TComboProp>(QStringLiteral("Port C"));
        // value() gives an empty text for an index outside the list, so a combo without a
        // selection fails the comparison instead of stopping the program.
        EXPECT_EQ(c.Items.value(c.ItemIndex), QStringLiteral("Ausgang"));
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Port A")).ItemIndex, 0);
        // The configuration after OK must already go to the new board: 3 is the second number of
        // cbSetConfig and the first of each cbDConfigPort.
        page.Get<TSpinProp>(QStringLiteral("Gerät (InstaCal Bd#)")).SetValue(3);
        // Nothing goes to a board while the dialog is open.
        EXPECT_EQ(stub.TakeLog(), QStringList());
    }, mrOk);
    ASSERT_EQ(result, mrOk);
    EXPECT_FALSE(PortNamed(in, QStringLiteral("Digital Port C")).isInputPort);
    EXPECT_EQ(in.address, 3);
    EXPECT_EQ(stub.TakeLog(), QStringList({"cbSetConfig(2,3,0,7,8)", "cbDConfigPort(3,10,2)", "cbDConfigPort(3,11,2)",
                                           "cbDConfigPort(3,12,1)", "cbDConfigPort(3,13,1)"}));
}

TEST_F(PmdTest, TheRecordKeepsTheModeBeforeTheInterfaceAndTheRangesOfTheChannels) {
    TPMD1208LS in;
    // The mode comes first because it decides which channels exist; the range is then set on one
    // of the four that remain.
    in.setDifferential(true);
    in.ports[0]->pins[2]->userInts[1] = 5;
    in.ports[0]->pins[2]->maxValue = 2.0L;
    in.address = 7;
    // Passes the board number on to the ports; setting the address of the interface is only half
    // of the change.
    in.applyAddress();
    in.rebuildPinList();
    const QByteArray record = Record(in);
    EXPECT_EQ(uint8_t(record[0]), 9);  // the mode flag, true

    TPMD1208LS back;
    Read(back, record);
    EXPECT_TRUE(back.differential());
    ASSERT_EQ(back.ports[0]->pins.size(), 4u);
    EXPECT_EQ(back.ports[0]->pins[2]->userInts[1], 5);
    EXPECT_EQ(back.ports[0]->pins[2]->maxValue, 2.0L);
    EXPECT_EQ(back.ports[5]->address, 7);  // every port has the board number
    // Writing what was read must give the same bytes. They are compared as hex text so that a
    // failure shows where they differ.
    EXPECT_EQ(Record(back).toHex(' ').toStdString(), record.toHex(' ').toStdString());

    // Single-ended by its flag but four channels in the record: damage.
    QByteArray damaged = record;
    // 9 stands for true and 8 for false, so this one byte turns the mode to single-ended, which
    // needs eight channels, while the record goes on with four. Reading must throw rather than
    // accept the mismatch.
    damaged[0] = char(8);
    TPMD1208LS refused;
    ValueReader r(damaged, StreamKind::Memory, kFormatVersion);
    EXPECT_THROW(refused.readFromStream(r), StreamError);
}

TEST_F(PmdTest, APMD1008ExchangesWithOneBoardAtATimeAndAWaitingModuleIsNotEnteredAgain) {
    TPMD1008 first, second;
    // Of each pair one module has board 0 and the other board 1, so the first number in a logged
    // call tells which of the two made it.
    second.address = 1;
    TPMD1024 third, fourth;
    fourth.address = 1;
    for (TIOInterface* in : std::initializer_list<TIOInterface*>{&first, &second, &third, &fourth}) Start(*in);
    const auto nest = [](TIOInterface& waiting, TIOInterface& other) {
        // Every port gets the callback, so whichever port is waiting tries to enter both modules.
        // The captured references are to the modules themselves and stay valid after nest has
        // returned, as long as the modules live.
        for (const auto& port : waiting.ports)
            port->OnWait = [&] {
                waiting.MachEsJetzt();
                other.MachEsJetzt();
            };
    };
    nest(first, second);
    nest(third, fourth);
    // Another PMD-1008 waits until the exchange is over; the module itself is not entered again.
    const QStringList log = Step(first);
    EXPECT_EQ(CallsOf(log, "cbCIn32"), QStringList{"cbCIn32(0,1,&)"});
    EXPECT_FALSE(log.join(' ').contains(QLatin1String("(1,")));
    // The turn has passed on: once the first module's exchange is over, the second one can run its
    // own.
    EXPECT_EQ(CallsOf(Step(second), "cbCIn32"), QStringList{"cbCIn32(1,1,&)"});
    // Other modules run during a wait; the waiting one is not entered again.
    const QStringList others = CallsOf(Step(third), "cbCIn32");
    EXPECT_EQ(others.count(QStringLiteral("cbCIn32(0,1,&)")), 1);
    // Each wait of the third module can run the fourth, so the number of its reads depends on the
    // number of waits and only a minimum is checked.
    EXPECT_GE(others.count(QStringLiteral("cbCIn32(1,1,&)")), 1);
    for (TIOInterface* in : std::initializer_list<TIOInterface*>{&first, &second, &third, &fourth}) in->SimStop();
}

TEST_F(PmdTest, NamesPinsAndTheDeviceKey) {
    const struct {
        const char* cls;
        const char* praefixDe;
        const char* praefixEn;
        int inputs;
        int outputs;
        int help;
        const char* firstOutput;
    } cases[] = {
        {"TPMD1008", "PMD", "mLb", 11, 37, 18832, "CH0"},
        {"TPMD1208LS", "1208LS-", "1208LS-", 3, 25, 35500, "CH0"},
        {"TPMD1208FS", "1208FS-", "1208FS-", 3, 25, 35500, "CH0"},
        {"TPMD1408FS", "1408FS-", "1408FS-", 3, 25, 35500, "CH0"},
        {"TPMD1608", "1608FS-", "1608FS-", 1, 17, 35500, "CH0"},
        {"TPMD1024", "1024-", "1024-", 1, 25, 35500, "A0"},
        {"TPMD_Temp", "RLTEMP-", "RLTEMP-", 0, 18, 35500, "T0"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        std::unique_ptr<TIOInterface> in = Make(QString::fromLatin1(c.cls));
        EXPECT_EQ(in->Praefix(), QLatin1String(c.praefixDe));
        {
            // The same object answers with the other prefix while this scope lasts, so the prefix
            // follows the current language and is not fixed when the interface is made.
            HardwareLanguage english(1);
            EXPECT_EQ(in->Praefix(), QLatin1String(c.praefixEn));
        }
        EXPECT_TRUE(in->BiboName().startsWith(QLatin1String("Meilhaus\r")));
        EXPECT_EQ(in->componentInputCount, c.inputs);
        EXPECT_EQ(in->componentOutputCount(), c.outputs);
        EXPECT_EQ(in->helpContext, c.help);

        IniFile ini(dir.filePath(QStringLiteral("hw.ini")), IniFile::Links::Followed);
        // The text is read as hexadecimal: "0012" gives 0x12, that is 18, and the number must
        // reach every port as well.
        ini.WriteString(QStringLiteral("1.X1"), QStringLiteral("Device"), QStringLiteral("0012"));
        in->loadSettings(ini, QStringLiteral("1.X1"));
        EXPECT_EQ(in->address, 0x12);
        for (const auto& port : in->ports) EXPECT_EQ(port->address, 0x12);
        EXPECT_EQ(in->getOutputPinId(0), QLatin1String(c.firstOutput));
        // A start loads the library: the user confirms the file before a project first runs.
        ActiveContent content;
        in->DescribeActiveContent(content);
        ASSERT_EQ(content.Items().size(), 1u);
        EXPECT_EQ(content.Items()[0].Kind, ActiveKind::LoadsLibrary);
        EXPECT_EQ(content.Items()[0].Target, QDir(StubFolder()).filePath(QStringLiteral("libcbw32.so")));
    }
}

TEST_F(PmdTest, APMD1608LineSetToOutputBecomesAComponentInputAtTheNextConfiguration) {
    OwnDialogAnswers pinDialog;
    TPMD1608 in;
    TIOPort& lines = PortNamed(in, QStringLiteral("Digital I/O"));
    pinDialog.script = [](PropertyPage& page) {
        auto& direction = page.Get<TComboProp>(QStringLiteral("Richtung"));
        EXPECT_EQ(direction.Items, QStringList({"Eingang", "Ausgang"}));
        direction.SetItemIndex(1);
        return mrOk;
    };
    EXPECT_TRUE(in.configurePin(*lines.pins[2]));
    EXPECT_EQ(lines.pins[2]->direction, 1);
    EXPECT_EQ(in.componentInputCount, 1);  // not before the module configuration

    // "+/- 2 V" on an analogue channel.
    pinDialog.script = [](PropertyPage& page) {
        page.Get<TComboProp>(QStringLiteral("Bereich")).SetItemIndex(2);
        return mrOk;
    };
    EXPECT_TRUE(in.configurePin(*in.ports[0]->pins[1]));
    EXPECT_EQ(in.ports[0]->pins[1]->maxValue, 2.0L);

    const QStringList start = Start(in);
    EXPECT_EQ(in.componentInputCount, 2);
    EXPECT_EQ(CallsOf(start, "cbDConfigBit").value(2), QStringLiteral("cbDConfigBit(0,1,2,1)"));
    // 5 V on the output line is written as bit 1. In the same step channel 1 is read with code 14,
    // which belongs to the +/- 2 V chosen above.
    lines.pins[2]->value = 5.0L;
    const QStringList step = Step(in);
    EXPECT_TRUE(step.contains(QStringLiteral("cbDBitOut(0,1,2,1)")));
    EXPECT_TRUE(step.contains(QStringLiteral("cbAIn(0,1,14,&)")));
    in.SimStop();
}

TEST_F(PmdTest, AStopThatComesDuringAWaitEndsTheExchange) {
    TPMD1008 in;
    Start(in);
    // The callback stops the module from inside its own step, so the code that waited must check
    // for the stop when it gets control back.
    for (const auto& port : in.ports) port->OnWait = [&in] { in.SimStop(); };
    // The first call of the step (a direction line) waits and the stop comes meanwhile, as that
    // wait's time runs out; the next wait ends at once, and with it the whole exchange.
    EXPECT_EQ(Step(in), QStringList({"cbDConfigBit(0,1,0,1)", "cbDConfigBit(0,1,1,1)"}));
}
