// The two USB boxes behind kernel drivers, against a fake device channel: the CompuLAB's group
// cycle and reply decoding, the SERAI's start sequence, download, replies and port C writes;
// and the program as it runs here, without any such driver: idle and silent.
#include <gtest/gtest.h>

#include <deque>

#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DeviceChannel.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/KernelDriverUsb.h"
#include "hardware/framework/BTHardware.h"

namespace {

struct ControlCall {
    QString device;
    uint32_t code;
    QByteArray in;
    QByteArray out;  // the output buffer as handed over
};

// Every box opens; each request is kept, and `reply` fills the output buffer.
struct FakeKernelDriver {
    QStringList opened;
    std::vector<ControlCall> calls;
    std::function<QByteArray(uint32_t code, const QByteArray& in)> reply;

    class Channel : public DeviceChannel {
    public:
        Channel(FakeKernelDriver& driver, QString device) : driver_(driver), device_(std::move(device)) {}
        void control(uint32_t code, const QByteArray& in, QByteArray& out) override {
            driver_.calls.push_back({device_, code, in, out});
            if (!driver_.reply) return;
            const QByteArray r = driver_.reply(code, in);
            out.replace(0, std::min(r.size(), out.size()), r.left(out.size()));
        }

    private:
        FakeKernelDriver& driver_;
        QString device_;
    };

    FakeKernelDriver() {
        setDeviceChannelOpener([this](const QString& device) {
            opened << device;
            return std::make_unique<Channel>(*this, device);
        });
    }
    ~FakeKernelDriver() { setDeviceChannelOpener({}); }

    std::vector<ControlCall> Take() {
        std::vector<ControlCall> taken;
        taken.swap(calls);
        return taken;
    }
};

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b.append(char(v));
    return b;
}

// The EZ-USB vendor request writing `value` to `address`.
QByteArray WriteRequest(uint16_t address, uint8_t value) {
    return Bytes({0xA0, 0, address & 0xFF, address >> 8, 0, 0, 1, 0, 0, value});
}
QByteArray ReadRequest(uint16_t address, uint16_t length) {
    return Bytes({0xA0, 0, address & 0xFF, address >> 8, 0, 0, length, 0, 1, 0});
}

}  // namespace

TEST(CompulabUsb, BothGroupsAnalogueAreConvertedInTurnOneGroupPerStep) {
    HardwareLanguage language(0);
    SteppingClock clock;
    FakeKernelDriver driver;
    TCompulab_USB in;
    in.address = 5;
    in.analogLow = in.analogHigh = true;
    in.SimStart();
    EXPECT_EQ(driver.opened, QStringList{"\\\\.\\CompuLABusb_4"});
    std::vector<int> groups;
    const auto collect = [&] {
        for (const ControlCall& c : driver.Take())
            if (c.code == kerneldriver::kCompulabSelectGroup) {
                EXPECT_EQ(c.in.left(2), Bytes({0x17, 0x34}));
                groups.push_back(uint8_t(c.in[2]));
            }
    };
    collect();
    for (int step = 0; step < 4; ++step) {
        in.MachEsJetzt();
        collect();
    }
    EXPECT_EQ(groups, (std::vector<int>{0x80, 0x00, 0x40, 0x80, 0x00}));

    // Both digital: after the start's request no group is asked for again, A..C every step.
    in.SimStop();
    in.analogLow = in.analogHigh = false;
    in.SimStart();
    driver.reply = [](uint32_t code, const QByteArray&) {
        return code == kerneldriver::kCompulabExchange ? Bytes({0, 0xA5, 0xFF, 0x80, 0x03, 0, 0, 0}) : QByteArray();
    };
    groups.clear();
    for (int step = 0; step < 3; ++step) {
        in.ports[2]->pins[0]->value = 0.0L;
        in.MachEsJetzt();
        EXPECT_EQ(in.ports[2]->pins[0]->value, 5.0L) << step;  // (4 * 0xFF + 3) / 1023 * 5
    }
    collect();
    EXPECT_EQ(groups, std::vector<int>{0x80});
    in.SimStop();
}

TEST(CompulabUsb, TheExchangeSendsTheOutputsAndDecodesInputsAndConversions) {
    HardwareLanguage language(0);
    SteppingClock clock;
    FakeKernelDriver driver;
    TCompulab_USB in;
    in.address = 1;
    in.analogHigh = true;
    in.SimStart();
    driver.Take();
    SetPinWord(*in.ports[0], 0x81);
    driver.reply = [](uint32_t code, const QByteArray&) {
        return code == kerneldriver::kCompulabExchange ? Bytes({0, 0xA5, 0xFF, 0x80, 0x13, 0x40, 0x20, 0xF2})
                                                       : QByteArray();
    };
    // A step run during the 5 ms wait does not start a second exchange.
    int nested = 0;
    in.ports[0]->OnWait = [&] {
        ++nested;
        in.MachEsJetzt();
    };
    in.MachEsJetzt();
    EXPECT_GT(nested, 0);
    std::vector<ControlCall> calls = driver.Take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, kerneldriver::kCompulabExchange);
    EXPECT_EQ(calls[0].in.left(2), Bytes({0x06, 0x81}));
    EXPECT_EQ(calls[1].in[2], char(0x40));  // DI4..DI7 next
    const TIOPort& di = *in.ports[1];
    // DI0..DI3 digital from r1 (0xA5); DI4..DI7 analogue, not touched by the bits.
    EXPECT_EQ(di.pins[0]->value, 5.0L);
    EXPECT_EQ(di.pins[1]->value, 0.0L);
    EXPECT_EQ(di.pins[2]->value, 5.0L);
    EXPECT_EQ(di.pins[5]->value, 0.0L);
    const TIOPort& analog = *in.ports[2];
    EXPECT_EQ(analog.pins[0]->value, Extended(4 * 0xFF + 0x03) / 1023.0L * 5.0L);  // r2, r4 AND 0x0F
    EXPECT_EQ(analog.pins[1]->value, Extended(4 * 0x80 + 0x13 / 15) / 1023.0L * 5.0L);  // r3, r4 div 15
    EXPECT_EQ(analog.pins[2]->value, Extended(4 * 0x40 + 0x02) / 1023.0L * 5.0L);  // r5, r7 AND 0x0F

    // Group 0x40: the four conversions are DI4..DI7, the fourth from r6 and r7 div 15.
    in.MachEsJetzt();
    EXPECT_EQ(di.pins[4]->value, analog.pins[0]->value);
    EXPECT_EQ(di.pins[7]->value, Extended(4 * 0x20 + 0xF2 / 15) / 1023.0L * 5.0L);
    EXPECT_EQ(di.pins[2]->value, 5.0L);

    // A stop that comes while the box is waited for closes the device: no exchange follows.
    driver.Take();
    in.ports[0]->OnWait = [&] { in.SimStop(); };
    in.MachEsJetzt();
    EXPECT_TRUE(driver.Take().empty());
}

TEST(Serai812Usb, AStartHoldsTheCoreDownloadsTheProgramOnceAndReleasesIt) {
    HardwareLanguage language(0);
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeKernelDriver driver;
    TSerai812_USB in;
    in.address = 5;
    in.SimStart();
    EXPECT_EQ(driver.opened, QStringList{"\\\\.\\ezusb-4"});
    std::vector<ControlCall> calls = driver.Take();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].code, kerneldriver::kEzUsbVendorRequest);
    EXPECT_EQ(calls[0].in, WriteRequest(0x7F92, 1));
    EXPECT_EQ(calls[1].code, kerneldriver::kEzUsbAnchorDownload);
    EXPECT_EQ(calls[1].in, Bytes({0, 0}));
    EXPECT_EQ(calls[1].out, EzUsbFirmwareImage(in.firmwareRecords()));
    EXPECT_EQ(calls[1].out.size(), 0xF0 + 10);
    EXPECT_EQ(calls[2].in, WriteRequest(0x7F92, 0));

    // The replies: channel 0 from 0xFF, 0x0F; ports A, B, C.
    driver.reply = [](uint32_t, const QByteArray& request) {
        return request == ReadRequest(0x0200, 16) ? Bytes({0xFF, 0x0F, 0x00, 0x01}) : Bytes({0x30, 0xA0, 0x5A});
    };
    clock.AdvanceMs(1);
    in.MachEsJetzt();
    calls = driver.Take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].in, ReadRequest(0x0200, 16));
    EXPECT_EQ(calls[0].out.size(), 41);
    EXPECT_EQ(calls[1].in, ReadRequest(0x7F99, 3));
    EXPECT_NEAR(double(in.ports[0]->pins[0]->value), 4.095, 1e-12);  // raw 4095
    EXPECT_NEAR(double(in.ports[0]->pins[1]->value), 0.001, 1e-12);
    const auto word = [](const TIOPort& p) { return p.pinsToWord16(); };
    EXPECT_EQ(word(*in.ports[1]), 0x3);   // PA4, PA5 from 0x30
    EXPECT_EQ(word(*in.ports[2]), 0x5);   // PB5, PB7 from 0xA0
    EXPECT_EQ(word(*in.ports[3]), 0x5A);  // port C as inputs
    // No second exchange within one tick.
    in.MachEsJetzt();
    EXPECT_TRUE(driver.Take().empty());

    in.SimStop();
    calls = driver.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].in, WriteRequest(0x7F92, 1));
    SetCurrentClock(nullptr);
}

TEST(Serai812Usb, PortCAsOutputsIsWrittenOnlyWhenItChanged) {
    HardwareLanguage language(0);
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeKernelDriver driver;
    TSerai812_USB in;
    in.address = 1;
    in.SelectPortCFirmware(true);
    EXPECT_EQ(in.componentInputCount, 8);
    EXPECT_NE(in.firmwareRecords(), Serai812UsbFirmware(false));
    for (int run = 0; run < 2; ++run) {
        in.SimStart();
        SetPinWord(*in.ports[3], 0x3C);
        driver.Take();
        QList<QByteArray> writes;
        for (int step = 0; step < 3; ++step) {
            clock.AdvanceMs(1);
            in.MachEsJetzt();
            for (const ControlCall& c : driver.Take())
                if (c.in[8] == 0) writes << c.in;
        }
        // Every run writes once what stands.
        EXPECT_EQ(writes, QList<QByteArray>{WriteRequest(0x0210, 0x3C)}) << run;
        in.SimStop();
    }
    SetCurrentClock(nullptr);
}

TEST(Serai812Usb, TheProgramRecordsAndTheImageTheyMake) {
    for (bool output : {false, true}) {
        const QStringList records = Serai812UsbFirmware(output);
        ASSERT_EQ(records.size(), 12);
        for (int i = 0; i < 12; ++i) {
            const QByteArray bytes = QByteArray::fromHex(records[i].mid(1).toLatin1());
            uint8_t sum = 0;
            for (char b : bytes) sum = uint8_t(sum + uint8_t(b));
            EXPECT_EQ(sum, 0) << records[i].toStdString();
            const int count = uint8_t(bytes[0]), address = uint8_t(bytes[1]) * 256 + uint8_t(bytes[2]);
            EXPECT_EQ(count, i < 10 ? 24 : i == 10 ? 10 : 0);
            EXPECT_EQ(address, i < 10 ? i * 0x18 : i == 10 ? 0xF0 : 0);
        }
        EXPECT_EQ(records[11], QStringLiteral(":00000001FF"));
        // Only records 0 and 10 depend on the direction.
        const QStringList other = Serai812UsbFirmware(!output);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(records[i] == other[i], i != 0 && i != 10) << i;
    }
    // The image: data at their addresses up to the highest; type and checksum not read; the
    // records after the first of count 0 are not read.
    EXPECT_EQ(EzUsbFirmwareImage({":0300040011223300", ":02000200AABBXX", ":00000001FF", ":01001000CC00"}),
              Bytes({0, 0, 0xAA, 0xBB, 0x11, 0x22, 0x33}));
    EXPECT_EQ(EzUsbFirmwareImage({":00000001FF", ":0100000077"}), Bytes({0}));
    EXPECT_EQ(EzUsbFirmwareImage({":02FFFF00AB", ":00000001FF"}).size(), 0x10001);
}

TEST(KernelDriverUsb, WithoutTheKernelDriversBothStayIdleAndSilentAndSayWhy) {
    HardwareLanguage language(0);
    DriverWarnings warnings;
    ScriptedDialog dialog;
    for (const char* cls : {"TCompulab_USB", "TSerai812_USB"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TBauteil> component = CreateHardwareComponent(QString::fromLatin1(cls));
        auto& hardware = dynamic_cast<TBTHardware&>(*component);
        TIOInterface& in = *hardware.Interface();
        EXPECT_TRUE(in.driverMissing());
        EXPECT_TRUE(hardware.GetHint().endsWith(QLatin1Char('\r') + in.driverMissingText()));
        // The dialog opens, saying so first.
        const QString why = in.driverMissingText();
        QString first;
        ASSERT_EQ(Configure(in, dialog, [&](PropertyPage& page) {
            first = page.Rows().front()->NameLabel;
            page.Get<TComboProp>(QStringLiteral("Gerät")).SetItemIndex(3);
        }, mrOk), mrOk);
        EXPECT_EQ(first, why);
        EXPECT_EQ(in.address, 3);
        SetEveryPin(in, 1.0L);
        in.SimStart();
        for (int i = 0; i < 3; ++i) in.MachEsJetzt();
        in.SimStop();
        for (const auto& port : in.ports)
            for (const auto& pin : port->pins) EXPECT_EQ(pin->value, 1.0L);
    }
    EXPECT_TRUE(warnings.Take().isEmpty());
}

TEST(KernelDriverUsb, DeviceZeroOpensNothingAndTheRecordsKeepTheModes) {
    HardwareLanguage language(0);
    FakeKernelDriver driver;
    TCompulab_USB compulab;
    TSerai812_USB serai;
    for (TIOInterface* in : std::initializer_list<TIOInterface*>{&compulab, &serai}) {
        in->SimStart();
        in->MachEsJetzt();
        EXPECT_FALSE(in->ports[0]->running);
        in->SimStop();
    }
    EXPECT_TRUE(driver.opened.isEmpty());
    EXPECT_TRUE(driver.calls.empty());

    compulab.analogHigh = true;
    TCompulab_USB compulabBack;
    Read(compulabBack, Record(compulab));
    EXPECT_FALSE(compulabBack.analogLow);
    EXPECT_TRUE(compulabBack.analogHigh);

    serai.SelectPortCFirmware(true);
    TSerai812_USB seraiBack;
    Read(seraiBack, Record(serai));
    EXPECT_TRUE(seraiBack.portCOutput());
    EXPECT_EQ(seraiBack.componentInputCount, 8);
    EXPECT_EQ(seraiBack.firmwareRecords(), Serai812UsbFirmware(true));
    EXPECT_EQ(Record(seraiBack), Record(serai));
}
