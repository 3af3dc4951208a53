// The serial meter interfaces: the model lists, pins, configuration and record, and a
// scripted meter on a pseudo-terminal read by the running interface and by an outside decoder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <typeinfo>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyRows.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/serial/DMMInterface.h"
#include "hardware/serial/MeterTestTools.h"
#include "hardware/serial/SegmentMeters.h"
#include "hardware/serial/SerialTestTools.h"

namespace {

// Builds the meter interfaces in memory and compares what they hold with literal tables, then lets
// them talk to a meter played over a pseudo-terminal. A device name leads to a code, the code to a
// meter object, and that object to the pins and readings that the interface passes on. The first
// tests stay off the line and cover this chain, the stored record and the property dialog. The
// later ones start a run, answer the meter's request and read the outputs. The tests share global
// state (port table, language, run flags, dialog, clock), so the fixture and the tests put it back
// before the next one.
QByteArray RecordOf(const TIOPort& port) {
    ValueWriter w(StreamKind::Memory, kFormatVersion);
    port.writeToStream(w);
    return w.Data();
}

// Loads a record and also demands that the load used up every byte, so a field that is written but
// not read back fails here even if the loaded values look right.
template <class In>
void ReadRecord(In& in, const QByteArray& bytes) {
    ValueReader r(bytes, StreamKind::Memory, kFormatVersion);
    in.readFromStream(r);
    EXPECT_TRUE(r.AtEnd());
}

// Lists the ids in pin order, so one comparison covers the number of pins, their order and their
// ids.
QStringList PinIds(const TIOInterface& in) {
    QStringList ids;
    for (int k = 0; k < in.getPinCount(); ++k) ids.append(in.getOutputPinId(k));
    return ids;
}

QStringList PinNames(const TIOInterface& in) {
    QStringList names;
    for (int k = 0; k < in.getPinCount(); ++k) names.append(in.getOutputPinName(k));
    return names;
}

// Language 0 is the German one, and the literal names in the tests rely on it. A test that needs
// another language sets it before it constructs its interface.
struct DMMInterfaceTest : ::testing::Test {
    void SetUp() override {
        ClearSerialPortTable();
        BuildTranslationTable();
        LanguageIndex = 0;
    }
    // Undoes here what tests change in the globals, because this also runs when an ASSERT leaves
    // the test body early. A SimRunning left true would hide the device row in the next dialog
    // test.
    void TearDown() override {
        ClearSerialPortTable();
        LanguageIndex = 0;
        SimRunning = false;
        RuntimeMode = false;
    }
};

}  // namespace

TEST_F(DMMInterfaceTest, ModelListsNameTheirCodesAndCodesTheirMeters) {
    // clang-format off
    const MeterModel dmm[] = {
        {"M 3610 D", 0}, {"M 3640 D", 0}, {"M 3650 D", 0}, {"M 3830", 0}, {"M 3850", 0}, {"M 4650 CR", 0},
        {"MS 9150", 0}, {"MS 9160", 0}, {"Protek 506", 2}, {"M 3860 M", 1}, {"M 4660", 1}, {"GDM 703", 3},
        {"GDM 705", 3}, {"ME-22", 4}, {"ME-32", 5}, {"VC 350 (alt)", 6}, {"VC 630", 7}, {"VC 650", 7},
        {"VC 670", 7}, {"VC 350 (neu)", 8}, {"MXD 4660A", 1}, {"M 3850 M", 1}, {"ME-42", 11}, {"VC 635", 13},
        {"VC 655", 13}, {"VC 675", 13}, {"GDM 704", 3}, {"VC 820", 14}, {"VC 840", 14}, {"VC 608", 15},
        {"DMM 750", 19}, {"DT 4000 ZC", 20}, {"MAS-345", 11}, {"DVM 345 DI", 11}, {"UT60E", 14}, {"VC 920", 21},
        {"VC 960", 21}, {"LX 1108", 22}, {"MS-1280", 23}, {"VC 940", 21},
    };
    // Several names may share a code: both anemometers have 9, and three devices of different
    // kinds have 17. The code therefore cannot be turned back into a name.
    const MeterModel hygrotec[] = {
        {"Hygrometer 8711", 10}, {"Anemometer 8903", 9}, {"Thermometer 8851", 16}, {"Manometer 82...", 17},
        {"Anemometer 89...", 9}, {"Hygrometer 87...", 10}, {"Schallpegel 89...", 17},
        {"pH/mV-Meter 86...", 17}, {"Thermometer 8856", 18},
    };
    // clang-format on
    TDMMInterface in;
    THygrotecInterface hy;
    TSartoriusInterface sar;
    // The rows hold references, so the three interfaces above must outlive the table.
    const struct {
        const TDMMInterface& in;
        std::vector<MeterModel> models;
    } lists[] = {{in, {std::begin(dmm), std::end(dmm)}}, {hy, {std::begin(hygrotec), std::end(hygrotec)}},
                 {sar, {{"Sartorius-Waage", 12}}}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.in.ClassName());
        // The loop below indexes both lists by the same i, so a difference in length has to end
        // the test here.
        ASSERT_EQ(l.in.meterNames.size(), qsizetype(l.models.size()));
        for (size_t i = 0; i < l.models.size(); ++i) {
            EXPECT_EQ(l.in.meterNames[qsizetype(i)], QString::fromUtf8(l.models[i].name)) << i;
            EXPECT_EQ(l.in.MeterCodeOfName(l.in.meterNames[qsizetype(i)]), l.models[i].code) << i;
        }
    }
    // Names match exactly; an unknown name gives the list's default.
    EXPECT_EQ(in.MeterCodeOfName(QStringLiteral("vc 940")), 0);
    // A trailing blank is enough to miss the entry, which would otherwise give 14.
    EXPECT_EQ(in.MeterCodeOfName(QStringLiteral("UT60E ")), 0);
    // The default belongs to the class, not to the name: "M 3610 D" is code 0 in the multimeter
    // list but unknown to this one, which answers 10.
    EXPECT_EQ(hy.MeterCodeOfName(QStringLiteral("M 3610 D")), 10);
    EXPECT_EQ(sar.MeterCodeOfName(QStringLiteral("anything")), 12);

    // Codes that differ only in protocol details share a class, such as 0, 1 for TMetex or 4, 5,
    // 11 for TME32. Codes outside the list (24, -1, 255) still give an object, the plain
    // TSerialMultimeter, so callers get a meter to work with.
    const struct {
        int code;
        const std::type_info& meter;
    } classes[] = {{0, typeid(TMetex)},           {1, typeid(TMetex)},           {2, typeid(TPR506)},
                   {3, typeid(TGDM70x)},          {4, typeid(TME32)},            {5, typeid(TME32)},
                   {6, typeid(TVC350)},           {7, typeid(TVC6x0)},           {8, typeid(TVC350)},
                   {9, typeid(TAnemometer8903)},  {10, typeid(THygrometer8711)}, {11, typeid(TME32)},
                   {12, typeid(TSartoriusWaage)}, {13, typeid(TVC6x5)},          {14, typeid(TVC8x0)},
                   {15, typeid(THC608)},          {16, typeid(TThermometer8851)}, {17, typeid(TManometer82xxx)},
                   {18, typeid(TThermometer8851)}, {19, typeid(TGDM70x)},        {20, typeid(TDT_4000ZC)},
                   {21, typeid(TVC9x0)},          {22, typeid(TLX1108)},         {23, typeid(TMetexMS1280)},
                   {24, typeid(TSerialMultimeter)}, {-1, typeid(TSerialMultimeter)}, {255, typeid(TSerialMultimeter)}};
    for (const auto& c : classes) {
        // Dereferencing inside typeid gives the class of the object made, not the declared type of
        // the pointer.
        const auto meter = TDMMInterface::CreateMeter(c.code);
        EXPECT_EQ(typeid(*meter), c.meter) << c.code;
    }
}

TEST_F(DMMInterfaceTest, NewInterfacesAndTheirPins) {
    TDMMInterface in;
    EXPECT_EQ(in.name, QStringLiteral("M 3610 D"));
    EXPECT_EQ(in.protocolCode, 0);
    EXPECT_EQ(in.comNumber, 0);
    EXPECT_EQ(in.helpContext, 36000);
    EXPECT_EQ(in.componentInputCount, 0);
    EXPECT_EQ(in.ports.size(), 1u);
    EXPECT_EQ(in.ports[0]->name, QStringLiteral("DMM-Kanäle"));
    EXPECT_EQ(PinNames(in), QStringList({"Kanal 1", "Overrange", "Error"}));
    EXPECT_EQ(PinIds(in), QStringList({"K1", "OL", "ERR"}));
    EXPECT_EQ(in.Praefix(), QStringLiteral("DMM"));
    EXPECT_EQ(in.BiboName(), QStringLiteral("Multimeter\r(COM)"));
    EXPECT_EQ(in.Beschriftung(), QStringLiteral("DMM"));
    for (const auto& pin : in.ports[0]->pins) {
        EXPECT_EQ(pin->minValue, 0.0L);
        EXPECT_EQ(pin->maxValue, 5.0L);
        EXPECT_TRUE(pin->rangeEditable);
    }
    EXPECT_FALSE(in.meter().comm().IsOpen());  // closed until a run

    // "Error" reads 5.0 until data comes; the pins read the channels; time stamps are now.
    EXPECT_EQ(in.getOutputValue(2), 5.0L);
    // Channels count from 1 and pins from 0, so channel 1 appears on pin 0. "Error" follows
    // dataValid: 5.0 while false, 0.0 once true.
    in.meter().setChannelValue(1, -1.5);
    in.meter().dataValid = true;
    EXPECT_EQ(in.getOutputValue(0), -1.5L);
    EXPECT_EQ(in.getOutputValue(2), 0.0L);
    // Indexes on either side of the three pins read 0.0 instead of failing, both through the
    // interface and through its port.
    EXPECT_EQ(in.getOutputValue(3), 0.0L);
    EXPECT_EQ(in.getOutputValue(-1), 0.0L);
    EXPECT_EQ(in.channelPort().getOutputValue(-1), 0.0L);
    // The fake clock makes "now" an exact number, so the stamps can be compared for equality. It
    // is a local object, so the global pointer must be cleared before the test ends.
    FakeClock clock;
    SetCurrentClock(&clock);
    clock.AdvanceMs(1234);
    EXPECT_EQ(in.getOutputTimeStamp(0), clock.PerfCounter());
    EXPECT_EQ(in.getOutputTimeStamp(2), clock.PerfCounter());
    EXPECT_EQ(in.channelPort().getOutputTimeStamp(3), 0);
    SetCurrentClock(nullptr);

    THygrotecInterface hy;
    EXPECT_EQ(hy.name, QStringLiteral("Hygrometer 8711"));
    EXPECT_EQ(hy.protocolCode, 10);
    EXPECT_EQ(hy.ports[0]->name, QStringLiteral("Kanäle"));
    EXPECT_EQ(PinIds(hy), QStringList({"K1", "K2", "ERR"}));
    EXPECT_EQ(hy.Praefix(), QStringLiteral("HYG"));
    EXPECT_EQ(hy.helpContext, 36000);
    EXPECT_EQ(hy.BiboName(), QStringLiteral("HYGROSENS\rMessgeräte"));

    // Must come before the constructors below: the device name and the port and pin names are
    // filled in as the object is built, in the language set at that moment.
    LanguageIndex = 1;
    TSartoriusInterface sar;
    EXPECT_EQ(sar.name, QStringLiteral("Sartorius scale"));
    EXPECT_EQ(sar.protocolCode, 12);
    EXPECT_EQ(sar.ports[0]->name, QStringLiteral("Sartorius scales"));
    EXPECT_EQ(PinNames(sar), QStringList({"Value", "Ready", "Error"}));
    EXPECT_EQ(PinIds(sar), QStringList({"Z", "RDY", "ERR"}));
    EXPECT_EQ(sar.helpContext, 18765);
    EXPECT_EQ(sar.BiboName(), QStringLiteral("Sartorius-Scales"));
    TDMMInterface en;
    EXPECT_EQ(en.ports[0]->name, QStringLiteral("DMM channels"));
    EXPECT_EQ(PinNames(en), QStringList({"Channel 1", "Overrange", "Error"}));
    LanguageIndex = 2;
    EXPECT_EQ(TDMMInterface().BiboName(), QStringLiteral("Multimètre\r(COM)"));

    // A meter of the segment family: one channel and "Error".
    TDMMInterface ut;
    // Assigning the name changes neither meter nor pins. The code has to be looked up and
    // selected, and the pin list rebuilt, which here takes it from three pins to two.
    ut.name = QStringLiteral("UT60E");
    ut.selectMeter(ut.MeterCodeOfName(ut.name));
    ut.rebuildPinList();
    EXPECT_EQ(ut.protocolCode, 14);
    EXPECT_EQ(typeid(ut.meter()), typeid(TVC8x0));
    EXPECT_EQ(PinIds(ut), QStringList({"CH1", "ERR"}));
}

TEST_F(DMMInterfaceTest, RecordTakesTheCodeFromTheStoredName) {
    TDMMInterface in;
    in.name = QStringLiteral("VC 940");
    in.protocolCode = 3;  // a stored code that does not belong to the name
    in.SelectComPort(7);
    // With code 3 and COM 7 the record ends in 02 03 02 07: each number is a type byte 02 followed
    // by its value.
    const QByteArray bytes = RecordOf(in);
    // The interface record, then the code and the COM number as small integers.
    EXPECT_EQ(bytes.right(4).toHex(' '), QByteArray("02 03 02 07"));

    TDMMInterface loaded;
    ReadRecord(loaded, bytes);
    EXPECT_EQ(loaded.name, QStringLiteral("VC 940"));
    // The record says 3, but "VC 940" is looked up in the list and gives 21, so the name wins over
    // the stored code.
    EXPECT_EQ(loaded.protocolCode, 21);
    EXPECT_EQ(typeid(loaded.meter()), typeid(TVC9x0));
    EXPECT_EQ(loaded.comNumber, 7);
    EXPECT_EQ(PinIds(loaded), QStringList({"K1", "ERR"}));
    EXPECT_FALSE(loaded.meter().comm().IsOpen());

    // A name not in the list: code 0 (Hygrotec: 10); a COM number beyond the table is ignored.
    in.name = QStringLiteral("Fremdgerät");
    QByteArray other = RecordOf(in);
    // Replaces the last integer, the COM number: two bytes go and 02 28 comes, where 28h is 40.
    // The interface keeps the 7 from its first load, while its code drops from 21 to 0.
    other.chop(2);
    other += QByteArray::fromHex("0228");  // COM 40
    ReadRecord(loaded, other);
    EXPECT_EQ(loaded.protocolCode, 0);
    EXPECT_EQ(typeid(loaded.meter()), typeid(TMetex));
    EXPECT_EQ(loaded.comNumber, 7);
    THygrotecInterface hy;
    hy.name = QStringLiteral("Fremdgerät");
    THygrotecInterface hyLoaded;
    // Starts from a code other than the default, so the 10 found after loading must come from the
    // load.
    hyLoaded.selectMeter(17);
    ReadRecord(hyLoaded, RecordOf(hy));
    EXPECT_EQ(hyLoaded.protocolCode, 10);

    // Cut anywhere, the record is refused with a read error.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        TDMMInterface damaged;
        ValueReader r(bytes.left(cut), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(damaged.readFromStream(r), StreamError) << cut;
    }
}

TEST_F(DMMInterfaceTest, ConfigurationChoosesFromTheSortedNamesWhileStopped) {
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    const std::unique_ptr<TBauteil> object = CreateHardwareComponent(QStringLiteral("TDMMInterface"));
    auto& c = dynamic_cast<TBTHardware&>(*object);
    auto& in = dynamic_cast<TDMMInterface&>(*c.Interface());
    EXPECT_EQ(c.OutputCount, 3);
    QStringList shown;
    // No lookup yields -2 (a missing name gives -1), so the comparison with the preset fails if
    // the script never ran. The true start value of pinButton serves the same purpose.
    int preset = -2;
    QString caption;
    bool pinButton = true;
    // Runs in place of the user while ShowProperties is open. What the checks need later is copied
    // out to the captured locals.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        auto& device = page.Get<TComboProp>(QStringLiteral("Gerät"));
        shown = device.Items;
        preset = device.ItemIndex;
        caption = page.Caption;
        pinButton = page.PinButton;
        EXPECT_TRUE(page.Find(QStringLiteral("COM")));
        // The rows are sorted, so the position is looked up by name; an index into meterNames
        // would pick another device.
        device.SetItemIndex(int(shown.indexOf(QStringLiteral("UT60E"))));
        // In this list the row index is the COM number itself: row 3 gives comNumber 3.
        page.Get<TComboProp>(QStringLiteral("COM")).SetItemIndex(3);
        return mrOk;
    };
    const TSerialMultimeter* before = &in.meter();
    EXPECT_EQ(c.ShowProperties(), mrOk);
    QStringList sorted = in.meterNames;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(shown, sorted);
    EXPECT_EQ(shown.first(), QStringLiteral("DMM 750"));
    // "M 3610 D" is first in meterNames but eighth once sorted (index 7, after three names with D,
    // three with G and one with L), so the preset must be translated into the sorted order.
    EXPECT_EQ(shown.indexOf(QStringLiteral("M 3610 D")), preset);
    EXPECT_EQ(caption, QStringLiteral("Multimeter\r(COM)"));
    EXPECT_FALSE(pinButton);
    EXPECT_EQ(in.name, QStringLiteral("UT60E"));
    EXPECT_EQ(in.protocolCode, 14);
    EXPECT_EQ(in.comNumber, 3);
    // The old pointer is only compared, never followed, because OK puts a new meter in its place.
    EXPECT_NE(&in.meter(), before);
    EXPECT_EQ(c.OutputCount, 2);

    // Cancel restores the meter and the pins.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        // Row 0 is "DMM 750" with code 19, so a choice that survived the cancel would show in the
        // code.
        page.Get<TComboProp>(QStringLiteral("Gerät")).SetItemIndex(0);
        return mrCancel;
    };
    EXPECT_EQ(c.ShowProperties(), mrCancel);
    EXPECT_EQ(in.protocolCode, 14);
    EXPECT_EQ(c.OutputCount, 2);

    // While running and in run-time mode the meter stays; every OK still makes its meter anew.
    for (auto [runtime, running] : {std::pair{true, false}, std::pair{false, true}}) {
        RuntimeMode = runtime;
        SimRunning = running;
        // Starts true, so the check below fails if the script does not run. Either flag alone is
        // enough to hide the row.
        bool deviceRow = true;
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            deviceRow = page.Find(QStringLiteral("Gerät")) != nullptr;
            return mrOk;
        };
        before = &in.meter();
        EXPECT_EQ(c.ShowProperties(), mrOk);
        EXPECT_FALSE(deviceRow);
        EXPECT_EQ(in.name, QStringLiteral("UT60E"));
        EXPECT_NE(&in.meter(), before);
    }
    // Both flags have to be down again, or the variants below would show no device row for the
    // script to read.
    RuntimeMode = false;
    SimRunning = false;

    // The variants caption their dialogs with their makers.
    for (const char* cls : {"THygrotecInterface", "TSartoriusInterface"}) {
        const auto variant = CreateHardwareComponent(QString::fromLatin1(cls));
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            caption = page.Caption;
            shown = page.Get<TComboProp>(QStringLiteral("Gerät")).Items;
            return mrCancel;
        };
        variant->ShowProperties();
        // The second letter of the class name tells the two apart: 'H' in THygrotecInterface, 'S'
        // in TSartoriusInterface.
        EXPECT_EQ(caption, cls[1] == 'H' ? QStringLiteral("Hygrosens") : QStringLiteral("Sartorius")) << cls;
        EXPECT_EQ(shown.size(), cls[1] == 'H' ? 9 : 1) << cls;
    }
    // The host is a local object, so the shared pointer must not outlive this test.
    SetSharedPropertyDialog(nullptr);
}

namespace {

// A meter on COM 5 mapped to a pseudo-terminal, its timers on a fake clock.
struct DMMRunTest : DMMInterfaceTest {
    ComMapFolder folder;
    PtyPair pty;
    FakeClock clock;
    // Declared after the clock it refers to, because members are built in this order and destroyed
    // in reverse.
    ManualMeterTimers timers{clock};
    void SetUp() override {
        DMMInterfaceTest::SetUp();
        folder.Map(5, pty.SlavePath());
    }
};

}  // namespace

TEST_F(DMMRunTest, OnlyTheMetersOwnPortOpensAndErrorReadsHighUntilTheFirstCharacter) {
    TDMMInterface in;
    in.SelectComPort(5);
    EXPECT_FALSE(in.meter().comm().IsOpen());  // chosen in the editor: nothing opens
    // The second pass proves that a stopped interface can start again: it sends its request anew,
    // and "Error" is back at 5.0 although the first run ended with valid data.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        in.SimStart();
        EXPECT_TRUE(in.meter().comm().IsOpen());
        ASSERT_TRUE(SerialPortTable[5]);
        // SelectComPort fills the shared table entry, but the meter talks through a port object of
        // its own. Opening both would put two readers on the same line.
        EXPECT_FALSE(SerialPortTable[5]->IsOpen());
        EXPECT_EQ(pty.Read(), QByteArray("DD"));
        EXPECT_EQ(in.getOutputValue(2), 5.0L);
        pty.Write(kMetexAnswer);
        // Bytes cross the pseudo-terminal in their own time, so the test waits for all 14 before
        // it calls the receive handler by hand. The fake clock then moves 200 ms on so that the
        // timers can finish the telegram.
        WaitForQueue(in.meter().comm(), 14);
        in.meter().onRxChar();
        timers.AdvanceMs(200);
        EXPECT_EQ(in.getOutputValue(2), 0.0L);
        EXPECT_DOUBLE_EQ(double(in.getOutputValue(0)), kMetexValue);
        in.SimStop();
        EXPECT_FALSE(in.meter().comm().IsOpen());
        // Stopped, the values stay.
        EXPECT_DOUBLE_EQ(double(in.getOutputValue(0)), kMetexValue);
        // Empties the line, so that the next pass reads just its own "DD".
        pty.Read();
    }
}

TEST_F(DMMRunTest, AConfigurationWhileRunningKeepsTheMeterReading) {
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    const auto object = CreateHardwareComponent(QStringLiteral("TDMMInterface"));
    auto& c = dynamic_cast<TBTHardware&>(*object);
    auto& in = dynamic_cast<TDMMInterface&>(*c.Interface());
    in.SelectComPort(5);
    c.SimStart();
    SimRunning = true;
    // Takes the first meter's request off the line; the "DD" read after the dialog can then only
    // come from the meter that OK has made.
    pty.Read();
    host.Script = [](PropertyPage&, ScriptedHost&) { return mrOk; };
    EXPECT_EQ(c.ShowProperties(), mrOk);
    EXPECT_TRUE(in.meter().comm().IsOpen());
    EXPECT_EQ(pty.Read(), QByteArray("DD"));
    pty.Write(kMetexAnswer);
    WaitForQueue(in.meter().comm(), 14);
    // The meter is fetched anew through the interface, since a reference taken before the dialog
    // would mean the replaced one.
    in.meter().onRxChar();
    timers.AdvanceMs(200);
    EXPECT_DOUBLE_EQ(double(in.getOutputValue(0)), kMetexValue);
    c.SimStop();
    SimRunning = false;
    SetSharedPropertyDialog(nullptr);
}

// The scripted meter on a pseudo-terminal, run on the real timers: its reading reaches the
// outputs and "Error" falls. How soon is the benchmark's matter (bench_meter).
TEST_F(DMMInterfaceTest, ScriptedMetexOnAPtyIsRead) {
    ComMapFolder folder;
    ScriptedMetex device(folder, 5);
    TDMMInterface in;
    // No selectMeter is needed here: a new interface already has code 0, which is also the code of
    // "M 3640 D".
    in.name = QStringLiteral("M 3640 D");
    in.SelectComPort(5);
    in.SimStart();
    // Without an open port no reading could arrive, and the loop below would run its full 30
    // seconds.
    ASSERT_TRUE(in.meter().comm().IsOpen());
    // Value and "Error" have to be right at the same time before the wait ends. After a timeout
    // the two expectations below report which of them was missing.
    const auto read = [&in] {
        return std::fabs(double(in.getOutputValue(0)) - kMetexValue) < 1e-12 && in.getOutputValue(2) == 0.0L;
    };
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000 && !read()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_DOUBLE_EQ(double(in.getOutputValue(0)), kMetexValue);
    EXPECT_EQ(in.getOutputValue(2), 0.0L);
    in.SimStop();
}

TEST_F(DMMInterfaceTest, AnOutsideDecoderReadsTheScriptedMetexAsWeDo) {
    // The outside program is optional: without it the path is empty and the test is skipped, not
    // failed.
    const QString outside = QStandardPaths::findExecutable(QStringLiteral("sigrok-cli"));
    if (outside.isEmpty()) GTEST_SKIP() << "sigrok-cli is not installed";
    ComMapFolder folder;
    ScriptedMetex device(folder, 5);
    const QString path = ComDevicePath(5);
    // Makes sure that COM 5 leads to the pseudo-terminal before another program is pointed at it.
    ASSERT_TRUE(path.startsWith(QStringLiteral("/dev/pts/"))) << path.toStdString();
    double theirs = 0;
    ASSERT_TRUE(OutsideDecoderReading(outside, QStringLiteral("metex-m3640d"), path, theirs));
    // Needs no port: the same answer text is fed straight into a meter of code 0. Both decoders
    // should parse it to the same number, and it appears on channel 1.
    TMetex ours(0);
    FeedTelegram(ours, kMetexAnswer);
    EXPECT_DOUBLE_EQ(theirs, ours.getChannelValue(1));
}
