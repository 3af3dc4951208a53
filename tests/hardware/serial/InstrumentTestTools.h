#pragma once
// The fixture of the instrument tests: a pseudo-terminal that plays the instrument, mapped to
// COM 5, German texts and an empty port table before and after.
#include <gtest/gtest.h>

#include "hardware/TestInterface.h"
#include "hardware/framework/SerialInterface.h"
#include "hardware/serial/SerialTestTools.h"

struct InstrumentTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty;
    HardwareLanguage german{0};
    void SetUp() override {
        ClearSerialPortTable();
        folder.Map(5, pty.SlavePath());
    }
    void TearDown() override { ClearSerialPortTable(); }
    TCate& Comm() const { return *SerialPortTable[5]; }
    // The instrument sends `bytes`; back when the port has them all waiting.
    void Send(const QByteArray& bytes) {
        pty.Write(bytes);
        ASSERT_TRUE(WaitQueued(Comm(), int(bytes.size())));
    }
};
