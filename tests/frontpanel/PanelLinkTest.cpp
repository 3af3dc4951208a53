// The main window's side of the panel window: keeping it on the screen after a project was
// opened and the grid buttons that follow the editor's grid step.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>

#include "frontpanel/DecorElements.h"
#include "frontpanel/Design.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/MediaPlayer.h"
#include "frontpanel/PanelLink.h"
#include "frontpanel/Projektor.h"
#include "frontpanel/Tabelle.h"

TEST(PanelLink, KeptOnScreenMovesEachEdgeBackAsFarAsNeeded) {
    // On this screen a frame of 300 x 200 fits up to x = 1280 - 300 = 980 and y = 1024 - 200 =
    // 824. The frame at 1100 goes back to 980, while one exactly at the limit stays. If the frame
    // is larger than the screen, the left and top edges win: 1500 wide would give -220 from the
    // right edge, but the result is 0.
    const QRect screen(0, 0, 1280, 1024);
    const struct {
        const char* where;
        QRect frame;
        QPoint expected;
    } cases[] = {
        {"inside", {100, 80, 300, 200}, {100, 80}},
        {"touching the bottom right corner", {980, 824, 300, 200}, {980, 824}},
        {"left of the screen", {-40, 80, 300, 200}, {0, 80}},
        {"above the screen", {100, -5, 300, 200}, {100, 0}},
        {"partly past the right edge", {1100, 80, 300, 200}, {980, 80}},
        {"partly past the bottom edge", {100, 900, 300, 200}, {100, 824}},
        {"entirely beyond the bottom right corner", {3000, 2000, 300, 200}, {980, 824}},
        {"wider and taller than the screen", {-200, 50, 1500, 1100}, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(KeptOnScreen(c.frame, screen), c.expected) << c.where;
    // A screen that does not start at the origin.
    EXPECT_EQ(KeptOnScreen({0, 0, 100, 100}, {1280, 0, 1024, 768}), QPoint(1280, 0));
}

TEST(PanelLink, KeepOnScreenMovesThePanelWindowOntoThePrimaryScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    PanelLink link;
    TFrontplatte& window = link.Window();
    // Starts about 150 pixels past the right edge and 30 above the top, so both directions need a
    // correction.
    window.setGeometry(area.right() - 50, area.top() - 30, 200, 150);
    link.KeepOnScreen();
    // The outer frame is what has to fit, title bar and borders included, so it is compared and
    // not the inner geometry.
    const QRect frame = window.frameGeometry();
    EXPECT_EQ(frame.right(), area.right());
    EXPECT_EQ(frame.top(), area.top());
    // With the frame's size on both sides this comes down to the inner size still being 200 x 150:
    // the window is moved, not resized.
    EXPECT_EQ(frame.size(), QSize(200, 150) + (frame.size() - window.geometry().size()));
}

TEST(PanelLink, GridButtonsPressTheStepOfFourEightSixteenOrThirtyTwoAndNoneForOthers) {
    PanelLink link;
    // The buttons are found by object name, SB_R4 to SB_R32, so renaming one breaks this lookup.
    auto button = [&](int step) { return link.Window().findChild<QToolButton*>(QStringLiteral("SB_R%1").arg(step)); };
    for (int step : {4, 8, 16, 32}) ASSERT_NE(button(step), nullptr) << step;
    const struct {
        int step;
        int pressed;  // 0: none
    } cases[] = {{8, 8}, {10, 0}, {32, 32}, {1, 0}, {16, 16}, {0, 0}, {4, 4}};
    // One link serves all cases, so their order matters: 10 follows 8 and has to release the
    // pressed button, and so does 1 after 32. All four buttons are looked at after each step.
    for (const auto& c : cases) {
        link.SetGridButtons(c.step);
        for (int step : {4, 8, 16, 32}) EXPECT_EQ(button(step)->isChecked(), step == c.pressed) << c.step << " " << step;
    }
    // The buttons still act as one group afterwards: pressing one releases the other.
    link.SetGridButtons(10);
    button(8)->click();
    link.SetGridButtons(16);
    button(4)->click();
    EXPECT_TRUE(button(4)->isChecked());
    EXPECT_FALSE(button(16)->isChecked());
    EXPECT_FALSE(button(8)->isChecked());
    GridStep = 16;  // as every other test finds it
}

TEST(PanelLink, StandAloneBuildGetsThePictureFilesOfAllDesignsAndTheWindowFiles) {
    PanelLink link;
    TDesign& main = *link.MainDesign();
    // The cast to a reference throws if the registry makes another class, so a wrong element ends
    // the test here.
    auto& logo = dynamic_cast<TLogo&>(*main.AddElement(QStringLiteral("TLogo")));
    logo.PictureFile = QStringLiteral("C:\\Bilder\\firma.bmp");
    auto& nested = dynamic_cast<TDesign&>(*main.AddElement(QStringLiteral("TDesign")));
    auto& inner = dynamic_cast<TLogo&>(*nested.AddElement(QStringLiteral("TLogo")));
    inner.PictureFile = QStringLiteral("inner.bmp");
    // The search goes down into nested designs, and the paths come out as they were entered, with
    // no change to folder or separators.
    EXPECT_EQ(link.ElementDataFiles(), QStringList({"C:\\Bilder\\firma.bmp", "inner.bmp"}));
    // A table's templates when they are set.
    auto& table = dynamic_cast<TTabelle&>(*nested.AddElement(QStringLiteral("TTabelle")));
    table.ExcelTemplate = QStringLiteral("liste.xlt");
    EXPECT_EQ(link.ElementDataFiles(), QStringList({"C:\\Bilder\\firma.bmp", "inner.bmp", "liste.xlt"}));

    // The projector's pictures and the media player's file come through their components.
    auto& projector = dynamic_cast<TProjektor&>(*main.AddElement(QStringLiteral("TProjektor")));
    projector.PictureFiles = QStringList({"a.jpg", "b.png"});
    TBTProjektor slides;
    // Without an element the component has no files to report; the list is read from the element
    // when asked for.
    EXPECT_EQ(slides.BundledFiles(), QStringList());
    slides.FrontElement = &projector;
    EXPECT_EQ(slides.BundledFiles(), QStringList({"a.jpg", "b.png"}));
    auto& player = dynamic_cast<TMediPlayer&>(*main.AddElement(QStringLiteral("TMediPlayer")));
    TBTMediaPlayer media;
    media.FrontElement = &player;
    EXPECT_EQ(media.BundledFiles(), QStringList());
    player.FileName = QStringLiteral("/nowhere/ton.wav");
    // An element without a file name adds nothing. Once a name is set there is one entry, and just
    // the count is compared, not the form of the path.
    EXPECT_EQ(media.BundledFiles().size(), 1);
    slides.FrontElement = nullptr;
    media.FrontElement = nullptr;

    // Unset options leave no empty entries in the list; with both set, the help file comes before
    // the icon.
    EXPECT_EQ(link.WindowFiles(), QStringList());
    link.Window().Options.HelpFile = QStringLiteral("hilfe.chm");
    link.Window().Options.IconFile = QStringLiteral("motor.ico");
    EXPECT_EQ(link.WindowFiles(), QStringList({"hilfe.chm", "motor.ico"}));
}
