// The character LCD: the bus operations it queues and executes one per step with their hold
// times, on its output pins and on a logged parallel port; what it sends for each display type;
// its backlight, stop and record.
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/Lcd.h"
#include "hardware/drivers/LcdTestTools.h"
#include "hardware/drivers/PortTestTools.h"
#include "platform/Clock.h"

namespace {

// A bus operation as text: "RW0", "RS1", "E1", "D3C", and its hold time.
struct Op {
    QString op;
    int holdMs;
    bool operator==(const Op&) const = default;
};

[[maybe_unused]] void PrintTo(const Op& op, std::ostream* os) {
    *os << op.op.toStdString() << "/" << op.holdMs << "ms";
}

using Ops = std::vector<Op>;

Ops operator+(Ops a, const Ops& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QString DataOp(int value) {
    return QStringLiteral("D%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// A byte and the enable pulse after it.
Ops Byte(int value, int holdMs) {
    return {{DataOp(value), holdMs}, {QStringLiteral("E1"), 1}, {QStringLiteral("E0"), 1}};
}

// The initialisation: R/W and RS low, five times 0x3C (the first held 10 ms), display off,
// clear, entry mode, display on.
Ops InitOps() {
    Ops ops = {{QStringLiteral("RW0"), 0}, {QStringLiteral("RS0"), 0}};
    ops = ops + Byte(0x3C, 10);
    for (int k = 0; k < 4; ++k) ops = ops + Byte(0x3C, 1);
    for (int command : {0x08, 0x01, 0x06, 0x0C}) ops = ops + Byte(command, 1);
    return ops;
}

// A text sent to display address `address`: the address command, then every character.
Ops TextOps(int address, const QByteArray& text) {
    Ops ops = Ops{{QStringLiteral("RS0"), 0}} + Byte(0x80 + address, 1) + Ops{{QStringLiteral("RS1"), 1}};
    for (char c : text) ops = ops + Byte(uint8_t(c), 0);
    return ops;
}

Op AsOp(const TOutputCommand& c) {
    static const char* const kLines[] = {"E", "RS", "RW"};
    if (c.kind == TOutputCommand::Data) return {DataOp(c.value), c.holdMs};
    return {QString::fromLatin1(kLines[c.kind]) + (c.value ? u'1' : u'0'), c.holdMs};
}

// An LCD interface on a logged port space and a fake clock; a wait moves the clock by a
// millisecond per round.
class LcdRig {
public:
    explicit LcdRig(uint16_t address = 0x378) {
        SetCurrentClock(&clock);
        for (const auto& port : lcd.ports) port->OnWait = [this] { clock.AdvanceMs(1); };
        SetAddress(lcd, address);
    }
    ~LcdRig() {
        SimRunning = false;
        SetCurrentClock(nullptr);
    }

    TLCDControlPort& control() { return lcd.control(); }
    TPin& pin(const QString& id) {
        for (const auto& port : lcd.ports)
            for (const auto& p : port->pins)
                if (p->id == id) return *p;
        throw std::runtime_error("no pin " + id.toStdString());
    }
    void start() {
        lcd.SimStart();
        SimRunning = true;
    }
    // The queued operations, oldest first.
    Ops queued() {
        Ops ops;
        for (const auto& c : control().Queue()) ops.push_back(AsOp(*c));
        return ops;
    }
    // Interface steps until the queue is empty; the operations executed, one per step, each
    // with the time the step waited. A step that executed none fails the test.
    Ops drain(int limit = 5000) {
        Ops done;
        while (!control().QueueEmpty() && limit-- > 0) {
            const Op head = AsOp(*control().Queue().front());
            const size_t before = control().Queue().size();
            const int64_t start = clock.PerfCounter();
            lcd.MachEsJetzt();
            const int waited = int((clock.PerfCounter() - start) / 10'000);
            done.push_back({head.op, waited});
            // One operation per step, unless the step's render queued new lines.
            if (!control().QueueEmpty() && control().Queue().size() != before - 1) break;
        }
        return done;
    }
    // The simulation's stop; its holds pass on a clock that moves a millisecond per reading.
    void stop() {
        SimRunning = false;
        {
            const SteppingClock stepping;
            lcd.SimStop();
        }
        SetCurrentClock(&clock);
    }
    // Forgets whatever is queued.
    void dropQueue() {
        while (control().NextBusOp()) {
        }
    }
    // The command bytes (data written while RS is low) of the operations.
    static std::vector<int> Commands(const Ops& ops) {
        std::vector<int> commands;
        bool rs = false;
        for (const Op& op : ops) {
            if (op.op.startsWith(QLatin1String("RS"))) rs = op.op.endsWith(u'1');
            if (op.op.startsWith(u'D') && !rs) commands.push_back(op.op.mid(1).toInt(nullptr, 16));
        }
        return commands;
    }

    FakeClock clock;
    LoggedPorts ports;
    TLCD lcd;
};

QByteArray Blanks(int n) {
    return QByteArray(n, ' ');
}

}  // namespace

TEST(Lcd, NewInterfaceHasItsPinsScreensAndDefaults) {
    TLCD lcd;
    EXPECT_EQ(lcd.componentInputCount, 17);
    EXPECT_EQ(lcd.componentOutputCount(), 11);
    QStringList inputs, outputs;
    for (int i = 0; i < 17; ++i) inputs << lcd.getInputPinId(i);
    for (int k = 0; k < 11; ++k) outputs << lcd.getOutputPinId(k);
    EXPECT_EQ(inputs, QStringList({"SC0", "SC1", "SC2", "SC3", "SC4", "SC5", "SC6", "SC7", "$IN0", "$IN1",
                                   "$IN2", "$IN3", "$IN4", "$IN5", "$IN6", "$IN7", "BL"}));
    EXPECT_EQ(outputs, QStringList({"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "RS", "R/W", "E"}));
    EXPECT_EQ(lcd.control().displayType, 11);
    EXPECT_EQ(lcd.helpContext, 18835);
    EXPECT_EQ(lcd.address, 0);
    ASSERT_EQ(lcd.screens.size(), 256u);
    for (int n : {0, 7, 255}) {
        ASSERT_EQ(lcd.screens[size_t(n)].inserts.size(), 1u);
        const TInsert& ins = lcd.screens[size_t(n)].inserts.front();
        EXPECT_EQ(ins.kind, kInsertText);
        EXPECT_EQ(ins.text, QStringLiteral("[#%1]").arg(n));
        EXPECT_EQ(ins.line, 1);
        EXPECT_EQ(ins.column, 1);
    }
}

TEST(Lcd, StartSendsTheInitialisationThenScreenZeroOneOperationPerStep) {
    LcdRig rig;
    rig.start();
    const Ops init = InitOps();
    ASSERT_EQ(init.size(), 29u);
    EXPECT_EQ(rig.queued(), init);
    // The first five steps on the port: the backlight (off: bit 3 set) and one operation each,
    // the control register read back as last written (FFh at first).
    const QStringList firstSteps[] = {
        {"inb(37A)=FF", "outb(37A,FF)", "inb(37A)=FF", "outb(37A,FF)"},  // R/W low sets bit 1
        {"inb(37A)=FF", "outb(37A,FF)", "inb(37A)=FF", "outb(37A,FB)"},  // RS low clears bit 2
        {"inb(37A)=FB", "outb(37A,FB)", "outb(378,3C)"},                 // data
        {"inb(37A)=FB", "outb(37A,FB)", "inb(37A)=FB", "outb(37A,FA)"},  // E high clears bit 0
        {"inb(37A)=FA", "outb(37A,FA)", "inb(37A)=FA", "outb(37A,FB)"},  // E low sets it again
    };
    rig.ports.Take();
    Ops done;
    for (const QStringList& expected : firstSteps) {
        done = done + rig.drain(1);
        EXPECT_EQ(rig.ports.Take(), expected);
    }
    // Each operation in a step of its own, the step waiting its hold time.
    done = done + rig.drain();
    EXPECT_EQ(done, init);
    // The rest of the initialisation's bytes on the data register.
    QStringList data;
    for (int byte : {0x3C, 0x3C, 0x3C, 0x3C, 0x08, 0x01, 0x06, 0x0C})
        data << QStringLiteral("outb(378,%1)").arg(QString::number(byte, 16).toUpper());
    EXPECT_EQ(rig.ports.Take().filter(QStringLiteral("outb(378,")), data);
    // The last step of the initialisation found the queue empty and rendered screen 0 on the
    // "4x16" display: "[#0]" padded on line 1, blank lines at 0x40, 0x10, 0x50.
    EXPECT_EQ(rig.queued(), TextOps(0x00, "[#0]" + Blanks(12)) + TextOps(0x40, Blanks(16)) +
                                TextOps(0x10, Blanks(16)) + TextOps(0x50, Blanks(16)));
    rig.drain();
    // Unchanged screen and inputs: nothing more is queued.
    for (int k = 0; k < 5; ++k) {
        rig.lcd.MachEsJetzt();
        EXPECT_TRUE(rig.control().QueueEmpty());
    }
    // Another value on a screen that shows only text sends nothing either; a line whose text
    // changed is sent alone.
    rig.pin(QStringLiteral("$IN0")).value = 3.0L;
    rig.lcd.MachEsJetzt();
    EXPECT_TRUE(rig.control().QueueEmpty());
    rig.lcd.screens[0].inserts.front().line = 2;
    rig.pin(QStringLiteral("$IN0")).value = 4.0L;
    rig.lcd.MachEsJetzt();
    EXPECT_EQ(rig.queued(), TextOps(0x00, Blanks(16)) + TextOps(0x40, "[#0]" + Blanks(12)));
    rig.stop();
}

TEST(Lcd, EachOperationDrivesItsPinAndThePortRegistersFrom256On) {
    struct Case {
        const char* what;
        uint16_t address;
        uint8_t kind, value;
        bool backlight;
        uint8_t control;  // what the control register reads
        QStringList ops;
        const char* pin;
        bool high;
    };
    using C = TOutputCommand;
    const Case cases[] = {
        {"E high clears bit 0",
         0x378,
         C::E,
         1,
         false,
         0xFF,
         {"inb(37A)=FF", "outb(37A,FF)", "inb(37A)=FF", "outb(37A,FE)"},
         "E",
         true},
        {"E low sets bit 0",
         0x378,
         C::E,
         0,
         true,
         0x00,
         {"inb(37A)=0", "outb(37A,0)", "inb(37A)=0", "outb(37A,1)"},
         "E",
         false},
        {"RS high sets bit 2",
         0x378,
         C::RS,
         7,
         false,
         0x00,
         {"inb(37A)=0", "outb(37A,8)", "inb(37A)=0", "outb(37A,4)"},
         "RS",
         true},
        {"RS low clears bit 2",
         0x278,
         C::RS,
         0,
         true,
         0xFF,
         {"inb(27A)=FF", "outb(27A,F7)", "inb(27A)=FF", "outb(27A,FB)"},
         "RS",
         false},
        {"R/W high clears bit 1",
         0x378,
         C::RW,
         1,
         false,
         0xFF,
         {"inb(37A)=FF", "outb(37A,FF)", "inb(37A)=FF", "outb(37A,FD)"},
         "R/W",
         true},
        {"R/W low sets bit 1",
         0x100,
         C::RW,
         0,
         false,
         0x00,
         {"inb(102)=0", "outb(102,8)", "inb(102)=0", "outb(102,2)"},
         "R/W",
         false},
        {"data into the data register",
         0x378,
         C::Data,
         0xA5,
         true,
         0x00,
         {"inb(37A)=0", "outb(37A,0)", "outb(378,A5)"},
         "D0",
         true},
        {"below 256 only the pins", 0x0FF, C::Data, 0xA5, true, 0x00, {}, "D7", true},
        {"address 0: only the pins", 0, C::RS, 1, true, 0x00, {}, "RS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LcdRig rig(c.address);
        rig.ports.answers[uint16_t(c.address + 2)] = c.control;
        rig.start();
        rig.dropQueue();
        rig.ports.Take();
        rig.control().backlight = c.backlight;
        rig.control().QueueBusOp(c.kind, c.value, 0);
        rig.control().MachEsJetzt();
        EXPECT_EQ(rig.ports.Take(), c.ops);
        EXPECT_EQ(rig.pin(QString::fromLatin1(c.pin)).value, c.high ? 5.0L : 0.0L);
        if (c.kind != C::Data) continue;
        for (int bit = 0; bit < 8; ++bit)
            EXPECT_EQ(rig.pin(QStringLiteral("D%1").arg(bit)).value, (c.value >> bit) & 1 ? 5.0L : 0.0L);
    }
    // At address 0 the port layer refuses the grant of the machine's own ports 0 to 3.
    LcdRig rig(0);
    rig.start();
    ASSERT_EQ(NT40().Refusals().size(), 1u);
    EXPECT_EQ(NT40().Refusals().front().range, (PortRange{0, 2}));
    EXPECT_EQ(NT40().Refusals().front().result.refusal, PortRefusal::SystemPorts);
    rig.stop();
}

TEST(Lcd, BacklightAbove2_5SwitchesOnInEveryStep) {
    struct Case {
        Extended bl;
        QString written;
    };
    const Case cases[] = {
        {0.0L, "outb(37A,FF)"}, {2.5L, "outb(37A,FF)"}, {2.51L, "outb(37A,F7)"}, {5.0L, "outb(37A,F7)"}};
    LcdRig rig;
    rig.ports.answers[0x37A] = 0xFF;
    rig.start();
    rig.drain();
    rig.drain();
    ASSERT_TRUE(rig.control().QueueEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(double(c.bl));
        rig.pin(QStringLiteral("BL")).value = c.bl;
        rig.ports.Take();
        // Nothing queued: the step writes the backlight alone.
        rig.lcd.MachEsJetzt();
        EXPECT_EQ(rig.ports.Take(), QStringList({"inb(37A)=FF", c.written}));
    }
    rig.stop();
}

TEST(Lcd, LineAddressesOfTheDisplayTypes) {
    struct Case {
        int type;
        int line;  // the insert's line
        std::vector<int> commands;
    };
    const Case cases[] = {
        {12, 3, {0x80, 0xC0, 0x94, 0xD4}},  // "4x20"
        {11, 4, {0x80, 0xC0, 0x90, 0xD0}},  // "4x16"
        {2, 1, {0x80, 0xC0}},               // "8+8": one line in two halves
        {8, 2, {0x80, 0xC0}},               // "2x20"
        {4, 1, {0x80}},                     // "1x40"
        {13, 1, {0x80}},                    // unknown type: one character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        LcdRig rig(0);
        rig.control().displayType = c.type;
        rig.lcd.screens[0].inserts.front().line = c.line;
        rig.start();
        rig.drain();
        const Ops lines = rig.drain();
        EXPECT_EQ(LcdRig::Commands(lines), c.commands);
        rig.stop();
    }
    // "8+8": the first eight characters at 0x80, the next eight at 0xC0.
    LcdRig rig(0);
    rig.control().displayType = 2;
    rig.lcd.screens[0].inserts.front().text = QStringLiteral("ABCDEFGHIJKLMNOPQ");
    rig.start();
    rig.drain();
    EXPECT_EQ(rig.queued(), TextOps(0x00, "ABCDEFGH") + TextOps(0x40, "IJKLMNOP"));
    rig.stop();
}

TEST(Lcd, TextGoesOutAsWindows1252Bytes) {
    LcdRig rig(0);
    rig.control().displayType = 0;  // "1x8"
    rig.lcd.screens[0].inserts.front().text = QStringLiteral("Ä€ü°\u4e2d");
    rig.start();
    rig.drain();
    EXPECT_EQ(rig.queued(), TextOps(0x00, QByteArray("\xC4\x80\xFC\xB0?   ")));
    rig.stop();
}

TEST(Lcd, SelectInputsTakeEffectOnceTheQueueIsEmpty) {
    LcdRig rig(0);
    rig.control().displayType = 0;
    rig.start();
    rig.drain();
    // Screen 0 is queued; the screen chosen meanwhile (5 = SC0 and SC2) waits for it.
    rig.pin(QStringLiteral("SC0")).value = 5.0L;
    rig.pin(QStringLiteral("SC2")).value = 5.0L;
    EXPECT_EQ(rig.queued(), TextOps(0x00, "[#0]    "));
    rig.drain();
    EXPECT_EQ(rig.queued(), TextOps(0x00, "[#5]    "));
    rig.stop();
}

TEST(Lcd, NoStepWhileAPortWaits) {
    LcdRig rig(0);
    rig.start();
    const size_t queued = rig.control().Queue().size();
    rig.lcd.valuePort().busy = true;
    rig.lcd.MachEsJetzt();
    EXPECT_EQ(rig.control().Queue().size(), queued);
    rig.lcd.valuePort().busy = false;
    rig.lcd.MachEsJetzt();
    EXPECT_EQ(rig.control().Queue().size(), queued - 1);
    rig.stop();
}

TEST(Lcd, StopFinishesTheQueueAndClearsTheDisplayWhenAsked) {
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        LcdRig rig;
        rig.ports.answers[0x37A] = 0x00;
        rig.lcd.clearOnStop = clear;
        rig.start();
        rig.drain();
        rig.pin(QStringLiteral("BL")).value = 5.0L;
        rig.drain();
        rig.lcd.MachEsJetzt();
        ASSERT_TRUE(rig.control().QueueEmpty());
        rig.ports.Take();
        rig.lcd.screens[0].inserts.front().text = QStringLiteral("X");
        rig.pin(QStringLiteral("$IN0")).value = 1.0L;
        rig.lcd.MachEsJetzt();  // queues line 1
        const size_t pending = rig.control().Queue().size();
        rig.stop();
        EXPECT_TRUE(rig.control().QueueEmpty());
        EXPECT_FALSE(rig.lcd.running);
        // Every pending operation went out before the port was released, the initialisation
        // after them when the display is cleared, the backlight switched off (bit 3 set).
        const QStringList log = rig.ports.Take();
        // The address command and sixteen characters; the nine bytes of the initialisation.
        EXPECT_EQ(log.filter(QStringLiteral("outb(378,")).size(), clear ? 17 + 9 : 17) << pending;
        ASSERT_GE(log.size(), 4);
        EXPECT_EQ(log.mid(log.size() - 4), QStringList({"inb(37A)=0", clear ? "outb(37A,8)" : "outb(37A,0)",
                                                        "inb(37A)=0", "outb(37A,1)"}));
        // Outside a run the inserts show their samples again.
        EXPECT_EQ(rig.lcd.screens[0].inserts.front().link, nullptr);
    }
}

TEST(Lcd, RecordFollowsTheInterfaceRecord) {
    TLCD lcd;
    lcd.control().displayType = 12;
    lcd.clearOnStop = true;
    lcd.reserved = 7;
    ValueWriter base(StreamKind::Memory);
    lcd.TIOInterface::writeToStream(base);
    ValueWriter w(StreamKind::Memory);
    lcd.writeToStream(w);
    const QByteArray record = w.Data();
    ASSERT_TRUE(record.startsWith(base.Data()));
    // Integer type 12; screen 0: one insert, TEXT "[#0]" at line 1, column 1, with the defaults.
    const QByteArray screen0 = QByteArray::fromHex("02 0c  02 01") + DefaultInsertRecord("[#0]");
    EXPECT_EQ(record.mid(base.Data().size(), screen0.size()).toHex(), screen0.toHex());
    // ... screen 255, then Boolean clear on stop and Integer reserved.
    const QByteArray tail =
        QByteArray::fromHex("02 01") + DefaultInsertRecord("[#255]") + QByteArray::fromHex("09  02 07");
    EXPECT_TRUE(record.endsWith(tail)) << record.right(tail.size()).toHex().toStdString();

    TLCD back;
    ValueReader r(record, StreamKind::Memory, kFormatVersion);
    back.readFromStream(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.control().displayType, 12);
    EXPECT_TRUE(back.clearOnStop);
    EXPECT_EQ(back.reserved, 7);
    EXPECT_EQ(back.componentInputCount, 17);
    EXPECT_EQ(back.screens[255].inserts.front().text, QStringLiteral("[#255]"));
}

TEST(Lcd, ComponentReloadsWithItsPinsAndSavesTheSameBytes) {
    std::unique_ptr<TBTHardware> made = NewHardware("TLCD");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->InputCount, 17);
    EXPECT_EQ(made->OutputCount, 11);
    auto& lcd = dynamic_cast<TLCD&>(*made->Interface());
    TInsert value;
    value.kind = kInsertInt;
    value.input = 3;
    value.line = 2;
    value.column = 5;
    lcd.screens[7].inserts.push_back(value);
    lcd.control().displayType = 5;
    SetAddress(lcd, 0x378);
    const QByteArray record = ComponentRecord(*made);
    std::unique_ptr<TBTHardware> back = ReadHardwareRecord(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->InputCount, 17);
    EXPECT_EQ(back->OutputCount, 11);
    EXPECT_EQ(PinNamesOf(back->Inputs).mid(0, 2), QStringList({"SC0", "SC1"}));
    EXPECT_EQ(ComponentRecord(*back), record);
}

TEST(Lcd, DamagedRecordsAreRefused) {
    TLCD lcd;
    ValueWriter w(StreamKind::Memory);
    lcd.writeToStream(w);
    const QByteArray good = w.Data();
    // Screen 0's insert count (the Integer 1 after the type) made huge, and the record cut.
    const QByteArray count = QByteArray::fromHex("020b0201");
    const qsizetype at = good.indexOf(count);
    ASSERT_GT(at, 0);
    QByteArray huge = good;
    huge.replace(at + 2, 2, QByteArray::fromHex("04ffffff7f"));
    for (const QByteArray& bad : {huge, good.left(good.size() - 3)}) {
        TLCD target;
        ValueReader r(bad, StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(target.readFromStream(r), StreamError);
    }
}
