/*
 * Drives the COM relay cards through a pseudo-terminal and checks the bytes that arrive at its
 * master side. SetRelay puts 5 V or 0 V on a relay's input pin, MachEsJetzt runs one step that
 * sends a frame for a card whose eight-relay pattern changed, and pty.Read collects what went out.
 * SelectComPort has to come before SimStart, which opens the port and sends the start frame. The
 * port table, the language index and SimRunning are global, so state left behind would leak into
 * the next test. The later tests put FakeSerialLines in the path to stall the transmitter and
 * check that frames stay whole and in order.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/PropertyRows.h"
#include "core/stream/ValueStream.h"
#include "hardware/serial/SerialRelays.h"
#include "hardware/serial/SerialTestTools.h"

namespace {

struct SerialRelaysTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty;
    void SetUp() override {
        ClearSerialPortTable();
        // CardsPortsAndPins leaves the index at 1, so it is put back before each test; the German
        // names expected here depend on it.
        LanguageIndex = 0;
        BuildTranslationTable();
        folder.Map(5, pty.SlavePath());
    }
    void TearDown() override { ClearSerialPortTable(); }
    // Cards and relays count from 1, pins from 0: card 2, relay 5 is pin 8 + 4 = 12, which is bit
    // 4 (0x10) of card 2's pattern.
    static void SetRelay(TSerRelais& in, int card, int relay, bool on) {
        in.setValue((card - 1) * 8 + relay - 1, on ? 5.0L : 0.0L);
    }
    // Starts two cards on COM 5 whose writes time out after 20 ms and reads the start frame.
    void StartTwoCards(TSerRelais& in) {
        in.SetKartenAnz(2);
        in.SelectComPort(5);
        in.SimStart();
        SerialPortTable[5]->WriteTimeout = 20;
        EXPECT_EQ(pty.Read(), QByteArray::fromHex("01010000"));
    }
};

// Takes ints so that values above 127 can be listed without a narrowing error, and appends byte by
// byte so that zeros inside a frame are kept.
QByteArray Bytes(std::initializer_list<int> bytes) {
    QByteArray out;
    for (int b : bytes) out.append(char(b));
    return out;
}

}  // namespace

TEST_F(SerialRelaysTest, CardsPortsAndPins) {
    // The card count is held within 1 to 60: 0 and -4 become 1, 75 becomes 60.
    const struct {
        int asked, cards;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}, {60, 60}, {75, 60}, {-4, 1}};
    for (const auto& c : cases) {
        TSerRelais in;
        in.SetKartenAnz(c.asked);
        EXPECT_EQ(in.KartenAnz(), c.cards) << c.asked;
        EXPECT_EQ(int(in.ports.size()), c.cards);
        EXPECT_EQ(in.componentInputCount, 8 * c.cards);
        EXPECT_EQ(in.componentOutputCount(), 0);
    }
    TSerRelais in;
    in.SetKartenAnz(2);
    EXPECT_EQ(in.ports[1]->name, QStringLiteral("Relaiskarte 2"));
    // Pin 8 is the first pin of the second card, hence 2K1. The pin's name leaves the card out:
    // pin 12 is relay 5 of its card.
    EXPECT_EQ(in.getInputPinId(8), QStringLiteral("2K1"));
    EXPECT_EQ(in.getInputPinId(15), QStringLiteral("2K8"));
    EXPECT_EQ(in.getInputPinName(12), QStringLiteral("Relais 5"));
    // Names are taken in the language set when the object is built, so a second object is needed
    // to see the English ones.
    LanguageIndex = 1;
    TSerRelais en;
    EXPECT_EQ(en.name, QStringLiteral("Relay cards (COM)"));
    EXPECT_EQ(en.getInputPinName(0), QStringLiteral("Relay 1"));
    EXPECT_EQ(en.ports[0]->name, QStringLiteral("Relay card 1"));
}

TEST_F(SerialRelaysTest, StartFrameOnceAndAFramePerChangedCard) {
    TSerRelais in;
    in.SetKartenAnz(3);
    in.SelectComPort(5);
    in.SimStart();
    TCate& comm = *SerialPortTable[5];
    ASSERT_TRUE(comm.IsOpen());
    EXPECT_EQ(comm.BaudRate(), 8);
    EXPECT_FALSE(comm.Multimeter);
    EXPECT_EQ(pty.Read(), Bytes({1, 1, 0, 0}));
    in.MachEsJetzt();  // nothing changed
    SetRelay(in, 2, 5, true);
    in.MachEsJetzt();
    in.MachEsJetzt();
    // A frame is 3, the card, its pattern and the XOR of those three: 3 ^ 2 ^ 0x10 = 0x11. One
    // frame from three steps shows that an unchanged pattern is not repeated.
    EXPECT_EQ(pty.Read(), Bytes({3, 2, 0x10, 0x11}));
    SetRelay(in, 1, 1, true);
    SetRelay(in, 3, 8, true);
    // Each card takes 10 ms after its frame before the next may follow.
    const auto before = std::chrono::steady_clock::now();
    in.MachEsJetzt();
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
    // Both changed cards are served in one step, in card order. Relay 8 is the top bit, 0x80.
    EXPECT_EQ(pty.Read(), Bytes({3, 1, 1, 3, 3, 3, 0x80, 0x80}));
    // The patterns survive a stop and start: only the start frame goes out.
    in.SimStop();
    in.SimStart();
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), Bytes({1, 1, 0, 0}));
    in.SimStop();
}

TEST_F(SerialRelaysTest, APatternThatDidNotGoOutIsSentAgain) {
    TSerRelais in;
    in.SelectComPort(5);
    in.SimStart();
    TCate& comm = *SerialPortTable[5];
    EXPECT_EQ(pty.Read(), Bytes({1, 1, 0, 0}));
    // Fill the terminal until the card takes nothing more.
    comm.WriteTimeout = 20;
    // Large blocks fill the terminal quickly; the single bytes after them use up room too small
    // for a block.
    const QByteArray block(1 << 16, 'x');
    while (comm.CommWrite(block.constData(), int(block.size())) != -1) {
    }
    while (comm.CommWrite("x", 1) != -1) {
    }
    SetRelay(in, 1, 2, true);
    in.MachEsJetzt();
    // lastPattern belongs to the derived port type, hence the cast. It moves on after a successful
    // write, so a failed one leaves the card marked as changed.
    const auto& port = static_cast<const TSerRelaisOutPort&>(*in.ports[0]);
    EXPECT_EQ(port.lastPattern, 0);
    comm.PurgeTx();
    pty.Read(50);  // drain what reached the card
    in.MachEsJetzt();
    EXPECT_EQ(port.lastPattern, 2);
    // Filler bytes may still come before the frame, so only the end is compared.
    EXPECT_TRUE(pty.Read().endsWith(Bytes({3, 1, 2, 0})));
    in.SimStop();
}

TEST_F(SerialRelaysTest, NoPortSendsNothingAndDoesNotWait) {
    TSerRelais in;
    in.SimStart();  // COM 0
    SetRelay(in, 1, 1, true);
    in.MachEsJetzt();
    // A pattern that had no port to go to does not count as sent.
    EXPECT_EQ(static_cast<const TSerRelaisOutPort&>(*in.ports[0]).lastPattern, 0);
    in.SimStop();
    // COM 9 is mapped, but its path cannot be opened; the outcome must match having no port.
    folder.Map(9, QStringLiteral("/nonexistent/tty"));
    in.SelectComPort(9);
    in.SimStart();
    in.MachEsJetzt();
    EXPECT_EQ(static_cast<const TSerRelaisOutPort&>(*in.ports[0]).lastPattern, 0);
    in.SimStop();
}

TEST_F(SerialRelaysTest, RecordHoldsCountFirstAndComNumberLast) {
    TSerRelais in;
    in.SetKartenAnz(2);
    in.SelectComPort(7);
    ValueWriter writer(StreamKind::Memory, kFormatVersion);
    in.writeToStream(writer);
    ValueWriter expected(StreamKind::Memory, kFormatVersion);
    expected.WriteInteger(2);
    // The qualified call writes just the base class's part, which lies between the card count and
    // the COM number.
    in.TSerialInterface::writeToStream(expected);
    expected.WriteInteger(7);
    EXPECT_EQ(writer.Data(), expected.Data());

    ClearSerialPortTable();
    TSerRelais loaded;
    ValueReader reader(writer.Data(), StreamKind::Memory, kFormatVersion);
    loaded.readFromStream(reader);
    EXPECT_EQ(loaded.KartenAnz(), 2);
    EXPECT_EQ(loaded.comNumber, 7);
    // Pin 9 exists only with a second card, so loading has rebuilt the ports from the count.
    EXPECT_EQ(loaded.getInputPinId(9), QStringLiteral("2K2"));
    ValueWriter again(StreamKind::Memory, kFormatVersion);
    loaded.writeToStream(again);
    EXPECT_EQ(again.Data(), writer.Data());
}

TEST_F(SerialRelaysTest, CardCountInTheDialogAppliesAtOnceAndCancelRestoresIt) {
    TSerRelais in;
    in.SetKartenAnz(2);
    in.SelectComPort(5);
    PropertyPage page;
    in.konfigDialog = &page;
    in.getKonfigData();
    TSpinProp* spin = nullptr;
    for (const auto& row : page.Rows())
        if (auto* s = dynamic_cast<TSpinProp*>(row.get())) spin = s;
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->Caption(), QStringLiteral("Karten"));
    spin->SetValue(4);
    EXPECT_EQ(in.ports.size(), 4u);
    EXPECT_EQ(in.componentInputCount, 32);
    in.cancelKonfig();
    // The page is destroyed before the interface, which must not keep a pointer to it.
    in.konfigDialog = nullptr;
    EXPECT_EQ(in.KartenAnz(), 2);
    EXPECT_EQ(in.ports.size(), 2u);
    EXPECT_EQ(in.comNumber, 5);

    // While running there is no card row.
    SimRunning = true;
    PropertyPage running;
    in.konfigDialog = &running;
    in.getKonfigData();
    in.cancelKonfig();
    in.konfigDialog = nullptr;
    // The flag is global; left true, it would change the dialogs of later tests.
    SimRunning = false;
    for (const auto& row : running.Rows()) EXPECT_EQ(dynamic_cast<TSpinProp*>(row.get()), nullptr);
}

TEST_F(SerialRelaysTest, AFrameCutPartWayIsFinishedBeforeAnyOther) {
    TSerRelais in;
    StartTwoCards(in);
    QByteArray received;
    {
        FakeSerialLines lines;
        // The reader stalls after two bytes of card 1's frame.
        lines.transmitRoom = 2;
        SetRelay(in, 1, 1, true);
        in.MachEsJetzt();
        SetRelay(in, 2, 3, true);
        in.MachEsJetzt();  // card 2 must wait behind the rest
        received += pty.Read(50);
        // Bytes 3 and 1 went out, so 1 and 3 remain. Sending card 2's frame now would put it in
        // the middle of card 1's.
        EXPECT_EQ(in.Unsent(), Bytes({1, 3}));
        // The reader resumes.
        lines.transmitRoom = -1;
        in.MachEsJetzt();
        received += pty.Read();
    }
    EXPECT_EQ(received, Bytes({3, 1, 1, 3, 3, 2, 4, 5})) << "whole frames, in order";
    EXPECT_TRUE(in.Unsent().isEmpty());

    // A frame of which nothing went out goes whole at the next step.
    {
        FakeSerialLines lines;
        lines.transmitRoom = 0;
        SetRelay(in, 1, 8, true);
        in.MachEsJetzt();
        // No byte left, so there is no rest to finish: the pattern simply stays unsent, and the
        // next step builds the frame anew.
        EXPECT_TRUE(in.Unsent().isEmpty());
        lines.transmitRoom = -1;
        in.MachEsJetzt();
    }
    // Relays 1 and 8 are both on: 0x81, with check byte 3 ^ 1 ^ 0x81 = 0x83.
    EXPECT_EQ(pty.Read(), Bytes({3, 1, 0x81, 0x83}));
    in.SimStop();
}

TEST_F(SerialRelaysTest, CardsWhoseDeviceTakesNoBytesWaitOnceAndSendTheirPatternsWhenItTakesBytesAgain) {
    TSerRelais in;
    StartTwoCards(in);
    TCate& comm = *SerialPortTable[5];
    const auto& first = static_cast<const TSerRelaisOutPort&>(*in.ports[0]);
    const auto& second = static_cast<const TSerRelaisOutPort&>(*in.ports[1]);
    {
        FakeSerialLines lines;
        lines.transmitRoom = 0;  // the handshake holds the line off
        SetRelay(in, 1, 1, true);
        in.MachEsJetzt();  // the one write that waits its time-out
        EXPECT_TRUE(first.DeviceStalled());
        // The fake counts each request for transmit room, so an unchanged count proves that no
        // later write reached the device.
        const int asked = lines.transmitAsks;
        for (int relay = 2; relay <= 8; ++relay) {
            SetRelay(in, 1, relay, true);
            SetRelay(in, 2, relay, true);
            in.MachEsJetzt();
            EXPECT_EQ(comm.CommWrite("x", 1), -1) << "a write of the window's thread fails at once";
        }
        EXPECT_EQ(lines.transmitAsks, asked) << "nothing waited for the device again";
        EXPECT_EQ(first.lastPattern, 0);
        EXPECT_EQ(second.lastPattern, 0);
        // The device takes bytes again: each card gets the pattern it has now.
        lines.transmitRoom = -1;
        in.MachEsJetzt();
        EXPECT_FALSE(first.DeviceStalled());
    }
    // The patterns in between are dropped. Card 1 has all its relays on (0xFF); card 2 never got
    // relay 1, so it sends 0xFE.
    EXPECT_EQ(pty.Read(), Bytes({3, 1, 0xFF, 0xFD, 3, 2, 0xFE, 0xFF}));
    in.SimStop();
}
