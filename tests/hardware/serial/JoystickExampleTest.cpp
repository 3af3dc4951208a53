// The joystick example "Joystick": a game pad on controller 1 whose point-of-view directions
// light four LEDs and whose button mask, split into bits by an A/D converter, lights four more.
// Built in a main window with the real front panel, checked against the shipped file, opened
// and run against a virtual controller.
#include <SDL.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "components/analog/Converters.h"
#include "core/services/Language.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Leds.h"
#include "hardware/HardwareExamples.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/serial/Joystick.h"
#include "support/PanelExamples.h"

namespace {

const char* const kFile = "Joystick.prj";
const char* const kTitle = "Joystick";

const char* const kDirections[] = {"PL", "PR", "PU", "PD"};

void BuildJoystickExample(TPlatine& sheet) {
    Label(sheet, 160, 40, "GamePad an Joystick #1: Steuerkreuz und Knöpfe 1..4 auf LEDs");
    auto in = std::make_unique<TGamePad>();
    in->address = 1;
    in->applyAddress();
    TBTHardware& gamePad = AddHardware(sheet, std::move(in), QPoint(200, 200));

    for (int k = 0; k < 4; ++k) {
        TBTLed& led = CircuitBuilder::Add<TBTLed>(sheet, QPoint(900, 200 + 120 * k));
        ConnectVia(sheet, PinNamed(gamePad.Outputs, kDirections[k]), led.Inputs[0], 600 + 40 * k);
    }
    // The button mask 0..15 as four bits; the LEDs show buttons 1..4 from the top.
    TBTADC& bits = CircuitBuilder::Add<TBTADC>(sheet, QPoint(600, 900));
    bits.SetBits(4);
    bits.Minimum = 0.0L;
    bits.Maximum = 15.0L;
    ConnectVia(sheet, PinNamed(gamePad.Outputs, "BTN"), bits.Inputs[0], 500);
    // Every wire but the first goes down, the higher it starts the further right its corner, so
    // that none runs along another.
    for (int k = 0; k < 4; ++k) {
        TBTLed& led = CircuitBuilder::Add<TBTLed>(sheet, QPoint(1100, 900 + 120 * k));
        ConnectVia(sheet, bits.Outputs[size_t(3 - k)], led.Inputs[0], 1070 - 30 * k);
    }
}

void DressPanel(MainWindow& w) {
    std::vector<TBTLed*> leds = All<TBTLed>(w.MainSheet());
    TDesign& design = *w.FrontPanel().MainDesign();
    const char* names[] = {"links", "rechts", "auf", "ab", "1", "2", "3", "4"};
    for (size_t k = 0; k < leds.size(); ++k) {
        auto& led = ElementOf<TPLED>(*leds[k]);
        const int x = 24 + 48 * int(k % 4), y = k < 4 ? 36 : 116;
        led.setGeometry(x, y, 24, 24);
        if (k >= 4) led.Color1 = 0x0000FF;
        auto* label = static_cast<TBeschriftung*>(design.AddElement(QStringLiteral("TBeschriftung")));
        label->LabelString = QString::fromUtf8(names[k]);
        label->setGeometry(QRect(x - 12, y + 28, 48, 16));
    }
    PlacePanelWindow(w, QString::fromLatin1(kTitle), QSize(240, 200));
}

class JoystickExample : public PanelExampleTest {};

}  // namespace

TEST_F(JoystickExample, ShippedFileIsWhatTheGeneratorWritesAndSavesUnchanged) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const QString written = Path(QStringLiteral("example.prj"));
    const QByteArray bytes = ExpectShippedAsGenerated(w, kFile, BuildJoystickExample, DressPanel, written);
    ExpectSavesBackUnchanged(w, written, bytes, QString::fromLatin1(kTitle));
}

TEST_F(JoystickExample, PointOfViewAndButtonsLightTheirLeds) {
    AnsweringJoysticks();
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 4, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_TRUE(stick);

    MainWindow& w = StartWithPanel();
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kFile));
    const std::vector<TBTLed*> leds = All<TBTLed>(w.MainSheet());
    ASSERT_EQ(leds.size(), 8u);
    const auto lit = [&] {
        QString s;
        for (const TBTLed* led : leds) s += led->GetInputBit(0) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };

    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHT);
    SDL_JoystickSetVirtualButton(stick, 0, 1);
    SDL_JoystickSetVirtualButton(stick, 2, 1);
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    EXPECT_TRUE(ProcessEventsUntil([&] { return lit() == QLatin1String("01001010"); }))
        << lit().toStdString();
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_UP);
    SDL_JoystickSetVirtualButton(stick, 0, 0);
    SDL_JoystickSetVirtualButton(stick, 3, 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return lit() == QLatin1String("00100011"); }))
        << lit().toStdString();
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_CENTERED);
    EXPECT_TRUE(ProcessEventsUntil([&] { return lit().startsWith(QLatin1String("0000")); }))
        << lit().toStdString();
    w.SB_StopClick();

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
}
