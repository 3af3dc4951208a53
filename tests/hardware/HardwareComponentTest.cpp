/*
 * Exercises the component that puts a hardware interface on a sheet, from its creation through a
 * calculation step to its stored record. The fixture fills one registry of interfaces and one of
 * component classes; a component is then made either by interface class name or by reading a
 * record. In a step, values run from the test's driver pins through the component's inputs into
 * the interface's ports, and the interface's outputs come back in reverse order. Records are
 * compared as bytes, so a change in the stored form fails here. The run mode flags and the
 * property dialog are shared by the whole program and must be put back after use.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <random>

#include "app/Palette.h"
#include "app/PartsList.h"
#include "core/model/Makro.h"
#include "core/services/Globals.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/BTHardware.h"
#include "platform/IniFile.h"

namespace {

// Each test gets fresh registries, so an interface class registered in one test is unknown in the
// next.
class HardwareComponent : public ::testing::Test {
protected:
    // The members are built before this body runs, so the interface registry is already filled
    // when the component classes are registered with it.
    HardwareComponent() { registerHardwareClasses(registry, interfaces); }
    // A test may have set the shared dialog to a host on its own stack, which is gone by now; the
    // pointer must not reach the next test.
    ~HardwareComponent() override { SetSharedPropertyDialog(nullptr); }

    // Gives the component under its own type and passes ownership to the caller. If the factory
    // returns nothing or an object of another class, the cast gives null.
    std::unique_ptr<TBTHardware> Make(const char* interfaceClass) {
        std::unique_ptr<TBauteil> made = CreateHardwareComponent(QString::fromLatin1(interfaceClass), interfaces);
        return std::unique_ptr<TBTHardware>(dynamic_cast<TBTHardware*>(made.release()));
    }
    // The stored form serves as a fingerprint: two components with equal bytes agree in everything
    // that is saved.
    static QByteArray Record(const TBauteil& object) {
        ValueWriter w(StreamKind::Memory);
        object.SaveToStream(w);
        return w.Data();
    }
    // Drives input i of `c` with `value` from a pin of the test.
    void Drive(TBTHardware& c, int i, Extended value) {
        drivers.emplace_back();
        drivers.back().SetName(QStringLiteral("A0"));
        drivers.back().Value = value;
        // The input keeps the address of the driver pin, so the pin has to outlive each step that
        // reads it and must not move.
        c.Inputs[size_t(i)].Source = &drivers.back();
    }

    InterfaceRegistry interfaces = TestInterfaces();
    ClassRegistry registry;
    // A deque, because adding at its end leaves the pins already there in place; a vector could
    // move them and break the addresses held by the inputs.
    std::deque<TBauteilPin> drivers;
};

// Builds a string as the stream writes it: tag 0x06, one length byte, then the letters. "tbtlpt"
// becomes 06 06 and its six letters. With a single length byte this covers texts of up to 255
// bytes.
QByteArray Str(const QByteArray& text) {
    return QByteArray(1, '\x06') + char(text.size()) + text;
}

}  // namespace

TEST_F(HardwareComponent, TakesItsNamesPinsAndHelpFromTheInterface) {
    const auto c = Make("TTestInterface");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->InputCount, 8);
    EXPECT_EQ(c->OutputCount, 8);
    EXPECT_EQ(c->DesignatorPrefix.str(), QStringLiteral("TEST"));
    EXPECT_EQ(c->Label(), QStringLiteral("Test"));
    EXPECT_EQ(c->HelpContext, 4711);
    EXPECT_EQ(c->Inputs[0].Name(), QStringLiteral("DO0"));
    // Outputs from the bottom up: the first output pin shows the last interface output.
    EXPECT_EQ(c->Outputs[0].Name(), QStringLiteral("DI7"));
    EXPECT_EQ(c->Outputs[7].Name(), QStringLiteral("DI0"));
    // The caption holds a line break; the palette shows the same caption with a blank in its
    // place.
    EXPECT_EQ(c->GetDefaultCaption(), QStringLiteral("Test\rInterface"));
    EXPECT_EQ(TBibo::ItemCaption(*c), QStringLiteral("Test Interface"));
    EXPECT_EQ(c->GetUserName(), QStringLiteral("Testschnittstelle"));
    EXPECT_EQ(c->GradientColour1, 0x909090u);
    EXPECT_EQ(c->GradientColour2, 0xD0D0D0u);
    EXPECT_TRUE(c->HasProperties);
    EXPECT_TRUE(c->FrontClassName.isEmpty());

    // Without an interface: the name "TBTHardware" before its record is read.
    const std::unique_ptr<TBauteil> empty = registry.Create(QStringLiteral("TBTHardware"));
    const auto* bare = dynamic_cast<const TBTHardware*>(empty.get());
    ASSERT_TRUE(bare);
    // Created by its class name alone, the component has no interface yet and falls back to
    // general names and its own help number. Code that handles it before its record is read must
    // expect this null.
    EXPECT_EQ(bare->Interface(), nullptr);
    EXPECT_EQ(bare->HelpContext, 35500);
    EXPECT_EQ(bare->GetDefaultCaption(), QStringLiteral("Hardware"));
    EXPECT_EQ(bare->GetUserName(), QStringLiteral("Hardware"));
}

TEST_F(HardwareComponent, StepHandsInputsToTheInterfaceAndShowsOutputsReversed) {
    const auto c = Make("TOutputsOnly");
    ASSERT_EQ(c->InputCount, 0);
    ASSERT_EQ(c->OutputCount, 3);
    TIOInterface& in = *c->Interface();
    // Interface outputs 0, 1 and 2 get 1, 2 and 3, so the reversed order can be read from the
    // values: output pin 0 must show 3.
    for (int k = 0; k < 3; ++k) in.ports[0]->pins[size_t(k)]->value = 1.0L + k;
    c->Calculate();
    EXPECT_EQ(Extended(c->Outputs[0].Value), 3.0L);  // interface output 2
    EXPECT_EQ(Extended(c->Outputs[1].Value), 2.0L);
    EXPECT_EQ(Extended(c->Outputs[2].Value), 1.0L);
    EXPECT_EQ(c->Outputs[0].Name(), QStringLiteral("I2"));
    // One Calculate() steps the port exactly once; a second step would reach the card twice per
    // calculation.
    EXPECT_EQ(dynamic_cast<TTestInPort&>(*in.ports[0]).Steps, 1);

    const auto d = Make("TTestInterface");
    TIOPort& out = *d->Interface()->ports[0];
    // No input can give -1 here, so a pin that still holds it was not written by the step.
    for (auto& pin : out.pins) pin->value = -1.0L;
    Drive(*d, 1, 3.25L);
    Drive(*d, 2, 5.0L);
    // Inversion works on the level: 5 becomes 0 on input 2. Input 3 has no source, counts as high
    // and is then inverted to 0 as well.
    d->Inputs[2].Inverted = true;
    d->Inputs[3].Inverted = true;
    d->Calculate();
    EXPECT_EQ(out.pins[0]->value, 5.0L);  // unconnected
    EXPECT_EQ(out.pins[1]->value, 3.25L);
    EXPECT_EQ(out.pins[2]->value, 0.0L);  // inverted high
    EXPECT_EQ(out.pins[3]->value, 0.0L);  // inverted and unconnected
    EXPECT_EQ(out.pins[4]->value, 5.0L);
}

namespace {
// A text input "$IN" and a text output "$OUT" beside a plain output.
class TTextInterface : public TIOInterface {
public:
    // The input flag is seen from the interface: the port with false takes values from the
    // component's inputs, and the port with true feeds the component's outputs. The pin list is
    // built last, when both ports have their pins and flags.
    TTextInterface() {
        auto& send = addPort(std::make_unique<TIOPort>());
        send.addPin(QStringLiteral("Text"), QStringLiteral("$IN"), 0, 5, false);
        send.setInputFlag(false);
        auto& receive = addPort(std::make_unique<TIOPort>());
        receive.addPin(QStringLiteral("Text"), QStringLiteral("$OUT"), 0, 5, false);
        receive.addPin(QStringLiteral("Wert"), QStringLiteral("V"), 0, 5, false);
        receive.setInputFlag(true);
        rebuildPinList();
    }
};
}  // namespace

TEST_F(HardwareComponent, TextPinsCarryTextsBothWays) {
    // Has to come before Make(), which looks the class up by this name.
    interfaces.Register<TTextInterface>(QStringLiteral("TTextInterface"));
    const auto c = Make("TTextInterface");
    ASSERT_EQ(c->InputCount, 1);
    ASSERT_EQ(c->OutputCount, 2);
    // Interface output 0 is the last of the two output pins, since the order is reversed here too.
    EXPECT_EQ(c->Outputs[1].Name(), QStringLiteral("$OUT"));
    drivers.emplace_back();
    drivers.back().SetName(QStringLiteral("$A0"));
    drivers.back().SetPinText(QStringLiteral("hallo"));
    c->Inputs[0].Source = &drivers.back();
    TIOInterface& in = *c->Interface();
    // Both pins get a text and a value. The pin whose name starts with "$" hands on its text; the
    // plain pin hands on its value and leaves its text behind.
    in.ports[1]->pins[0]->text = QStringLiteral("TRUE");
    in.ports[1]->pins[0]->value = 1.0L;
    in.ports[1]->pins[1]->text = QStringLiteral("nicht gesendet");
    in.ports[1]->pins[1]->value = 4.0L;
    c->Calculate();
    EXPECT_EQ(in.ports[0]->pins[0]->text, QStringLiteral("hallo"));
    EXPECT_EQ(c->Outputs[1].GetPinText(), QStringLiteral("TRUE"));
    EXPECT_EQ(Extended(c->Outputs[0].Value), 4.0L);
    EXPECT_TRUE(c->Outputs[0].GetPinText().isEmpty());
}

TEST_F(HardwareComponent, HintEndsWithThePortAddress) {
    const auto c = Make("TTestInterface");
    c->Number = 2;
    EXPECT_TRUE(c->GetHint().startsWith(QStringLiteral("TEST 2\rTestschnittstelle\rTest\rInterface")));
    EXPECT_TRUE(c->GetHint().endsWith(QStringLiteral("\rPort 0000h ( 0 )")));
    // 888 is 378 in hexadecimal; the hint shows it with four hex digits and then in decimal.
    c->Interface()->address = 888;
    EXPECT_TRUE(c->GetHint().endsWith(QStringLiteral("\rPort 0378h ( 888 )")));
}

TEST_F(HardwareComponent, RenamingRenamesTheInterfaceAndTheRecordCarriesItsName) {
    const auto c = Make("TTestInterface");
    c->SetUserName(QStringLiteral("Ampel\rlinks"));
    EXPECT_EQ(c->Interface()->name, QStringLiteral("Ampel\rlinks"));
    EXPECT_EQ(c->GetUserName(), QStringLiteral("Ampel\rlinks"));
    const QByteArray record = Record(*c);
    // The user's name and the interface class name stand directly next to each other in the
    // record, and the line break within the name is kept.
    EXPECT_TRUE(record.contains(Str("Ampel\rlinks") + Str("TTestInterface")));
}

TEST_F(HardwareComponent, RecordIsTheComponentThenTheInterfaceClassAndRecord) {
    const auto c = Make("TTestInterface");
    c->Interface()->address = 0x378;
    c->Interface()->applyAddress();
    c->Interface()->ports[1]->pins[6]->description = QStringLiteral("Endschalter");
    // Changing a pin's description leaves the pin list as it was; rebuilding it puts the component
    // into the state that a loaded record must match.
    c->Interface()->rebuildPinList();  // as a configuration leaves it
    c->RuntimeAdjustable = true;
    c->MoveBy(QPoint(100, 40));
    const QByteArray record = Record(*c);

    ValueWriter parts(StreamKind::Memory);
    // The expected bytes are put together from the three parts in order: the base class's part,
    // the class name, and the interface's own record.
    c->TGrundBT::SaveToStream(parts);
    parts.WriteString(QStringLiteral("TTestInterface"));
    c->Interface()->writeToStream(parts);
    EXPECT_EQ(record.toHex(' ').toStdString(), parts.Data().toHex(' ').toStdString());

    // The class name is given in lower case on purpose: the registry must find it regardless of
    // case, as the next check on a loaded record depends on it.
    const std::unique_ptr<TBauteil> object = registry.Create(QStringLiteral("tbthardware"));
    ValueReader r(record, StreamKind::Memory, kFormatVersion);
    object->ReadRecord(r);
    // The reader stands at the end, so no byte of the record was left over.
    EXPECT_TRUE(r.AtEnd());
    const auto& back = dynamic_cast<const TBTHardware&>(*object);
    ASSERT_TRUE(back.Interface());
    EXPECT_EQ(back.InterfaceClassName(), QStringLiteral("TTestInterface"));
    EXPECT_EQ(back.Interface()->address, 0x378);
    // The address must reach the port as well as the interface, because the port keeps a copy of
    // its own.
    EXPECT_EQ(back.Interface()->ports[0]->address, 0x378);
    // Output pin 1 is interface output 6, counted back from 7; that is the one given a description
    // above.
    EXPECT_EQ(back.Outputs[1].Name(), QStringLiteral("DI6"));
    EXPECT_EQ(back.Interface()->getOutputPinName(6), QStringLiteral("Endschalter"));
    EXPECT_EQ(back.HelpContext, 4711);
    EXPECT_EQ(back.DesignatorPrefix.str(), QStringLiteral("TEST"));
    // Saving the loaded component gives the same bytes again, so repeated loading and saving does
    // not alter a file.
    EXPECT_EQ(Record(back).toHex(' ').toStdString(), record.toHex(' ').toStdString());
}

TEST_F(HardwareComponent, AnOldClassNameInAnyCaseLoadsWithItsInterfaceAndNoClassName) {
    TPlatine source;
    source.Registry = &registry;
    auto made = Make("TTestInterface");
    made->Interface()->address = 0x278;
    made->Interface()->applyAddress();
    made->SetUserName(QStringLiteral("Drucker"));
    source.AppendObject(std::move(made));
    ValueWriter w(StreamKind::Memory);
    source.WriteSheet(w, false);
    // An old file names the old class and has no interface class name.
    QByteArray old = w.Data();
    // Each name must occur exactly once, otherwise the replacements below would change some other
    // part of the sheet as well.
    ASSERT_EQ(old.count(Str("TBTHardware")), 1);
    ASSERT_EQ(old.count(Str("TTestInterface")), 1);
    old.replace(Str("TBTHardware"), Str("tbtlpt"));
    // Tag, length and letters all go, so the interface record follows the user's name directly.
    // The reader can then learn the interface class from the old component name alone.
    old.replace(Str("TTestInterface"), QByteArray());

    TPlatine sheet;
    sheet.Registry = &registry;
    ValueReader r(old, StreamKind::Memory, kFormatVersion);
    sheet.ReadSheet(r);
    std::vector<const TBTHardware*> found;
    for (const auto& o : sheet.Objects())
        if (const auto* h = dynamic_cast<const TBTHardware*>(o.get())) found.push_back(h);
    ASSERT_EQ(found.size(), 1u);
    const TBTHardware& hw = *found[0];
    // The loaded object carries the present class name, so the old one does not return when the
    // sheet is saved.
    EXPECT_STREQ(hw.ClassName(), "TBTHardware");
    ASSERT_TRUE(hw.Interface());
    EXPECT_EQ(hw.Interface()->address, 0x278);
    EXPECT_EQ(hw.GetUserName(), QStringLiteral("Drucker"));
    EXPECT_EQ(hw.InputCount, 8);
    EXPECT_EQ(hw.Outputs[0].Name(), QStringLiteral("DI7"));
}

TEST_F(HardwareComponent, ARecordNamingNoInterfaceClassIsRefused) {
    const auto c = Make("TTestInterface");
    const QByteArray record = Record(*c);
    // An unknown name, two names of component classes instead of interface classes, and an empty
    // name: each must be refused, and the message must quote the name.
    for (const char* name : {"TNoSuchInterface", "TBTAnd", "TBTHardware", ""}) {
        SCOPED_TRACE(name);
        QByteArray bad = record;
        // The replacement carries its own length byte, so the rest of the record stays readable
        // and the name is the sole reason for the refusal.
        bad.replace(Str("TTestInterface"), Str(name));
        const std::unique_ptr<TBauteil> object = registry.Create(QStringLiteral("TBTHardware"));
        ValueReader r(bad, StreamKind::Memory, kFormatVersion);
        try {
            object->ReadRecord(r);
            ADD_FAILURE() << "read";
        } catch (const StreamError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
                QStringLiteral("Unknown hardware interface class \"%1\"").arg(QString::fromLatin1(name))))
                << e.what();
        }
    }
    // An old name whose interface class is not built is an unknown class for the readers.
    EXPECT_FALSE(registry.Create(QStringLiteral("TBTRelaiskarte")));
    // An interface class name is not a component class: it has to come through a hardware
    // component.
    EXPECT_FALSE(registry.Create(QStringLiteral("TTestInterface")));
}

TEST_F(HardwareComponent, ConfigurationCancelKeepsEverythingAndOkTakesTheRows) {
    // The rows are looked up by their German captions below, so the language has to be set before
    // the dialog is built.
    HardwareLanguage german(0);
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    const auto c = Make("TOutputsOnly");
    // The state before the dialog, against which the cancelled one is compared byte for byte.
    const QByteArray before = Record(*c);
    int helpShown = 0;
    bool runtimeRow = false;
    // The script runs inside ShowProperties(), in place of a user. It changes the component's live
    // interface, so a cancel has real changes to undo.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        helpShown = page.HelpContext;
        runtimeRow = page.Find(QStringLiteral("Zur Laufzeit einstellbar")) != nullptr;
        if (runtimeRow) page.Get<TCheckProp>(QStringLiteral("Zur Laufzeit einstellbar")).Checked = true;
        // The pin editor renames a pin and adds one.
        TIOPort& port = *c->Interface()->ports[0];
        port.pins[0]->id = QStringLiteral("NEU");
        port.addPin(QStringLiteral("In 3"), QStringLiteral("I3"), 0, 5, false).direction = 0;
        return mrCancel;
    };
    EXPECT_EQ(c->ShowProperties(), mrCancel);
    EXPECT_TRUE(runtimeRow);
    EXPECT_EQ(helpShown, 4711);
    EXPECT_EQ(c->OutputCount, 3);
    EXPECT_EQ(c->Outputs[2].Name(), QStringLiteral("I0"));
    EXPECT_FALSE(c->RuntimeAdjustable);
    // Equal bytes show that the renamed pin, the added pin and the ticked row have all been taken
    // back in what is stored.
    EXPECT_EQ(Record(*c).toHex(' ').toStdString(), before.toHex(' ').toStdString());

    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        page.Get<TCheckProp>(QStringLiteral("Zur Laufzeit einstellbar")).Checked = true;
        TIOPort& port = *c->Interface()->ports[0];
        port.pins[0]->id = QStringLiteral("NEU");
        port.addPin(QStringLiteral("In 3"), QStringLiteral("I3"), 0, 5, false).direction = 0;
        return mrOk;
    };
    EXPECT_EQ(c->ShowProperties(), mrOk);
    EXPECT_TRUE(c->RuntimeAdjustable);
    // After OK the component rebuilds its pins from the interface. With four outputs in reverse
    // order, the new pin I3 is output 0 and the renamed pin 0 moves to output 3.
    EXPECT_EQ(c->OutputCount, 4);
    EXPECT_EQ(c->Outputs[3].Name(), QStringLiteral("NEU"));
    EXPECT_EQ(c->Outputs[0].Name(), QStringLiteral("I3"));

    // In run-time mode and while running there is no run-time row and no help.
    for (auto [runtime, running] : {std::pair{true, false}, std::pair{false, true}}) {
        // Both flags are global; the dialog reads them when it opens, so they are set before the
        // call.
        RuntimeMode = runtime;
        SimRunning = running;
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            helpShown = page.HelpContext;
            runtimeRow = page.Find(QStringLiteral("Zur Laufzeit einstellbar")) != nullptr;
            return mrOk;
        };
        c->ShowProperties();
        EXPECT_FALSE(runtimeRow);
        // Run-time mode takes the help number away and gives 0; during a run in normal mode it
        // stays 4711.
        EXPECT_EQ(helpShown, runtime ? 0 : 4711);
        EXPECT_EQ(c->Interface()->runtimeModeAtConfig, runtime);
        EXPECT_EQ(c->Interface()->runningAtConfig, running);
    }
    // Put back by hand, because the fixture does not reset these two and later tests would run
    // with them.
    RuntimeMode = false;
    SimRunning = false;
}

TEST_F(HardwareComponent, WaitsStepTheTopSheetAndStartAndStopReachTheInterface) {
    const auto c = Make("TTestInterface");
    TPlatine top;
    c->BindWaitCallback(top);
    EXPECT_TRUE(c->Interface()->OnWait);
    // The ports wait on their own, so each needs the callback as well as the interface.
    for (const auto& port : c->Interface()->ports) EXPECT_TRUE(port->OnWait);
    c->SimStart();
    // Starting and stopping must reach the ports too, since each port has its own running flag.
    EXPECT_TRUE(c->Interface()->running && c->Interface()->ports[1]->running);
    c->SimStop();
    EXPECT_FALSE(c->Interface()->running || c->Interface()->ports[1]->running);
}

// Each section is named by sheet number, a dot, the prefix and the component's number on its
// sheet. Here the top sheet is 1, the first macro 2, the macro nested in it 3 and the second macro
// 4. Writing and reading must walk the sheets in the same order, or settings would land in another
// component.
TEST_F(HardwareComponent, SettingsWalkNumbersSheetsComponentsFirstAndOneMorePerMacro) {
    // Top: a component, macro 1 (holding a component and a nested macro with one), macro 2
    // holding a component, then a second top component.
    TPlatine top;
    top.Registry = &registry;
    const auto addHardware = [this](TPlatine& sheet, uint16_t address) {
        auto c = Make("TTestInterface");
        c->Interface()->address = address;
        sheet.AppendObject(std::move(c));
        // Numbers are given per sheet, so the second component on the top sheet becomes TEST2
        // while each macro starts again at TEST1.
        sheet.RenumberClass(typeid(TBTHardware));
    };
    const auto addMacro = [](TPlatine& sheet) {
        auto block = MakeObject<TMakro>();
        block->SetInnerSheet(std::make_unique<TPlatine>(), sheet);
        // Fetched before the block is moved into the sheet; the pointer stays valid because the
        // sheet then owns the same block.
        TPlatine* inner = block->InnerSheet();
        sheet.AppendObject(std::move(block));
        return inner;
    };
    addHardware(top, 0x100);
    TPlatine* m1 = addMacro(top);
    addHardware(*m1, 0x200);
    TPlatine* nested = addMacro(*m1);
    addHardware(*nested, 0x300);
    TPlatine* m2 = addMacro(top);
    addHardware(*m2, 0x400);
    // Added after both macros, yet it belongs to sheet 1: a sheet's own components are written
    // before the walk enters its macros.
    addHardware(top, 0x500);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TEMP.INI"));
    ProgramHardwareLink link(interfaces);
    {
        IniFile ini(path, IniFile::Links::Followed);
        link.WriteHardwareSettings(top, ini);
        EXPECT_EQ(ini.ReadSections(), QStringList({"1.TEST1", "1.TEST2", "2.TEST1", "3.TEST1", "4.TEST1"}));
        EXPECT_EQ(ini.ReadString(QStringLiteral("4.TEST1"), QStringLiteral("Basisadresse"), {}), "0400");
        EXPECT_EQ(ini.ReadString(QStringLiteral("3.TEST1"), QStringLiteral("Basisadresse"), {}), "0300");
        EXPECT_EQ(ini.ReadString(QStringLiteral("1.TEST2"), QStringLiteral("Basisadresse"), {}), "0500");
        // Changes one address in the file, as an edit from outside would. The text is hexadecimal,
        // so "0378" must come back as 0x378.
        ini.WriteString(QStringLiteral("4.TEST1"), QStringLiteral("Basisadresse"), QStringLiteral("0378"));
        link.ReadHardwareSettings(top, ini);
    }
    const auto& inM2 = dynamic_cast<const TBTHardware&>(*m2->Objects()[0]);
    EXPECT_EQ(inM2.Interface()->address, 0x378);
    // Reading the settings also hands the address on to the ports, which the plain assignment in
    // addHardware does not do.
    EXPECT_EQ(inM2.Interface()->ports[0]->address, 0x378);
    const auto& inNested = dynamic_cast<const TBTHardware&>(*nested->Objects()[0]);
    EXPECT_EQ(inNested.Interface()->address, 0x300);
}

TEST_F(HardwareComponent, PaletteLibrariesHoldHardwareComponentsFoundByTheirInterface) {
    const HardwareFactory factory = [this](const QString& name) { return CreateHardwareComponent(name, interfaces); };
    QStringList missing;
    // The middle name is unknown and must be reported in `missing`, while the two around it still
    // go into the library.
    const QByteArray bytes = GenerateLibraryBytes({"TTestInterface", "TBTNoSuchThing", "TOutputsOnly"}, registry,
                                                  &missing, factory);
    EXPECT_EQ(missing, QStringList({"TBTNoSuchThing"}));

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("hardware.bib")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    TBibo bibo(registry);
    ASSERT_TRUE(bibo.LoadLibrary(file.fileName())) << bibo.LastError.toStdString();
    ASSERT_EQ(bibo.Items().size(), 2u);
    const auto& first = dynamic_cast<const TBTHardware&>(*bibo.Items()[0]);
    EXPECT_EQ(first.InterfaceClassName(), QStringLiteral("TTestInterface"));
    EXPECT_EQ(first.OutputCount, 8);
    // The loading flag is global and has to be down again once the library is read.
    EXPECT_FALSE(PaletteLoading);

    PaletteSearchIndex index;
    index.Build(bibo, dir.path(), {PaletteCategory{QStringLiteral("Allgemein, PC"), QStringLiteral("hardware.bib"), 4}});
    EXPECT_EQ(index.Names(), QStringList({"Test Interface"}));  // both show the same caption
    // The key is the word "Hardware" followed by the interface class, which identifies the
    // component where the captions are alike; of two equal captions the first item gives the key.
    EXPECT_EQ(index.KeyOf(QStringLiteral("Test Interface")), QStringLiteral("HardwareTTestInterface"));

    // In the parts list each item counts the components with its own interface only.
    TPlatine sheet;
    for (const char* name : {"TTestInterface", "TOutputsOnly", "TTestInterface"})
        sheet.AppendObject(CreateHardwareComponent(QString::fromLatin1(name), interfaces));
    QStringList lines;
    BuildPartsList(lines, sheet, 0, {}, bibo, {PaletteCategory{QStringLiteral("Allgemein, PC"), QStringLiteral("hardware.bib"), 4}},
                   dir.path() + u'/');
    // Both lines show the same caption, yet they are counted apart by interface class: two of the
    // first and one of the second.
    EXPECT_EQ(lines, QStringList({"2x Test Interface", "1x Test Interface"}));
}

TEST_F(HardwareComponent, EveryOldNameCreatesAComponentWithItsInterfaceClass) {
    // Fixes the size of the table, so an entry lost or added by mistake is noticed.
    ASSERT_EQ(OldHardwareNames().size(), 75u);
    // Every interface class named in the table except TIOInterface is registered to build a
    // TTestInterface; the test is about finding the class by its old name, not about what each
    // interface does.
    InterfaceRegistry all;
    for (const OldHardwareName& old : OldHardwareNames())
        if (QLatin1String(old.InterfaceClass) != QLatin1String("TIOInterface"))
            all.Register(QString::fromLatin1(old.InterfaceClass), [] { return std::make_unique<TTestInterface>(); });
    ClassRegistry classes;
    registerHardwareClasses(classes, all);
    for (const OldHardwareName& old : OldHardwareNames()) {
        SCOPED_TRACE(old.OldName);
        // Looked up in lower case, since old files may write the names in any case.
        const std::unique_ptr<TBauteil> made = classes.Create(QString::fromLatin1(old.OldName).toLower());
        const auto* hw = dynamic_cast<const TBTHardware*>(made.get());
        ASSERT_TRUE(hw);
        EXPECT_STREQ(hw->ClassName(), "TBTHardware");
        // TBTHardware is the one name in the table that gives a component without an interface,
        // because its interface is named in its record.
        EXPECT_EQ(hw->Interface() != nullptr, QLatin1String(old.OldName) != QLatin1String("TBTHardware"));
    }
    EXPECT_EQ(HardwareClassOfOldName(QStringLiteral("tbtintelligentextension")), "TFT_IntelligentExtension");
}

// Damaged records load or are refused with a read error; none crashes.
TEST_F(HardwareComponent, DamagedRecordsLoadOrAreRefused) {
    const auto c = Make("TTestInterface");
    const QByteArray record = Record(*c);
    // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random(27);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = record;
        if (round < 300) {
            // The remainder is at most the size less one, so at least one byte is missing; length
            // 0 is possible too.
            bad.truncate(qsizetype(random() % size_t(record.size())));
        } else {
            // Writes one to three bytes, depending on the round: round 300 writes one, 301 two,
            // 302 three. Such a record may still load, for instance when the damage hits a letter
            // of a name.
            for (int k = 0; k < 1 + round % 3; ++k) bad[qsizetype(random() % size_t(bad.size()))] = char(random());
        }
        const std::unique_ptr<TBauteil> object = registry.Create(QStringLiteral("TBTHardware"));
        ValueReader r(bad, StreamKind::Memory, kFormatVersion);
        try {
            object->ReadRecord(r);
            const auto& hw = dynamic_cast<const TBTHardware&>(*object);
            ASSERT_TRUE(hw.Interface());
            // A damaged record that loads must still leave the component with no more pins than
            // its interface has, or a step would reach past the interface's pins.
            EXPECT_LE(hw.OutputCount + hw.InputCount, hw.Interface()->getPinCount()) << round;
        } catch (const StreamError&) {
            ++refused;
        }
    }
    // The 300 shortened records must each be refused. Those with changed bytes may add to the
    // count, so this is a lower bound.
    EXPECT_GE(refused, 300);
}
