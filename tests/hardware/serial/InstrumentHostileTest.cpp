// Damaged records and random bytes on the line for the instruments and small interfaces: a
// record loads or is refused with a read error; noise never crashes a step, never keeps a step
// reading and never grows a receive text past its bound. The waits of the instruments pass on a
// clock that moves with every reading.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>
#include <random>

#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/serial/ClockedAdModules.h"
#include "hardware/serial/HygrosensSensors.h"
#include "hardware/serial/LabInstruments.h"
#include "hardware/serial/SchoolInterfaces.h"
#include "hardware/serial/SerialTestTools.h"
#include "hardware/serial/VoltcraftInstruments.h"

namespace {

using Make = std::function<std::unique_ptr<TSerialInterface>()>;

// The factory makes a new object at each call, so no damaged record or noise run starts from the
// state an earlier one left behind.
template <class T>
Make MakeOf() {
    return [] { return std::make_unique<T>(); };
}

// Both tests walk this one list, so an interface added here gets the damaged records and the noise
// alike. The list is built at the first call and kept.
const std::vector<Make>& Makers() {
    static const std::vector<Make> makers = {
        MakeOf<TCompuLab>(),
        MakeOf<TSios>(),
        MakeOf<TLCR4080>(),
        MakeOf<TAN80>(),
        MakeOf<TVoltcraft_MXG9810A>(),
        MakeOf<TIR365RF>(),
        MakeOf<TVoltcraft_Digi35CPU>(),
        MakeOf<THT_Temp16>(),
        MakeOf<THT_Feuchte>(),
        MakeOf<THT_Wetter>(),
        MakeOf<TP500>(),
        MakeOf<TMotech_LPS305>(),
        MakeOf<TLTC2400>(),
        MakeOf<THTronic_USB_Modul>(),
    };
    return makers;
}

// Every pin getter and setter a component could call, with indices one beyond either end.
void Exercise(TSerialInterface& in) {
    const int outputs = in.componentOutputCount();
    // The loop runs from -1 up to and including the count: with two inputs it sets -1, 0, 1 and 2,
    // so the first and the last index name no pin.
    for (int i = -1; i <= in.componentInputCount; ++i) in.setValue(i, 5.0L);
    for (int k = -1; k <= outputs; ++k) {
        in.getOutputValue(k);
        in.getOutputPinId(k);
    }
    // The step comes after the setters, so that it has to work with the values just set.
    in.MachEsJetzt();
}

// The longest text each receiver may hold between steps.
void ExpectBounded(const TSerialInterface& in) {
    // Each cast picks the port class that a bound belongs to. A port of another class passes
    // without a check, so a new receiver that keeps a text needs its own branch here.
    for (const auto& port : in.ports) {
        if (auto* p = dynamic_cast<const TLCR4080DataPort*>(port.get())) {
            EXPECT_LE(p->received.size(), 38 + kInstrumentReadLimit);
        }
        if (auto* p = dynamic_cast<const TAN80Port*>(port.get())) {
            EXPECT_LE(p->received.size(), 15);
        }
        if (auto* p = dynamic_cast<const TVoltcraft_MXG9810AStatusPort*>(port.get())) {
            EXPECT_LE(p->received.size(), 50);
        }
        if (auto* p = dynamic_cast<const TIR365RFPort*>(port.get())) {
            EXPECT_LE(p->nibbles.size(), 15);
        }
        if (auto* p = dynamic_cast<const TSensorLinePort*>(port.get())) {
            EXPECT_LE(p->received.size(), kSensorReceiveKeep);
        }
        if (auto* p = dynamic_cast<const TP500InPort*>(port.get())) {
            EXPECT_LE(p->received.size(), kThermometerLineKeep);
        }
        if (auto* p = dynamic_cast<const TMotech_LPS305StatusPort*>(port.get())) {
            EXPECT_LE(p->received.size(), kSupplyReadLimit);
        }
        if (auto* p = dynamic_cast<const THTronic_USB_ModulAInPort*>(port.get())) {
            // This bound is strict, unlike the others: a reply that has reached its full size may
            // not be left over after a step.
            EXPECT_LT(p->reply.size(), kHTronicReplySize);
        }
    }
}

}  // namespace

TEST(InstrumentHostile, DamagedRecordsLoadOrAreRefused) {
    HardwareLanguage german(0);
    for (const Make& make : Makers()) {
        std::unique_ptr<TSerialInterface> original = make();
        SCOPED_TRACE(original->ClassName());
        original->SelectComPort(5);
        const QByteArray record = Record(*original);
        // The generator is seeded anew for each interface, so its damaged records do not depend on
        // its place in the list and a failing round can be repeated.
        std::mt19937 random(62);
        int refused = 0;
        for (int round = 0; round < 600; ++round) {
            QByteArray bad = record;
            if (round < 100) {
                // The remainder is at most size - 1, so the record loses at least one byte and may
                // end up empty.
                bad.truncate(qsizetype(random() % size_t(record.size())));
            } else {
                // One to four bytes are overwritten: round 100 changes one, round 103 four. A
                // position can come up twice or get its old value again, so some of these records
                // may still load.
                for (int k = 0; k < 1 + round % 4; ++k)
                    bad[qsizetype(random() % size_t(bad.size()))] = char(random());
            }
            std::unique_ptr<TSerialInterface> in = make();
            ValueReader reader(bad, StreamKind::Memory, kFormatVersion);
            // A StreamError is the one accepted way to refuse a record. Another exception leaves
            // the test and fails it, and a record that loads must then stand up to Exercise.
            try {
                in->readFromStream(reader);
            } catch (const StreamError&) {
                ++refused;
                continue;
            }
            Exercise(*in);
        }
        // The overwritten records may go either way, so the count has a lower bound only.
        EXPECT_GE(refused, 100) << "every cut record is refused";
        // The port table is shared by the whole program; it is emptied before the next interface
        // selects COM 5.
        ClearSerialPortTable();
    }
}

TEST(InstrumentHostile, NoiseOnTheLineNeverCrashesHangsOrGrowsAText) {
    HardwareLanguage german(0);
    SteppingClock clock;
    ComMapFolder folder;
    // One generator serves the whole list here, so the noise an interface gets depends on those
    // before it. Changing the order of Makers changes the bytes for the later ones.
    std::mt19937 random(63);
    for (const Make& make : Makers()) {
        ClearSerialPortTable();
        PtyPair pty;
        // Each interface gets a new pseudo-terminal, so COM 5 has to be mapped to its path before
        // the port is selected and the run starts.
        folder.Map(5, pty.SlavePath());
        std::unique_ptr<TSerialInterface> in = make();
        SCOPED_TRACE(in->ClassName());
        in->SelectComPort(5);
        in->SimStart();
        // With a closed port no noise would arrive and the checks below would pass without testing
        // a receiver.
        ASSERT_TRUE(SerialPortTable[5]->IsOpen());
        for (int chunk = 0; chunk < 12; ++chunk) {
            // Chunks 0, 3, 6 and 9 have up to 64 of their 256 bytes replaced. The literal there
            // holds 22 characters, so the remainder by 22 reaches each of them but not its closing
            // null.
            QByteArray noise(256, '\0');
            for (char& c : noise) c = char(random());
            // Now and then what the receivers look for, so that their paths are taken.
            if (chunk % 3 == 0)
                for (int i = 0; i < 64; ++i)
                    noise[int(random() % 256)] = "\r\nVI0123456789ABCDEF\xE0\xFF"[random() % 22];
            pty.Write(noise);
            for (int step = 0; step < 150; ++step) {
                // The inputs change before every step, from 0.0 to 4.9 in tenths, so that output
                // to the instrument mixes with the reading of noise.
                for (int i = 0; i < in->componentInputCount; ++i)
                    in->setValue(i, Extended(random() % 50) / 10);
                QElapsedTimer timer;
                timer.start();
                in->MachEsJetzt();
                // The limit counts real time, not the stepping clock, whose readings say nothing
                // about how long a step really took.
                ASSERT_LT(timer.elapsed(), 5000) << "a step kept reading";
                // What the interface sends is taken off the line at steps 0, 50 and 100; otherwise
                // the terminal's buffer could fill up and hold back its writes.
                if (step % 50 == 0) pty.Read(0);
            }
            pty.Read(0);
            SerialPortTable[5]->PurgeRx();
            // The bounds are checked before Exercise, because that makes a further step and could
            // change the texts.
            ExpectBounded(*in);
            Exercise(*in);
        }
        in->SimStop();
    }
    ClearSerialPortTable();
}
