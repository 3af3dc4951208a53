/*
 * Runs the joystick and game pad interfaces against a virtual SDL controller. The tests set axes,
 * buttons and the hat through the fixture, move a fake clock on, let the interface make a step and
 * compare its output pins. Two further tests answer the property dialogs by script to see which
 * controllers are offered and how the chosen number reaches the ports and the settings file. SDL's
 * device list, the current clock and the shared property dialog belong to the whole program, so
 * what a test sets there has to be taken back before its local objects go.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTreeWidget>
#include <cmath>

#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "hardware/HardwareExamples.h"
#include "hardware/framework/HardwareDialog.h"
#include "hardware/serial/Joystick.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

namespace {

// A virtual game controller with six axes, four buttons and one hat, attached for one test.
class JoystickInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildTranslationTable();
        // The ports' polling interval runs on this clock, so a test decides exactly when the
        // device is due and needs no real waiting.
        SetCurrentClock(&clock);
        AnsweringJoysticks();  // starts SDL's joystick layer
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 4, 1);
        // A failed ASSERT here skips the test body, but TearDown still runs; it must therefore
        // cope with a stick that was never opened.
        ASSERT_GE(device, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(device);
        ASSERT_TRUE(stick) << SDL_GetError();
    }
    void TearDown() override {
        if (stick) SDL_JoystickClose(stick);
        // Detaching a device moves the ones behind it down by one index, so the loop runs from the
        // end. It asks SDL for what is still attached, so a test may already have detached its own
        // controller.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        // The clock is a member of the fixture, and the global pointer must not outlive it.
        SetCurrentClock(nullptr);
    }
    void Axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(stick, axis, value); }
    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(stick, button, down ? 1 : 0); }
    void Hat(uint8_t value) { SDL_JoystickSetVirtualHat(stick, 0, value); }
    // The next poll of every port.
    void Poll(TIOInterface& in) {
        // 25 ms is just enough for the ports to read again; with a shorter advance the step would
        // leave the old values on the pins.
        clock.AdvanceMs(25);
        in.MachEsJetzt();
    }
    // The number has to reach the ports through applyAddress before the run starts. Number 1 is
    // the first controller, 0 means none.
    static void Start(TIOInterface& in, uint16_t number) {
        in.address = number;
        in.applyAddress();
        in.SimStart();
    }

    FakeClock clock;
    int device = -1;
    // Null when nothing is open. A test that closes the stick itself must set it back to null, or
    // TearDown would close it a second time.
    SDL_Joystick* stick = nullptr;
};

}  // namespace

TEST_F(JoystickInterfaceTest, AxesSpanMinusToPlusHundredWithUpPositiveAndButtonsAreLevels) {
    TJoystick in;
    ASSERT_EQ(in.getPinCount(), 7);
    EXPECT_EQ(in.componentInputCount, 0);
    Start(in, 1);
    struct Case {
        int16_t x, y;
        double wantX, wantY;
    };
    // SDL counts the vertical axis downwards, so raw -32768 must come out as +100 on Y but as -100
    // on X. One raw step is 200 / 65535, about 0.003, so both 0 and -1 lie within the tolerance of
    // 0.01 around the centre.
    for (const Case& c : {Case{-32768, -32768, -100.0, 100.0}, Case{32767, 32767, 100.0, -100.0},
                          Case{0, 0, 0.0, 0.0}, Case{-1, -1, 0.0, 0.0}}) {
        Axis(0, c.x);
        Axis(1, c.y);
        Poll(in);
        EXPECT_NEAR(double(in.getOutputValue(0)), c.wantX, 0.01) << c.x;
        EXPECT_NEAR(double(in.getOutputValue(1)), c.wantY, 0.01) << c.y;
    }
    // The buttons follow the three axes: button 0 is output 3 and button 2 is output 5. The two
    // left alone have to stay at 0.
    Button(0, true);
    Button(2, true);
    Poll(in);
    EXPECT_EQ(in.getOutputValue(3), 5.0L);
    EXPECT_EQ(in.getOutputValue(4), 0.0L);
    EXPECT_EQ(in.getOutputValue(5), 5.0L);
    EXPECT_EQ(in.getOutputValue(6), 0.0L);
    EXPECT_EQ(in.getOutputPinId(2), QStringLiteral("Z"));
    EXPECT_EQ(in.getOutputPinName(0), QStringLiteral("X-Achse"));
}

TEST_F(JoystickInterfaceTest, GamePadSplitsThePointOfViewAndCountsTheButtonMask) {
    TGamePad in;
    ASSERT_EQ(in.getPinCount(), 12);
    Start(in, 1);
    // Outputs: X Y Z U V R, PL PR PU PD POV, BTN.
    struct Case {
        uint8_t hat;
        Extended pl, pr, pu, pd, pov;
    };
    // A direction pin goes high only for its own pure direction. Right-up gives 45 degrees with
    // all four pins low. The centred hat reads 655.35, which is 65535 hundredths and outside a
    // full circle, so it differs from up, which is 0.
    for (const Case& c :
         {Case{SDL_HAT_RIGHT, 0, 5, 0, 0, 90}, Case{SDL_HAT_LEFT, 5, 0, 0, 0, 270},
          Case{SDL_HAT_UP, 0, 0, 5, 0, 0}, Case{SDL_HAT_DOWN, 0, 0, 0, 5, 180},
          Case{SDL_HAT_RIGHTUP, 0, 0, 0, 0, 45}, Case{SDL_HAT_CENTERED, 0, 0, 0, 0, 655.35L}}) {
        Hat(c.hat);
        Poll(in);
        EXPECT_EQ(in.getOutputValue(6), c.pl) << int(c.hat);
        EXPECT_EQ(in.getOutputValue(7), c.pr) << int(c.hat);
        EXPECT_EQ(in.getOutputValue(8), c.pu) << int(c.hat);
        EXPECT_EQ(in.getOutputValue(9), c.pd) << int(c.hat);
        EXPECT_EQ(in.getOutputValue(10), c.pov) << int(c.hat);
    }
    Button(0, true);
    Button(2, true);
    Axis(3, 32767);   // the fourth axis is R
    Axis(4, -32768);  // the fifth U
    Poll(in);
    // This 5 is the button mask and not a level: buttons 0 and 2 give 1 + 4.
    EXPECT_EQ(in.getOutputValue(11), 5.0L);
    // The device's axis order differs from the pin order: axis 3 arrives at output 5 and axis 4 at
    // output 3. Neither is turned round as Y is.
    EXPECT_NEAR(double(in.getOutputValue(5)), 100.0, 0.01);
    EXPECT_NEAR(double(in.getOutputValue(3)), -100.0, 0.01);
    EXPECT_EQ(in.getOutputPinId(10), QStringLiteral("POV"));
}

TEST_F(JoystickInterfaceTest, ThePortsReadTheDeviceAtMostEvery25Ms) {
    TGamePad in;
    Start(in, 1);
    Axis(0, -32768);
    clock.AdvanceMs(25);
    in.MachEsJetzt();
    EXPECT_NEAR(double(in.getOutputValue(0)), -100.0, 0.01);
    // The new position is set at once, but the last reading was at 25 ms. The step at 35 ms still
    // shows -100, and the one at 50 ms, a full interval later, shows +100.
    Axis(0, 32767);
    clock.AdvanceMs(10);
    in.MachEsJetzt();
    EXPECT_NEAR(double(in.getOutputValue(0)), -100.0, 0.01) << "10 ms later the device is not read";
    clock.AdvanceMs(15);
    in.MachEsJetzt();
    EXPECT_NEAR(double(in.getOutputValue(0)), 100.0, 0.01);
}

TEST_F(JoystickInterfaceTest, NoControllerOrALostOneLeavesThePinsAsTheyAre) {
    // Number 0 and a number beyond the controllers leave the ports idle.
    for (uint16_t number : {0, 2}) {
        TJoystick in;
        Start(in, number);
        // The one attached controller is fully deflected, so a port that read it in spite of its
        // number would show -100 and not 0.
        Axis(0, -32768);
        Poll(in);
        EXPECT_EQ(in.getOutputValue(0), 0.0L) << number;
    }
    TJoystick in;
    Start(in, 1);
    Axis(0, -32768);
    Button(1, true);
    Poll(in);
    ASSERT_NEAR(double(in.getOutputValue(0)), -100.0, 0.01);
    SDL_JoystickClose(stick);
    // TearDown must not close this stick again.
    stick = nullptr;
    SDL_JoystickDetachVirtual(device);
    Poll(in);
    EXPECT_NEAR(double(in.getOutputValue(0)), -100.0, 0.01) << "a failed reading keeps the values";
    // Output 4 is the second button, pressed before the loss; it keeps its level just as the axis
    // keeps its value.
    EXPECT_EQ(in.getOutputValue(4), 5.0L);
}

TEST_F(JoystickInterfaceTest, TheDialogOffersTheAnsweringControllersAndTheKeyCarriesTheNumber) {
    EXPECT_EQ(JoystickList(), QStringList({"Kein", "Joystick #1"}));
    TGamePad in;
    in.address = 1;
    in.applyAddress();
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    QStringList items;
    // The row cannot have an index of -1 for a current controller, so the check for 1 below also
    // shows that the script has run.
    int preset = -1;
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        auto& row = page.Get<TComboProp>(QStringLiteral("Joystick"));
        items = row.Items;
        preset = row.ItemIndex;
        // "Kein" stands at index 0, so the index in the row equals the controller number and this
        // choice must set the address to 0.
        row.SetItemIndex(0);
        return mrOk;
    };
    auto dialog = in.createKonfigDialog();
    in.konfigDialog = dialog.get();
    // getKonfigData fills the dialog from the interface, so it comes before showKonfig. The
    // script's choice reaches the interface with applyKonfig, after the dialog has closed with OK.
    in.getKonfigData();
    ASSERT_EQ(in.showKonfig(), mrOk);
    in.applyKonfig();
    SetSharedPropertyDialog(nullptr);
    EXPECT_EQ(items, QStringList({"Kein", "Joystick #1"}));
    EXPECT_EQ(preset, 1) << "the current controller is shown";
    EXPECT_EQ(in.address, 0);
    // The ports hold their own copy of the number, which has to follow the interface's.
    EXPECT_EQ(in.ports[2]->address, 0);

    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    in.address = 3;
    in.saveSettings(ini, QStringLiteral("1.JS1"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("1.JS1")), QStringList({"Name", "Joystick#"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("1.JS1"), QStringLiteral("Joystick#"), {}), QStringLiteral("3"));
    // The file now says 1 while the interface still has 3 and its ports 0, so the last check holds
    // only if loading also hands the number on to the ports.
    ini.WriteInteger(QStringLiteral("1.JS1"), QStringLiteral("Joystick#"), 1);
    in.loadSettings(ini, QStringLiteral("1.JS1"));
    EXPECT_EQ(in.ports[0]->address, 1);
}

// The hardware connections know no family: the joystick row lists what the interface answers.
TEST_F(JoystickInterfaceTest, TheHardwareConnectionsOfferTheAnsweringControllers) {
    TPlatine top;
    AddHardware(top, std::make_unique<TGamePad>(), QPoint(200, 200));
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    QStringList items;
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        items = page.Get<TComboProp>(QStringLiteral("JOYST")).Items;
        // Both dialogs are cancelled, since just the offered list matters. It stays empty unless
        // the double click below really opens the property page.
        return mrCancel;
    };
    RunHardwareConnections(top, [](THardware_Dlg& dlg) {
        // The game pad is the one interface on the sheet, so it is the first entry; it is selected
        // before the double click that opens its properties.
        dlg.NewGrid->topLevelItem(0)->setSelected(true);
        dlg.GridDblClick();
        return mrCancel;
    });
    SetSharedPropertyDialog(nullptr);
    EXPECT_EQ(items, QStringList({"Kein", "Joystick #1"}));
    top.Clear();
}
