// "Zeichenketten": the text typed into the panel's text input ED1 is held by $HLD1 and shown on
// $DSP1; the receive hotkey HKR1 (Ctrl+B) lights LED1 while held, and on its release the buffer
// $BUF1 appends the text, "Puffer: " + the buffer is shown on $DSP2. Built in a main window with
// the real front panel, checked against the shipped file, saved back, then opened and run.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QtTest/QTest>

#include "app/ProjectFiles.h"
#include "components/analog/HotkeyComponents.h"
#include "components/analog/StringComponents.h"
#include "components/analog/StringPanel.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Leds.h"
#include "frontpanel/NumDisplay.h"
#include "frontpanel/StrEdit.h"
#include "platform/IniFile.h"
#include "support/PanelExamples.h"

namespace {

// For classes of which the circuit has one, such as the text input and the LED. It throws when
// there is none, so callers can use the reference without a check. The two displays are fetched
// through All instead.
template <class T>
T& Only(TPlatine& sheet) {
    std::vector<T*> found = All<T>(sheet);
    if (found.empty()) throw std::runtime_error("component missing");
    return *found.front();
}

// A wire from an output to an input, with its vertical piece at `cornerX` when they are not level.
void Connect(TPlatine& sheet, const TBauteilPin& from, const TBauteilPin& to, int cornerX) {
    // Pins at the same height get one straight piece, for which cornerX has no effect. Otherwise
    // the wire runs level to cornerX, vertically to the target's height and level again to the
    // pin.
    const QPoint a = At(from), b = At(to);
    if (a.y() == b.y())
        Route(sheet, {a, b});
    else
        Route(sheet, {a, QPoint(cornerX, a.y()), QPoint(cornerX, b.y()), b});
}

const char* const kExample = "Zeichenketten.prj";
const QString kTitle = QStringLiteral("Zeichenketten");
// Used both to build the receiver and to press the key in the test below, so the two cannot drift
// apart.
constexpr uint16_t kBufferKey = 'B';
constexpr uint8_t kBufferShift = kHotkeyCtrl;

// The order of adding matters: the display of the held text comes before that of the buffer, and
// DressStrings and the running test take them as displays 0 and 1. A change here also changes the
// generated project, which is compared with the shipped one.
void BuildStrings(TPlatine& sheet) {
    Label(sheet, 160, 20, "Zeichenketten: Eingabe ED1 mit Return, Strg+B schreibt in den Puffer");
    TBTStrEdit& edit = CircuitBuilder::Add<TBTStrEdit>(sheet, QPoint(200, 200));
    TBTStrHold& hold = CircuitBuilder::Add<TBTStrHold>(sheet, QPoint(800, 200));
    TBTStrDisplay& shown = CircuitBuilder::Add<TBTStrDisplay>(sheet, QPoint(1400, 200));
    TBTStrBuffer& buffer = CircuitBuilder::Add<TBTStrBuffer>(sheet, QPoint(800, 700));
    TBT_Str_Fest& caption = CircuitBuilder::Add<TBT_Str_Fest>(sheet, QPoint(800, 1300));
    // The blank at the end separates the caption from the buffer's text, as the join adds none.
    caption.Text = QStringLiteral("Puffer: ");
    TBTStrPlus& join = CircuitBuilder::Add<TBTStrPlus>(sheet, QPoint(1400, 700));
    TBTStrDisplay& bufferShown = CircuitBuilder::Add<TBTStrDisplay>(sheet, QPoint(2000, 700));
    TBTHotkey_Empfangen& key = CircuitBuilder::Add<TBTHotkey_Empfangen>(sheet, QPoint(200, 1000));
    key.Hotkey.KeyCode = kBufferKey;
    key.Hotkey.ShiftBits = kBufferShift;
    TBTLed& led = CircuitBuilder::Add<TBTLed>(sheet, QPoint(800, 1100));

    // The text to the hold and, from a branch, down to the buffer.
    const QPoint text = At(edit.Outputs[0]), branch(500, text.y());
    // Ends a piece at the branch, x = 500. The corner of the hold's wire uses the same x, so the
    // wire down to the buffer starts where the others pass.
    Route(sheet, {text, branch});
    Connect(sheet, edit.Outputs[0], hold.Inputs[TBTStrHold::kText], 500);
    Route(sheet, {branch, QPoint(500, At(buffer.Inputs[TBTStrBuffer::kText]).y()),
                  At(buffer.Inputs[TBTStrBuffer::kText])});
    Connect(sheet, hold.Outputs[0], shown.Inputs[0], 1200);
    // The hotkey to the LED (its wire runs through the branch) and, from the branch, up to the
    // buffer's write input.
    const QPoint split(600, At(key.Outputs[0]).y());
    // The corner at 600 is the x of the split, so this wire passes through the point where the one
    // to the buffer begins.
    Connect(sheet, key.Outputs[0], led.Inputs[0], 600);
    Route(sheet, {split, QPoint(600, At(buffer.Inputs[TBTStrBuffer::kWrite]).y()),
                  At(buffer.Inputs[TBTStrBuffer::kWrite])});
    // The caption goes to the first input and the buffer to the second, which fixes their order in
    // the shown text. The corners at 1250 and 1200 keep the two vertical pieces apart.
    Connect(sheet, caption.Outputs[0], join.Inputs[0], 1250);
    Connect(sheet, buffer.Outputs[TBTStrBuffer::kBuf], join.Inputs[1], 1200);
    Connect(sheet, join.Outputs[0], bufferShown.Inputs[0], 1800);
}

void DressStrings(MainWindow& w) {
    TPlatine& sheet = w.MainSheet();
    std::vector<TBTStrDisplay*> displays = All<TBTStrDisplay>(sheet);
    ElementOf<TFP_Str_Edit>(Only<TBTStrEdit>(sheet)).setGeometry(24, 24, 200, 24);
    ElementOf<TNumDisplay>(*displays.at(0)).setGeometry(24, 64, 200, 32);
    ElementOf<TNumDisplay>(*displays.at(1)).setGeometry(24, 112, 300, 32);
    ElementOf<TPLED>(Only<TBTLed>(sheet)).setGeometry(260, 28, 18, 18);
    TDesign& design = *w.FrontPanel().MainDesign();
    auto label = [&](const QRect& where, const char* text) {
        // The cast is unchecked: the class name in the string and the type must be changed
        // together.
        auto* l = static_cast<TBeschriftung*>(design.AddElement(QStringLiteral("TBeschriftung")));
        l->LabelString = QString::fromUtf8(text);
        l->setGeometry(where);
    };
    label(QRect(286, 30, 120, 16), "Strg+B");
    label(QRect(24, 160, 300, 16), "Text eingeben, Return; Strg+B: in den Puffer");
    PlacePanelWindow(w, kTitle, QSize(600, 300));
}

}  // namespace

using StringExample = PanelExampleTest;

TEST_F(StringExample, ShippedFileIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    LanguageScope german(0);
    MainWindow& w = StartWithPanel();
    const QString written = Path(QStringLiteral("example.prj"));
    const QByteArray bytes = ExpectShippedAsGenerated(w, kExample, BuildStrings, DressStrings, written);
    ExpectSavesBackUnchanged(w, written, bytes, kTitle);
}

TEST_F(StringExample, TypedTextIsHeldShownAndBufferedByTheHotkey) {
    MainWindow& w = StartWithPanel();
    // A fatal failure in a helper only leaves the helper. The macro ends the test here too, before
    // it works on a sheet that was not loaded.
    ASSERT_NO_FATAL_FAILURE(OpenShippedCopy(w, kExample));
    TPlatine& sheet = w.MainSheet();
    auto& edit = ElementOf<TFP_Str_Edit>(Only<TBTStrEdit>(sheet));
    std::vector<TBTStrDisplay*> displays = All<TBTStrDisplay>(sheet);
    ASSERT_EQ(displays.size(), 2u);
    auto& held = ElementOf<TNumDisplay>(*displays[0]);
    auto& buffered = ElementOf<TNumDisplay>(*displays[1]);
    auto& led = ElementOf<TPLED>(Only<TBTLed>(sheet));


    TFrontplatte& window = static_cast<PanelLink&>(w.FrontPanel()).Window();
    w.FrontPanel().Show();
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    // Lets the simulation run more than 20 further steps, so that a change can pass from block to
    // block up to the display. The count is taken anew at each call, and the result is asserted so
    // that a simulation that stands still is reported.
    auto settle = [&] {
        const int32_t now = sheet.StepCounter;
        return ProcessEventsUntil([&] { return sheet.StepCounter > now + 20; });
    };
    ASSERT_TRUE(settle());
    EXPECT_EQ(held.NDUserText(), QString());
    // The buffer is still empty, so only the constant caption shows.
    EXPECT_EQ(buffered.NDUserText(), QStringLiteral("Puffer: "));

    QTest::keyClicks(&edit.Edit(), QStringLiteral("Hallo Welt"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(held.NDUserText(), QString()) << "typing alone applies nothing";
    QTest::keyClick(&edit.Edit(), Qt::Key_Return);
    ASSERT_TRUE(settle());
    EXPECT_EQ(held.NDUserText(), QStringLiteral("Hallo Welt"));

    // Two rounds show that the buffer appends and does not replace. Settling between press and
    // release lets the steps see the high level first, without which the release would be no
    // falling edge.
    for (int k = 0; k < 2; ++k) {
        window.FormKeyDown(kBufferKey, kBufferShift);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(led.Eingeschaltet());
        // Released without the shift bits, as when Ctrl was let go before the letter: the hotkey
        // must end all the same.
        window.FormKeyUp(kBufferKey, 0);
        ASSERT_TRUE(settle());
        EXPECT_FALSE(led.Eingeschaltet());
    }
    EXPECT_EQ(buffered.NDUserText(), QStringLiteral("Puffer: Hallo WeltHallo Welt"));

    w.SB_StopClick();
    // The stop takes effect while events are processed, so the side file is opened only after
    // SimRunning has gone false.
    ASSERT_TRUE(ProcessEventsUntil([] { return !SimRunning; }));
    const IniFile side(ComponentStateFileName(Path(QString::fromLatin1(kExample)), AppFolder),
                       IniFile::Links::Followed);
    EXPECT_EQ(side.ReadString(QStringLiteral("MAIN.$HLD1"), QStringLiteral("Hold"), QString()),
              QStringLiteral("Hallo Welt"));
    EXPECT_EQ(side.ReadString(QStringLiteral("MAIN.$BUF1"), QStringLiteral("Buffer"), QString()),
              QStringLiteral("Hallo WeltHallo Welt"));
}
