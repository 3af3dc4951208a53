// The switch element and its six components: the built-in pictures, the operator's mouse, wheel,
// keys and hotkeys, the sizes the types and turns give, the settings-file state, the record with
// its embedded pictures, and what the components drive in their steps.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "core/model/BauteilPin.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/GradientButton.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/PanelDlg.h"
#include "frontpanel/SwitchPictures.h"
#include "frontpanel/Switches.h"
#include "platform/IniFile.h"

namespace {

// Counts its paints, so a test sees whether a change repainted.
class CountingSwitch : public TSchalter {
public:
    void Paint(QPainter& p) override {
        ++Paints;
        TSchalter::Paint(p);
    }
    // Read before and after an action; an unchanged value means that no paint took place in
    // between.
    int Paints = 0;
};

// The record of `element` without the base record in front of it.
QByteArray ClassPart(TSchalter& element) {
    // The base part is written alone to learn its length, and that many bytes are then cut from
    // the full record. This relies on SaveToStream writing the base part first.
    ValueWriter base(StreamKind::Memory);
    element.TFP_Element::SaveToStream(base);
    ValueWriter all(StreamKind::Memory);
    element.SaveToStream(all);
    return all.Data().mid(base.Data().size());
}

// The complete record with its base part. Comparing two of these checks every stored property at
// once, including those a test does not name.
QByteArray Record(TSchalter& element) {
    ValueWriter w(StreamKind::Memory);
    element.SaveToStream(w);
    return w.Data();
}

// Colours are given row by row from the top left. The list must hold at least w * h values,
// because the iterator is not checked against its end.
QImage Pixels(int w, int h, std::initializer_list<QRgb> colours) {
    QImage image(w, h, QImage::Format_RGB32);
    auto it = colours.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, *it++);
    return image;
}

// The class's hotkeys, their events bound as the element binds them.
THotkey& Hotkey(TSchalter& s, int i) {
    // The index is not checked; a new element has ten hotkeys, so 0 to 9 are valid.
    return *s.HotkeyList[size_t(i)];
}

}  // namespace

TEST(SwitchPictures, EveryPictureHasItsSizeItsKeyAndDiffersBetweenOffAndOn) {
    // The table is indexed by switch type, so its order is that of the type values. An element in
    // the picture look is larger by its frame of 3 pixels on each side: 27 x 40 here becomes the
    // 33 x 46 of a new element.
    const QSize sizes[kSwitchTypes] = {{20, 20},   {20, 20},   {25, 34},  {40, 40}, {27, 40}, {100, 144},
                                       {102, 143}, {102, 143}, {66, 104}, {50, 50}, {33, 33}};
    for (int set = 0; set < kSwitchColourSets; ++set) {
        for (int type = 0; type < kSwitchTypes; ++type) {
            SCOPED_TRACE(testing::Message() << "set " << set << " type " << type);
            const QImage off = switchPicture(set, type, false), on = switchPicture(set, type, true);
            EXPECT_EQ(off.size(), sizes[type]);
            EXPECT_EQ(on.size(), sizes[type]);
            EXPECT_NE(off, on);
            // These three types have parts of their picture cut out by the key colour. The top
            // left pixel tells the two groups apart: it is the key here and must not be the key in
            // the others.
            const bool keyed = type == Kippschalter || type == Kippschalter2 || type == Drucktaster;
            for (const QImage& picture : {off, on}) {
                EXPECT_EQ(picture.pixel(0, 0) == kSwitchPictureKey, keyed);
                // A mounted switch shows no key colour anywhere.
                if (keyed) continue;
                for (int y = 0; y < picture.height(); ++y) {
                    for (int x = 0; x < picture.width(); ++x) {
                        // ASSERT ends the test at the first wrong pixel; a fully wrong picture
                        // would otherwise report thousands of them.
                        ASSERT_NE(picture.pixel(x, y), kSwitchPictureKey) << x << "," << y;
                    }
                }
            }
        }
    }
    // The colour sets differ from each other.
    EXPECT_NE(switchPicture(1, Drucktaster, false), switchPicture(3, Drucktaster, false));
}

class SwitchTest : public ::testing::Test {
protected:
    // Language 0 gives the German texts the tests compare with, such as "Schalter" and "Taster".
    // The index is global, so it is set again for each test.
    void SetUp() override {
        LanguageIndex = 0;
        BuildTranslationTable();
        // The offscreen platform cannot grab the mouse for real; the widgets' grab still works.
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& c, const QString& m) {
            // Just this one message is dropped; everything else goes on to the handler that was
            // installed before, so other warnings stay visible.
            if (m.contains(QLatin1String("grabbing the mouse"))) return;
            previous(type, c, m);
        });
    }
    void TearDown() override {
        qInstallMessageHandler(previous);
        LanguageIndex = 0;
    }
    // Qt takes the message handler as a plain function pointer, so the lambda cannot capture
    // anything. The former handler therefore has to live in a static member where the lambda can
    // reach it.
    static inline QtMessageHandler previous = nullptr;
};

TEST_F(SwitchTest, NewElementIsAnOffBlackLeverSwitchOf33By46) {
    TSchalter s;
    // The picture of this type is 27 x 40, and the frame of 3 pixels adds 6 in each direction.
    EXPECT_EQ(s.size(), QSize(33, 46));
    EXPECT_FALSE(s.Taster());
    EXPECT_FALSE(s.Eingeschaltet());
    EXPECT_EQ(s.Farbe(), schwarz);
    EXPECT_EQ(s.Typ(), Kippschalter2);
    EXPECT_EQ(s.Hint, QStringLiteral("Schalter"));
    EXPECT_EQ(s.HotkeyList.size(), 10u);
    // A hotkey's ActionIndex counts through this list: 0 does nothing, 1 toggles, 2 switches on, 3
    // switches off and 4 returns to the default state.
    EXPECT_EQ(*s.HotkeyActions,
              QStringList({QStringLiteral(" ---"), QStringLiteral("= TOG"), QStringLiteral("= ON"),
                           QStringLiteral("= OFF"), QStringLiteral("= RST")}));
    EXPECT_FALSE(s.GetBisteHSkalierbar());
    EXPECT_TRUE(s.OnPicture.Transparent);
    // The element itself is not shown, so isVisible() would be false in any case. isVisibleTo
    // tells whether the button would appear together with its parent.
    EXPECT_FALSE(s.Button()->isVisibleTo(&s));
}

TEST_F(SwitchTest, PushButtonModeSetsHintTypeAndActionsButLeavingItChangesNeither) {
    TSchalter s;
    s.SetTaster(true);
    EXPECT_EQ(s.Hint, QStringLiteral("Taster"));
    EXPECT_EQ(s.Typ(), Druckschalter);
    // The push button type has a 20 x 20 picture, again with 6 added for the frame.
    EXPECT_EQ(s.size(), QSize(26, 26));
    EXPECT_EQ(*s.HotkeyActions, QStringList({QStringLiteral(" --- "), QStringLiteral("= PSH")}));
    // Going back exchanges just the list of hotkey actions. Hint and type stay, so the two
    // directions are not mirror images and a changed hint is not overwritten on the way back.
    s.SetTaster(false);
    EXPECT_EQ(s.Hint, QStringLiteral("Taster"));
    EXPECT_EQ(s.Typ(), Druckschalter);
    EXPECT_EQ(s.HotkeyActions->size(), 5);
}

TEST_F(SwitchTest, TypeAndTurnDecideTheSize) {
    TSchalter s;
    // The large rockers are stretched into the size the element has.
    s.SetTyp(Wippe1);
    // This type's own picture is far larger than the element, yet the size stays: the picture is
    // scaled to the element and not the other way round.
    EXPECT_EQ(s.size(), QSize(33, 46));
    EXPECT_TRUE(s.GetBisteHSkalierbar());
    EXPECT_TRUE(s.GetBisteVSkalierbar());
    s.resize(60, 80);
    s.SetTyp(Drucktaster);
    // The 60 x 80 set before is dropped, since a type with a fixed picture imposes its own size:
    // 33 x 33 plus 6.
    EXPECT_EQ(s.size(), QSize(39, 39));
    // Rotation is a plain field and resizes nothing by itself; the following SetTyp works out the
    // size with it. A quarter turn exchanges the sides, so 33 x 46 becomes 46 x 33.
    s.Rotation = 1;
    s.SetTyp(Kippschalter2);
    EXPECT_EQ(s.size(), QSize(46, 33));
    // Looks other than the built-in pictures keep any size.
    s.Look = lookLamp;
    // In the other looks the size belongs to the user, so the change of type below must not bring
    // back 39 x 39.
    s.resize(80, 30);
    s.SetTyp(Drucktaster);
    EXPECT_EQ(s.size(), QSize(80, 30));
}

TEST_F(SwitchTest, FrameDialogResizesToTheNewFrame) {
    TSchalter s;
    s.Look = lookButton;
    // Look is a plain field. ApplyLook has to follow it before the button is shown or hidden and
    // laid out to match.
    s.ApplyLook();
    // The runner replaces the modal frame dialog: it enters a border of 5 and closes with OK. It
    // captures nothing, so it can serve both calls below.
    TPanelDlg::SetModalRunner([](TPanelDlg& d) {
        d.se_Border->setValue(5);
        return mrOk;
    });
    s.ShowFrameDialog();
    // The button look keeps its size; the button follows the new frame.
    EXPECT_EQ(s.size(), QSize(33, 46));
    // The button fills the inside of the frame: 33 - 2 * 5 = 23 wide and 46 - 2 * 5 = 36 high.
    EXPECT_EQ(s.Button()->geometry(), QRect(5, 5, 23, 36));
    s.Look = lookPicture;
    s.ApplyLook();
    s.ShowFrameDialog();
    // The runner is static and this fixture's TearDown does not clear it, so the test does so
    // itself.
    TPanelDlg::SetModalRunner({});
    // In the picture look the element grows around its picture instead: 27 + 2 * 5 = 37 and 40 + 2
    // * 5 = 50.
    EXPECT_EQ(s.size(), QSize(37, 50));
}

TEST_F(SwitchTest, MouseTogglesAtThePressOrHoldsWhilePressed) {
    TSchalter s;
    s.show();
    // The point must lie inside every size used below: the lever switch of 33 x 46 and, after the
    // change to push button mode, the element of 26 x 26.
    const QPoint middle(16, 20);
    // A switch changes at the press. The release is checked separately each time, because a change
    // at both ends would cancel itself.
    QTest::mousePress(&s, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(s.Eingeschaltet());
    QTest::mouseRelease(&s, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(s.Eingeschaltet());
    QTest::mousePress(&s, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(s.Eingeschaltet());
    QTest::mouseRelease(&s, Qt::LeftButton, {}, middle);
    // Other buttons change nothing.
    QTest::mouseClick(&s, Qt::RightButton, {}, middle);
    EXPECT_FALSE(s.Eingeschaltet());

    // From here on the press switches on and the release switches off, so the state follows the
    // finger.
    s.SetTaster(true);
    QTest::mousePress(&s, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(s.Eingeschaltet());
    // Released far outside: the element still gets the release.
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_FALSE(s.Eingeschaltet());

    // The button look passes its presses on.
    s.Look = lookButton;
    s.ApplyLook();
    // The button is a child widget lying over the element and receives the mouse first. The
    // element learns of the press just because the button hands it on; the position is in the
    // button's coordinates.
    QTest::mousePress(s.Button(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(s.Eingeschaltet());
    EXPECT_TRUE(s.Button()->Lowered());
    QTest::mouseRelease(s.Button(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(s.Eingeschaltet());

    // In the designer the element takes no input.
    s.SetTaster(false);
    // User edit is the designer's mode. Switch mode is set first, since a click on a push button
    // would end in the off state anyway and prove nothing.
    s.SetUserEdit(true);
    s.Look = lookPicture;
    s.ApplyLook();
    QTest::mouseClick(&s, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(s.Eingeschaltet());
}

TEST_F(SwitchTest, WheelSwitchesOnlyInSwitchModeAndRepaintsOnlyOnChange) {
    CountingSwitch s;
    s.show();
    // The event goes straight to the element, and 120 is one notch of an ordinary wheel. The
    // result tells whether the element accepted the event; an ignored one would travel on to a
    // parent and could scroll it.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(10, 10), s.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&s, &e);
        return e.isAccepted();
    };
    EXPECT_TRUE(wheel(120));
    EXPECT_TRUE(s.Eingeschaltet());
    // The count is taken after the first notch has switched on. A second notch upwards asks for
    // the state already reached, so no further paint may follow.
    const int paints = s.Paints;
    wheel(120);
    EXPECT_EQ(s.Paints, paints);
    wheel(-120);
    EXPECT_FALSE(s.Eingeschaltet());
    s.SetTaster(true);
    // In push button mode the wheel event is still accepted but has no effect, because a notch has
    // no release that could end a hold.
    EXPECT_TRUE(wheel(120));
    EXPECT_FALSE(s.Eingeschaltet());
}

TEST_F(SwitchTest, KeysWhileFocusedSwitchOrHold) {
    // In switch mode Space toggles, PageUp switches on and PageDown switches off, all at the
    // press. In push mode the same keys hold the button until they are released, whichever
    // direction they stand for. Other keys such as A or Return do nothing.
    const struct {
        bool push;
        Qt::Key key;
        bool before;
        bool afterPress;
        bool afterRelease;
    } cases[] = {
        {false, Qt::Key_Space, false, true, true},     {false, Qt::Key_Space, true, false, false},
        {false, Qt::Key_PageUp, false, true, true},    {false, Qt::Key_End, true, true, true},
        {false, Qt::Key_PageDown, true, false, false}, {false, Qt::Key_Home, false, false, false},
        {false, Qt::Key_A, false, false, false},       {true, Qt::Key_Space, false, true, false},
        {true, Qt::Key_PageDown, false, true, false},  {true, Qt::Key_Home, false, true, false},
        {true, Qt::Key_Return, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "push " << c.push << " key " << c.key << " from " << c.before);
        TSchalter s;
        s.SetTaster(c.push);
        s.show();
        // The state is set after the mode, so the change of mode cannot disturb the starting state
        // of the case.
        s.SetEingeschaltet(c.before);
        QTest::keyPress(&s, c.key);
        EXPECT_EQ(s.Eingeschaltet(), c.afterPress);
        QTest::keyRelease(&s, c.key);
        EXPECT_EQ(s.Eingeschaltet(), c.afterRelease);
        // Holding by key must not leave the mouse grabbed, or Qt would send all later mouse events
        // to this element.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

TEST_F(SwitchTest, HotkeyActionsOfBothModes) {
    const uint16_t keyA = 'A';
    // Action 4 goes to the default state, so the same action switches on in one row and off in the
    // other. In push mode action 1 holds while the key is down. Action 2 has no text in the push
    // button's list, yet it switches on and the release leaves it on.
    const struct {
        bool push;
        int action;
        bool defaultState;
        bool before;
        bool afterPress;
        bool afterRelease;
    } cases[] = {
        {false, 1, false, false, true, true}, {false, 1, false, true, false, false},
        {false, 2, false, false, true, true}, {false, 3, false, true, false, false},
        {false, 4, true, false, true, true},  {false, 4, false, true, false, false},
        {false, 0, false, true, true, true},  {true, 1, false, false, true, false},
        {true, 2, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "push " << c.push << " action " << c.action);
        TSchalter s;
        s.SetTaster(c.push);
        s.DefaultState = c.defaultState;
        s.SetEingeschaltet(c.before);
        // Slot 9 is the last of the ten, so the search for a matching key has to run through the
        // whole list.
        Hotkey(s, 9).KeyCode = keyA;
        Hotkey(s, 9).ActionIndex = c.action;
        // Hotkeys arrive through the panel and not through the focus, which is why the element
        // need not be shown here.
        s.PanelKeyDown(keyA, 0);
        EXPECT_EQ(s.Eingeschaltet(), c.afterPress);
        s.PanelKeyUp(keyA, 0);
        EXPECT_EQ(s.Eingeschaltet(), c.afterRelease);
    }
}

TEST_F(SwitchTest, StateKeyIsKeptForSwitchesOnly) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    const QString section = QStringLiteral("MainModul.MAIN.S1");
    TSchalter s;
    s.ElementName = QStringLiteral("S1");
    // With true the call asks whether the key is there; nothing has been saved so far, so the
    // answer is no.
    EXPECT_FALSE(s.LoadState(ini, QStringLiteral("MainModul.MAIN"), true));
    s.SetEingeschaltet(true);
    s.SaveState(ini, QStringLiteral("MainModul.MAIN"));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Status"), {}), QStringLiteral("1"));
    EXPECT_TRUE(s.LoadState(ini, QStringLiteral("MainModul.MAIN"), true));
    // The state is turned round before loading, so that on can come from the file alone.
    s.SetEingeschaltet(false);
    EXPECT_TRUE(s.LoadState(ini, QStringLiteral("MainModul.MAIN"), false));
    EXPECT_TRUE(s.Eingeschaltet());
    // A missing key gives the default state.
    s.ElementName = QStringLiteral("S2");
    s.DefaultState = false;
    // The element is still on from the load above, so off shows that the default state was really
    // applied. The load itself reports success even though the key is missing.
    EXPECT_TRUE(s.LoadState(ini, QStringLiteral("MainModul.MAIN"), false));
    EXPECT_FALSE(s.Eingeschaltet());

    // A push button writes nothing and reads nothing.
    TSchalter t;
    t.SetTaster(true);
    // The push button borrows the name of the saved switch, so an existing key is within its reach
    // both when saving and when loading.
    t.ElementName = QStringLiteral("S1");
    t.SetEingeschaltet(true);
    t.SaveState(ini, QStringLiteral("MainModul.MAIN"));
    t.ElementName = QStringLiteral("T1");
    t.SaveState(ini, QStringLiteral("MainModul.MAIN"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("MainModul.MAIN.T1")));
    t.ElementName = QStringLiteral("S1");
    t.SetEingeschaltet(false);
    // A push button needs no key, so nothing counts as missing and the check succeeds.
    EXPECT_TRUE(t.LoadState(ini, QStringLiteral("MainModul.MAIN"), true));
    EXPECT_TRUE(t.LoadState(ini, QStringLiteral("MainModul.MAIN"), false));
    // The key of S1 says "1" and the button stays off, so the stored value was not read.
    EXPECT_FALSE(t.Eingeschaltet());
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Status"), {}), QStringLiteral("1"));
}

TEST_F(SwitchTest, UserPictureRecordIsByteExactAndEndsWhereTheNextElementBegins) {
    TSchalter s;
    s.Look = lookUserPicture;
    // Two pixels take 6 bytes as blue, green, red, and a BMP row is padded to a multiple of 4, so
    // the row has 8 bytes. With 54 bytes of headers the file size is 62, the 3e in the expected
    // bytes.
    s.OnPicture.Image = Pixels(2, 1, {0xFFFF0000, 0xFF0000FF});
    // One pixel takes 3 bytes and one of padding, so this file has 54 + 4 = 58 bytes, the 3a in
    // its header.
    s.OffPicture.Image = Pixels(1, 1, {0xFFFFFFFF});
    // clang-format off
    const QByteArray expected = QByteArray::fromHex(
        "00" "04" "08"                                    // colour set, type, default state
        "08" "06" "05" "436c69636b"                       // no button look, caption "Click"
        "c0c0c000" "80808000" "00" "01"                   // colours, gradient and text style
        "0221" "022e"                                     // 33 x 46
        "05" "417269616c" "0000000000000000000000000000000000000000000000000000"  // font name
        "f4ff" "00" "00000000"                            // height, style, colour
        "0200" "00"                                       // look 2, no turn
        "424d" "3e000000" "00000000" "36000000"           // on picture: 2 x 1, 24 bits
        "28000000" "02000000" "01000000" "0100" "1800" "00000000" "08000000"
        "00000000" "00000000" "00000000" "00000000"
        "0000ff" "ff0000" "0000"
        "424d" "3a000000" "00000000" "36000000"           // off picture: 1 x 1, 24 bits
        "28000000" "01000000" "01000000" "0100" "1800" "00000000" "04000000"
        "00000000" "00000000" "00000000" "00000000"
        "ffffff" "00");
    // clang-format on
    EXPECT_EQ(ClassPart(s).toHex(), expected.toHex());

    // Followed by a second element and a sentinel, all three come back.
    TSchalter second;
    second.SetTyp(Drehschalter);
    // The pictures carry their own length in the BMP header. A reader that took the rest of the
    // stream for the picture would swallow the second element, which is why one follows.
    ValueWriter w(StreamKind::Memory);
    s.SaveToStream(w);
    second.SaveToStream(w);
    w.WriteRawInt32(0x5A5A5A5A);
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    TSchalter a, b;
    a.LoadFromStream(r, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    // The sentinel lies behind both records. It comes out right just when each load stopped
    // exactly at the end of its own bytes.
    EXPECT_EQ(r.ReadRawInt32(), 0x5A5A5A5A);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(a.Look, lookUserPicture);
    // QImage compares the pixel format as well, and a picture read from a BMP may arrive in
    // another one, so both sides are brought to RGB32 first.
    EXPECT_EQ(a.OnPicture.Image.convertToFormat(QImage::Format_RGB32), s.OnPicture.Image);
    EXPECT_EQ(a.OffPicture.Image.convertToFormat(QImage::Format_RGB32), s.OffPicture.Image);
    EXPECT_EQ(b.Typ(), Drehschalter);
    // Saving the loaded element must give the same bytes again, which covers the properties not
    // checked one by one.
    EXPECT_EQ(Record(a), Record(s));
}

TEST_F(SwitchTest, EveryLookRoundTripsAndLoadingShowsTheDefaultState) {
    // Each case pairs a function that sets up an element with one that checks the loaded copy; the
    // loop below does the saving and loading for all of them.
    struct Case {
        const char* name;
        std::function<void(TSchalter&)> set;
        std::function<void(const TSchalter&)> check;
    } cases[] = {
        {"pictures",
         [](TSchalter& s) {
             // The turn is set before the type, because SetTyp works out the size and takes the
             // turn into account.
             s.Rotation = 3;
             s.SetFarbe(blau);
             s.SetTyp(Drehschalter2);
         },
         [](const TSchalter& s) {
             EXPECT_EQ(s.Farbe(), blau);
             EXPECT_EQ(s.Typ(), Drehschalter2);
             EXPECT_EQ(s.Rotation, 3);
             // The picture is 50 x 50 and the frame adds 6; being square, it keeps its size under
             // the turn.
             EXPECT_EQ(s.size(), QSize(56, 56));
         }},
        {"button",
         [](TSchalter& s) {
             s.Look = lookButton;
             s.ApplyLook();
             s.Button()->SetCaption(QStringLiteral("Los"));
             s.Button()->SetBeginColor(0x0000FF);
             s.Button()->SetEndColor(0x00FF00);
             s.Button()->SetGradientStyle(gsVertical);
             s.Button()->SetTextStyle(tsInset);
             s.ButtonFont.Name = QStringLiteral("Courier New");
             s.ButtonFont.Style = fsBold | fsUnderline;
             s.ButtonFont.Color = 0x123456;
             // The size is set last and has to survive, since the button look imposes none of its
             // own.
             s.resize(80, 30);
         },
         [](const TSchalter& s) {
             EXPECT_EQ(s.Look, lookButton);
             EXPECT_TRUE(s.Button()->isVisibleTo(&s));
             EXPECT_EQ(s.Button()->Caption(), QStringLiteral("Los"));
             EXPECT_EQ(s.Button()->GradientStyle(), gsVertical);
             EXPECT_EQ(s.Button()->TextStyle(), tsInset);
             EXPECT_EQ(s.ButtonFont.Name, QStringLiteral("Courier New"));
             EXPECT_EQ(s.ButtonFont.Style, fsBold | fsUnderline);
             EXPECT_EQ(s.size(), QSize(80, 30));
             // The button is laid out inside the frame of 3 pixels: 80 - 6 = 74 and 30 - 6 = 24.
             EXPECT_EQ(s.Button()->geometry(), QRect(3, 3, 74, 24));
         }},
        {"lamp",
         [](TSchalter& s) {
             s.Look = lookLamp;
             s.Lamp.LedPlasticColor = 0x00A0FF;
             s.Lamp.LedClass = ialcTrapezium;
             s.Lamp.Angle = 2700;
             s.Lamp.OuterBorderDepth = 5;
         },
         [](const TSchalter& s) {
             EXPECT_EQ(s.Look, lookLamp);
             EXPECT_FALSE(s.Button()->isVisibleTo(&s));
             EXPECT_EQ(s.Lamp.LedPlasticColor, 0x00A0FFu);
             EXPECT_EQ(s.Lamp.LedClass, ialcTrapezium);
             EXPECT_EQ(s.Lamp.Angle, 2700);
             EXPECT_EQ(s.Lamp.OuterBorderDepth, 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSchalter s;
        c.set(s);
        // The default state is on and the saved element is off, so the two sources of the loaded
        // state can be told apart.
        s.DefaultState = true;
        // The state it has when saved does not come back; the default state does.
        s.SetEingeschaltet(false);
        ValueWriter w(StreamKind::Memory);
        s.SaveToStream(w);
        // The sentinel shows for each look that loading stops at the end of the record; the looks
        // store different amounts of data.
        w.WriteRawUInt8(0xA5);
        ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
        TSchalter back;
        back.LoadFromStream(r, kFormatVersion);
        EXPECT_EQ(r.ReadRawUInt8(), 0xA5);
        c.check(back);
        EXPECT_TRUE(back.Eingeschaltet());
        // The lamp has its own on flag, which loading has to bring into line with the switch
        // state.
        EXPECT_EQ(back.Lamp.LedOn, true);
        // The loaded element is on, so the original is brought to the same state before the two
        // records are compared.
        s.SetEingeschaltet(true);
        EXPECT_EQ(Record(back), Record(s));
    }
}

TEST_F(SwitchTest, ButtonColoursAreStoredInTheirOffOrderWhileTheSwitchIsOn) {
    TSchalter s;
    s.Look = lookButton;
    s.ApplyLook();
    s.Button()->SetBeginColor(0x0000FF);
    s.Button()->SetEndColor(0x00FF00);
    // Taken while the switch is off, when the button shows its colours in the order they were set.
    const QByteArray off = ClassPart(s);
    s.SetEingeschaltet(true);
    // Switching on exchanges the begin and end colour of the gradient, so reading the colour from
    // the button gives a different answer depending on the state.
    EXPECT_EQ(s.Button()->BeginColor(), 0x00FF00u);
    // Saving has to undo the exchange. If the shown order were stored, each save in the on state
    // would turn the colours round for the next load.
    EXPECT_EQ(ClassPart(s), off);

    // A record read with the default state on shows the exchanged colours and returns to the
    // stored ones when switched off.
    s.DefaultState = true;
    ValueReader r(Record(s), StreamKind::Memory, kFormatVersion);
    TSchalter back;
    back.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(back.Button()->BeginColor(), 0x00FF00u);
    // Switching off has to lead back to the stored colours, so loading must exchange them once and
    // not simply store them as shown.
    back.SetEingeschaltet(false);
    EXPECT_EQ(back.Button()->BeginColor(), 0x0000FFu);
    EXPECT_EQ(back.Button()->EndColor(), 0x00FF00u);
}

TEST_F(SwitchTest, OlderRecordsReadUpToTheirVersion) {
    // Version 1: the base record had the z-order and the transparency only.
    ValueWriter v1(StreamKind::Memory);
    // An integer and a Boolean make up the entire base part at this version. The class's own part
    // has three more bytes: colour set, type and default state.
    v1.WriteInteger(0);
    v1.WriteBoolean(false);
    v1.WriteRawUInt8(rot);
    v1.WriteRawUInt8(Wippschalter);
    v1.WriteBoolean(true);
    // Version 2 adds the button; this one is shown.
    ValueWriter v2(StreamKind::Memory);
    v2.WriteInteger(0);
    v2.WriteBoolean(false);
    v2.WriteRawUInt8(gruen);
    v2.WriteRawUInt8(Drucktaster);
    v2.WriteBoolean(false);
    // This flag says that the button is shown. Version 2 has no look field yet, so the loader
    // derives the look from the flag.
    v2.WriteBoolean(true);
    v2.WriteString(QStringLiteral("Go"));
    v2.WriteRawInt32(0x111111);
    v2.WriteRawInt32(0x222222);
    v2.WriteRawUInt8(gsVertical);
    v2.WriteRawUInt8(tsNormal);
    // The button's size is stored and wins over the size of the type, which would be 39 x 39 here.
    v2.WriteInteger(70);
    v2.WriteInteger(25);
    WriteRawFont(v2, ElementFont());
    // Version 1 stores no size, so the element takes it from the picture, 25 x 34 plus the frame.
    // Its default state is on, while version 2 starts off, so both outcomes of loading the state
    // occur.
    const struct {
        int version;
        QByteArray bytes;
        TSchalterTyp typ;
        TSwitchLook look;
        bool state;
        QSize size;
    } cases[] = {
        {1, v1.Data(), Wippschalter, lookPicture, true, QSize(25, 34) + QSize(6, 6)},
        {2, v2.Data(), Drucktaster, lookButton, false, QSize(70, 25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        QByteArray bytes = c.bytes;
        // A byte behind the old record proves that the loader does not go on to fields added in
        // later versions.
        bytes.append(char(0x77));
        // The version is given to the reader as well as to LoadFromStream, and the two have to
        // agree.
        ValueReader r(bytes, StreamKind::Memory, uint8_t(c.version));
        TSchalter s;
        s.LoadFromStream(r, c.version);
        EXPECT_EQ(r.ReadRawUInt8(), 0x77);
        EXPECT_EQ(s.Typ(), c.typ);
        EXPECT_EQ(s.Look, c.look);
        EXPECT_EQ(s.Eingeschaltet(), c.state);
        EXPECT_EQ(s.size(), c.size);
        EXPECT_EQ(s.Button()->isVisibleTo(&s), c.look == lookButton);
    }
}

TEST_F(SwitchTest, DamagedRecordsAreRefused) {
    TSchalter good;
    good.Look = lookUserPicture;
    // One pixel keeps each embedded BMP at 58 bytes, the figure the offsets below are built on.
    good.OnPicture.Image = Pixels(1, 1, {0xFF000000});
    good.OffPicture.Image = Pixels(1, 1, {0xFFFFFFFF});
    const QByteArray record = Record(good);
    const int classStart = int(record.size() - ClassPart(good).size());
    // Counted from the end: two pictures of 58 bytes, and before them three bytes, two for the
    // look and one for the turn. A field added behind or between these would shift the offset.
    const int lookAt = int(record.size()) - 2 * 58 - 3;
    const int onPictureAt = lookAt + 3;
    // As many bytes are replaced as are put in, so the record keeps its length and the fields
    // behind the patch stay where they were.
    auto patched = [&](int at, QByteArray bytes) {
        QByteArray b = record;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // Each row damages one spot. Type 11 is one past the last, as types run from 0 to 10. A BMP
    // size of 0x38 = 56 is two less than the 58 that headers and pixel row need, and 0xffff
    // reaches far beyond the end of the record.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"colour set 5", patched(classStart, QByteArray(1, 5))},
        {"type 11", patched(classStart + 1, QByteArray(1, 11))},
        {"look 4", patched(lookAt, QByteArray::fromHex("0400"))},
        {"no BMP", patched(onPictureAt, QByteArray("XX"))},
        {"file size beyond the stream", patched(onPictureAt + 2, QByteArray::fromHex("ffff0000"))},
        {"file size below the pixels", patched(onPictureAt + 2, QByteArray::fromHex("38000000"))},
        {"cut off", record.left(record.size() - 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ValueReader r(c.bytes, StreamKind::Memory, kFormatVersion);
        TSchalter s;
        // Every kind of damage has to surface as StreamError, so a caller needs to handle a single
        // type of exception.
        EXPECT_THROW(s.LoadFromStream(r, kFormatVersion), StreamError);
    }
}

TEST_F(SwitchTest, PictureTransparencyFollowsTypeLookAndFlag) {
    TSchalter s;
    // This type's picture has no key colour, so its transparency starts out off, unlike that of a
    // new lever switch.
    s.SetTyp(Drehschalter);
    EXPECT_FALSE(s.OnPicture.Transparent);
    // In the picture look the flag makes every picture transparent until the next reload.
    s.SetBisteTransparent(false);
    EXPECT_TRUE(s.OnPicture.Transparent);
    // Loading the built-in pictures again sets the transparency from the type and so wipes out
    // what the call before did.
    s.LoadPictures();
    EXPECT_FALSE(s.OnPicture.Transparent);

    s.Look = lookUserPicture;
    s.OnPicture.Image = Pixels(2, 1, {0xFF00FF00, 0xFFFF0000});
    s.SetBisteTransparent(true);
    EXPECT_TRUE(s.OnPicture.Transparent);
    // The green pixel is the key and gets alpha 0, the red one stays opaque. With a single row the
    // top left and bottom left pixel are the same, so this case does not settle which of them
    // supplies the key.
    const QImage shown = s.OnPicture.Shown();
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    EXPECT_EQ(shown.pixel(1, 0), 0xFFFF0000u);
    // With the user's own pictures the flag is followed literally, in both directions.
    s.SetBisteTransparent(false);
    EXPECT_FALSE(s.OnPicture.Transparent);

    // Painted: a keyed lever switch shows the panel where its key is, the lever where it is not.
    TSchalter lever;
    lever.resize(lever.size());
    const QImage off = lever.grab().toImage();
    lever.SetEingeschaltet(true);
    const QImage on = lever.grab().toImage();
    EXPECT_NE(off, on);
    // The frame is 3 pixels wide, so (3, 3) is the top left pixel of the picture, which holds the
    // key colour in this type. Seeing it here would mean that the key was painted instead of left
    // out.
    EXPECT_NE(off.pixel(3, 3), kSwitchPictureKey);
}

// ---- components ----

namespace {

// A small bench for one component: it owns the component, the switch on the panel that it follows,
// and one source pin for each input.
template <class C>
struct Rig {
    Rig() : component(MakeObject<C>()) {
        component->SetFrontElement(&element);
        // The sources get their final number before their addresses are handed to the inputs;
        // growing the vector later could move them and leave the inputs pointing at freed memory.
        sources.resize(size_t(component->InputCount));
        for (int i = 0; i < component->InputCount; ++i)
            component->Inputs[size_t(i)].Source = &sources[size_t(i)];
    }
    // The voltages go to the inputs in pin order, and there may be no more of them than inputs.
    // Inputs without a value keep the one from the step before.
    void Step(std::initializer_list<Extended> volts = {}) {
        size_t i = 0;
        for (Extended v : volts) sources[i++].Value = v;
        component->Calculate();
    }
    Extended Out(int i) const { return component->Outputs[size_t(i)].Value; }
    std::unique_ptr<C> component;
    TSchalter element;
    std::vector<TBauteilPin> sources;
};

}  // namespace

TEST_F(SwitchTest, LogicSwitchDrivesOnChangeOnly) {
    Rig<TBTSchalter> rig;
    rig.component->SimStart();
    EXPECT_EQ(rig.Out(0), 0.0L);
    rig.element.SetEingeschaltet(true);
    rig.Step();
    EXPECT_EQ(rig.Out(0), 5.0L);
    // Nothing is written while the state stays.
    rig.component->Outputs[0].Value = 7.0L;
    rig.Step();
    EXPECT_EQ(rig.Out(0), 7.0L);
    rig.element.SetEingeschaltet(false);
    rig.Step();
    EXPECT_EQ(rig.Out(0), 0.0L);
    // An inverted output drives 0 V for on; the start writes the state at once.
    rig.component->Outputs[0].Inverted = true;
    // The element is on before the start, so the start itself has to deliver the inverted level
    // without a change of state in between.
    rig.element.SetEingeschaltet(true);
    rig.component->SimStart();
    EXPECT_EQ(rig.Out(0), 0.0L);
    rig.element.SetEingeschaltet(false);
    rig.Step();
    EXPECT_EQ(rig.Out(0), 5.0L);
}

TEST_F(SwitchTest, PushButtonIsSeenOnlyWhileHeld) {
    Rig<TBTTaster> rig;
    rig.element.SetTaster(true);
    rig.element.show();
    rig.component->SimStart();
    // The component samples the element's state in each step, so press, step, release and step
    // must come in this order. The point (5, 5) lies inside the push button's 26 x 26.
    QTest::mousePress(&rig.element, Qt::LeftButton, {}, QPoint(5, 5));
    rig.Step();
    EXPECT_EQ(rig.Out(0), 5.0L);
    QTest::mouseRelease(&rig.element, Qt::LeftButton, {}, QPoint(5, 5));
    rig.Step();
    EXPECT_EQ(rig.Out(0), 0.0L);
    // A press and a release between two steps are never seen.
    QTest::mouseClick(&rig.element, Qt::LeftButton, {}, QPoint(5, 5));
    rig.Step();
    EXPECT_EQ(rig.Out(0), 0.0L);
}

TEST_F(SwitchTest, SelectorsPassTheChosenInputEveryStep) {
    Rig<TBTAnalogSchalter> rig;
    // Off selects the first input and on the second. Different voltages on the two show which one
    // was passed.
    rig.Step({1.5L, 3.0L});
    EXPECT_EQ(rig.Out(0), 1.5L);
    rig.element.SetEingeschaltet(true);
    rig.Step({1.5L, 3.0L});
    EXPECT_EQ(rig.Out(0), 3.0L);
    // The switch has not moved, just the input has. Unlike the logic switch, the selector must
    // copy its input in each step.
    rig.Step({1.5L, 4.25L});
    EXPECT_EQ(rig.Out(0), 4.25L);

    Rig<TBTAnalogTaster2> router;
    // The reverse direction: one input goes to one of two outputs, and the one not chosen is
    // driven to 0 V instead of keeping its last value. Off leads to the second output, on to the
    // first.
    router.Step({2.0L});
    EXPECT_EQ(router.Out(1), 2.0L);  // "A0"
    EXPECT_EQ(router.Out(0), 0.0L);  // "A1"
    router.element.SetEingeschaltet(true);
    router.Step({2.0L});
    EXPECT_EQ(router.Out(0), 2.0L);
    EXPECT_EQ(router.Out(1), 0.0L);
}

TEST_F(SwitchTest, ComponentsNameTheirPinsAndPrefixesByLanguage) {
    struct Case {
        // A factory is stored and not a component, because the prefix depends on the language in
        // force when the component is made.
        std::function<std::unique_ptr<TIOBauteil>()> make;
        QStringList inputs, outputs;
        const char* prefixes[3];
        int help;
    } cases[] = {
        {[] { return MakeObject<TBTSchalter>(); }, {}, {QString()}, {"S", "SW", "IN"}, 18100},
        {[] { return MakeObject<TBTTaster>(); }, {}, {QString()}, {"T", "PB", "BP"}, 18105},
        {[] { return MakeObject<TBTAnalogSchalter>(); },
         {"E0", "E1"},
         {QString()},
         {"SB", "SWB", "CM"},
         18165},
        {[] { return MakeObject<TBTAnalogTaster>(); }, {"E0", "E1"}, {QString()}, {"TB", "PBB", "BP"}, 18165},
        {[] { return MakeObject<TBTAnalogSchalter2>(); },
         {QString()},
         {"A1", "A0"},
         {"SA", "SWA", "INA"},
         18170},
        {[] { return MakeObject<TBTAnalogTaster2>(); },
         {QString()},
         {"A1", "A0"},
         {"TA", "PBA", "PBA"},
         18170},
    };
    for (const Case& c : cases) {
        for (uint8_t language = 0; language < 3; ++language) {
            // The language has to be set before the component is created; changing it afterwards
            // would test the prefix of the previous round.
            LanguageIndex = language;
            const auto component = c.make();
            SCOPED_TRACE(testing::Message() << component->ClassName() << " language " << int(language));
            QStringList inputs, outputs;
            for (const TBauteilPin& p : component->Inputs) inputs << p.Name();
            for (const TBauteilPin& p : component->Outputs) outputs << p.Name();
            // A lone QString() in the table stands for one pin without a name, while {} means no
            // pin at all, so the number of pins is checked too.
            EXPECT_EQ(inputs, c.inputs);
            EXPECT_EQ(outputs, c.outputs);
            EXPECT_EQ(QString(component->DesignatorPrefix), QString::fromUtf8(c.prefixes[language]));
            EXPECT_EQ(component->HelpContext, c.help);
            EXPECT_EQ(QString(component->FrontClassName), QStringLiteral("TSchalter"));
            EXPECT_FALSE(component->GetDefaultCaption().isEmpty());
        }
    }
    LanguageIndex = 0;
    // "A0" is drawn on top: the standard layout puts the last output highest.
    auto router = MakeObject<TBTAnalogSchalter2>();
    // Y grows downwards, so the smaller value is the higher pin.
    EXPECT_LT(router->Outputs[1].Y, router->Outputs[0].Y);
}

// Paint and ShowState both draw the symbol, and ShowState also records the state it has drawn in
// ShownState.
TEST_F(SwitchTest, SymbolShowsTheElementStateAfterShowState) {
    const std::vector<std::function<std::unique_ptr<TBTSwitchBase>()>> makers = {
        [] { return MakeObject<TBTSchalter>(); },        [] { return MakeObject<TBTTaster>(); },
        [] { return MakeObject<TBTAnalogSchalter>(); },  [] { return MakeObject<TBTAnalogTaster>(); },
        [] { return MakeObject<TBTAnalogSchalter2>(); }, [] { return MakeObject<TBTAnalogTaster2>(); },
    };
    for (const auto& make : makers) {
        auto c = make();
        SCOPED_TRACE(c->ClassName());
        TSchalter element;
        c->SetFrontElement(&element);
        // Draws the component onto a fresh white picture by one of the two ways, so that two
        // results can be compared pixel by pixel.
        auto render = [&](bool viaShowState) {
            QImage image(200, 200, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            // The shift puts the component at (40, 20) whatever position it has, so the whole
            // symbol falls inside the picture.
            p.translate(40 - c->X, 20 - c->Y);
            viaShowState ? c->ShowState(p) : c->Paint(p);
            // The painter has to finish before the picture is handed back; a QImage should not be
            // copied while a painter is still active on it.
            p.end();
            return image;
        };
        const QImage off = render(false);
        element.SetEingeschaltet(true);
        // The component is not told of the new state; ShowState has to fetch it from the element
        // it is connected to.
        const QImage on = render(true);
        EXPECT_TRUE(c->ShownState);
        EXPECT_NE(off, on);
        // For looking at the symbols: ZEN_PNG_DIR names a folder.
        if (const QString dir = qEnvironmentVariable("ZEN_PNG_DIR"); !dir.isEmpty()) {
            off.save(dir + QStringLiteral("/%1_off.png").arg(QString::fromLatin1(c->ClassName())));
            on.save(dir + QStringLiteral("/%1_on.png").arg(QString::fromLatin1(c->ClassName())));
        }
        element.SetEingeschaltet(false);
        // This rendering has to run before the next line, since ShowState is what brings
        // ShownState back to off.
        EXPECT_NE(render(true), on);
        EXPECT_FALSE(c->ShownState);
    }
}
