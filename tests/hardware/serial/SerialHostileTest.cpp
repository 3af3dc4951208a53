// Damaged records and random bytes on the line for the COM elements, the modules and the
// weather receiver: a record loads or is refused with a read error; a line of noise never
// crashes a step, never keeps a step reading and never grows a buffer past its bound.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>
#include <random>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "hardware/serial/ComElements.h"
#include "hardware/serial/ElvModules.h"
#include "hardware/serial/SerialTestTools.h"
#include "hardware/serial/WeatherSensor.h"

namespace {

struct Maker {
    const char* name;
    std::function<std::unique_ptr<TSerialInterface>()> make;
};

template <class T>
Maker MakerOf(const char* name) {
    return {name, [] { return std::unique_ptr<TSerialInterface>(std::make_unique<T>()); }};
}

const std::vector<Maker>& Makers() {
    static const std::vector<Maker> makers = {
        MakerOf<TComByteSenden>("TComByteSenden"),
        MakerOf<TComBytefolgeSenden>("TComBytefolgeSenden"),
        MakerOf<TComZahlSenden>("TComZahlSenden"),
        MakerOf<TComStringSenden>("TComStringSenden"),
        MakerOf<TComByteEmpfangen>("TComByteEmpfangen"),
        MakerOf<TComZahlEmpfangen>("TComZahlEmpfangen"),
        MakerOf<TComStringEmpfangen>("TComStringEmpfangen"),
        MakerOf<TComControl>("TComControl"),
        MakerOf<TELVInterface>("TELVInterface"),
        MakerOf<TCSI7002>("TCSI7002"),
        MakerOf<TM232>("TM232"),
        MakerOf<TIO88>("TIO88"),
        MakerOf<TELV_SLA1>("TELV_SLA1"),
        MakerOf<TWettersensor>("TWettersensor"),
    };
    return makers;
}

// Every getter over every index a component could ask for, and a step without a port.
void Exercise(TSerialInterface& in) {
    const int outputs = in.componentOutputCount();
    EXPECT_GE(outputs, 0);
    for (int i = -1; i <= in.componentInputCount; ++i) {
        in.setValue(i, 5.0L);
        in.setText(i, QStringLiteral("x"));
        in.getInputPinId(i);
    }
    for (int k = -1; k <= outputs; ++k) {
        in.getOutputValue(k);
        in.getOutputText(k);
        in.getOutputPinId(k);
    }
    in.MachEsJetzt();
}

}  // namespace

TEST(SerialHostile, DamagedRecordsLoadOrAreRefused) {
    LanguageIndex = 0;
    BuildTranslationTable();
    for (const Maker& maker : Makers()) {
        SCOPED_TRACE(maker.name);
        std::unique_ptr<TSerialInterface> original = maker.make();
        original->SelectComPort(5);
        ValueWriter writer(StreamKind::Memory, kFormatVersion);
        original->writeToStream(writer);
        const QByteArray record = writer.Data();
        std::mt19937 random(60);
        int refused = 0;
        for (int round = 0; round < 1500; ++round) {
            QByteArray bad = record;
            if (round < 200) {
                bad.truncate(qsizetype(random() % size_t(record.size())));
            } else {
                for (int k = 0; k < 1 + round % 4; ++k)
                    bad[qsizetype(random() % size_t(bad.size()))] = char(random());
            }
            std::unique_ptr<TSerialInterface> in = maker.make();
            ValueReader reader(bad, StreamKind::Memory, kFormatVersion);
            try {
                in->readFromStream(reader);
            } catch (const StreamError&) {
                ++refused;
                continue;
            }
            Exercise(*in);
        }
        EXPECT_GE(refused, 200) << "every cut record is refused";
        ClearSerialPortTable();
    }
}

TEST(SerialHostile, NoiseOnTheLineNeverCrashesHangsOrGrowsABuffer) {
    LanguageIndex = 0;
    BuildTranslationTable();
    ComMapFolder folder;
    std::mt19937 random(61);
    for (const Maker& maker : Makers()) {
        SCOPED_TRACE(maker.name);
        ClearSerialPortTable();
        ClearWeatherTelegrams();
        PtyPair pty;
        folder.Map(5, pty.SlavePath());
        std::unique_ptr<TSerialInterface> in = maker.make();
        in->SelectComPort(5);
        in->SimStart();
        ASSERT_TRUE(SerialPortTable[5]->IsOpen());
        // The box that pauses 10 ms per step gets fewer steps.
        const bool pausing = dynamic_cast<TIO88*>(in.get()) != nullptr;
        const int chunks = pausing ? 6 : 24;
        for (int chunk = 0; chunk < chunks; ++chunk) {
            QByteArray noise(256, '\0');
            for (char& c : noise) c = char(random());
            // Now and then the bytes the decoders look for, so that their paths are taken.
            if (chunk % 3 == 0) {
                for (int i = 0; i < 64; ++i)
                    noise[int(random() % 256)] = "\x01\x02\x03\x04\x05\x06\x10\r"[random() % 8];
            }
            pty.Write(noise);
            const int steps = pausing ? 8 : 200;
            for (int step = 0; step < steps; ++step) {
                for (int i = 0; i < in->componentInputCount; ++i) in->setValue(i, random() % 2 ? 5.0L : 0.0L);
                QElapsedTimer timer;
                timer.start();
                in->MachEsJetzt();
                ASSERT_LT(timer.elapsed(), 5000) << "a step kept reading";
                if (step == 100) pty.Read(0);  // what the interface sent
            }
            pty.Read(0);
            // What a sender never reads goes, so that the terminal takes the next noise.
            SerialPortTable[5]->PurgeRx();
            if (auto* sync = dynamic_cast<TComSyncInPort*>(in->ports.front().get())) {
                EXPECT_LE(sync->Received().size(), kComReceiveKeep + 1);
            }
            if (auto* ack = dynamic_cast<TElvAckInterface*>(in.get())) {
                EXPECT_LE(ack->Inputs().reply.size(), kElvReplyKeep);
            }
            if (auto* m232 = dynamic_cast<TM232*>(in.get())) {
                EXPECT_LE(m232->Inputs().reply.size(), kElvReplyKeep);
                EXPECT_LE(m232->Analog().reply.size(), kElvReplyKeep);
            }
            Exercise(*in);
        }
        in->SimStop();
    }
    ClearSerialPortTable();
    ClearWeatherTelegrams();
}
