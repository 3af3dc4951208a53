// The palette's layout, painting, hit tests and placing stream; stepping through the library
// menu; the library panel of a main window: categories, placing from the palette, the macro
// library with its delete command, and adding a searched component.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <csignal>
#include <set>

#include "AppFixture.h"
#include "app/ClassRegistration.h"
#include "app/LibraryPanel.h"
#include "app/Palette.h"
#include "app/SheetView.h"
#include "app/SignalClose.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/IniFile.h"

namespace {

const ClassRegistry& Registry() {
    static const ClassRegistry registry = [] {
        ClassRegistry r;
        registerProgramClasses(r);
        return r;
    }();
    return registry;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A bibo holding one default object of each class, read from generated library bytes.
void Fill(TBibo& bibo, const QStringList& classes) {
    bibo.Clear();
    bibo.ReadLibrary(GenerateLibraryBytes(classes, Registry()));
}

QStringList ClassNames(const TBibo& bibo) {
    QStringList names;
    for (const auto& item : bibo.Items()) names.append(QString::fromLatin1(item->ClassName()));
    return names;
}

std::vector<TIOBauteil*> Components(const TPlatine& sheet) {
    std::vector<TIOBauteil*> list;
    for (const auto& o : sheet.Objects())
        if (auto* c = dynamic_cast<TIOBauteil*>(o.get())) list.push_back(c);
    return list;
}

// A press and release of `button` at `at`, as the window system delivers them.
void Click(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint at) {
    const QPointF local(at), global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

}  // namespace

TEST(PaletteLayout, SlotsSymbolsAndTextRows) {
    TBibo bibo(Registry());
    // An LED has inputs only, an AND gate inputs and outputs.
    Fill(bibo, {"TBTLed", "TBTAnd"});
    ASSERT_EQ(bibo.Items().size(), 2u);
    bibo.LogicalWidth = 600;
    bibo.RelayoutItems();
    ASSERT_EQ(bibo.ItemBottoms.size(), 2u);
    int y = 20;
    for (size_t i = 0; i < 2; ++i) {
        TBauteil& item = *bibo.Items()[i];
        const QRect b = item.GetBounds();
        const auto& c = dynamic_cast<TIOBauteil&>(item);
        const int x = 600 / 2 - b.width() / 2 + 20 + (c.InputCount > 0 && c.OutputCount > 0 ? 30 : 0);
        EXPECT_EQ(QPoint(item.X, item.Y), QPoint(x, y)) << i;
        EXPECT_EQ(bibo.ItemBottoms[i], y + b.height() + 75) << i;
        y = bibo.ItemBottoms[i] + 45;
        for (const auto& pin : c.Outputs) EXPECT_TRUE(pin.Connected);
        for (const auto& pin : c.Inputs) EXPECT_TRUE(pin.Connected);
    }
    EXPECT_EQ(bibo.CursorY, y);

    // Text only: rows of 99 from the top.
    bibo.TextOnly = true;
    bibo.RelayoutItems();
    EXPECT_EQ(bibo.ItemBottoms, (std::vector<int>{99, 198}));
    EXPECT_EQ(bibo.CursorY, 198);
    EXPECT_EQ(bibo.ToPixels(254), 80);
}

TEST(PaletteLayout, HitTestsFollowTheSlots) {
    TBibo bibo(Registry());
    Fill(bibo, {"TBTAnd", "TBTOr"});
    bibo.TextOnly = true;  // bottoms 99 and 198 units: 31 and 62 pixels
    bibo.RelayoutItems();
    const struct {
        QPoint pixel;
        int item;
        bool help, info;
    } cases[] = {
        {{100, 0}, 0, false, false},  {{100, 30}, 0, false, false}, {{5, 25}, 0, true, false},
        {{5, 10}, 0, false, true},    {{100, 33}, 1, false, false}, {{5, 60}, 1, true, false},
        {{20, 60}, 1, false, false},  {{5, 45}, 1, false, true},    {{20, 45}, 1, false, false},
        {{100, 70}, -1, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bibo.ItemAt(c.pixel), c.item) << c.pixel.x() << "," << c.pixel.y();
        EXPECT_EQ(bibo.HitHelpBox(c.pixel), c.help) << c.pixel.x() << "," << c.pixel.y();
        EXPECT_EQ(bibo.HitInfoBox(c.pixel), c.info) << c.pixel.x() << "," << c.pixel.y();
    }
}

TEST(PalettePaint, BackgroundSeparatorsAndTextOnlyView) {
    TBibo bibo(Registry());
    Fill(bibo, {"TBTAnd"});
    QImage image(190, 200, QImage::Format_RGB32);
    auto paint = [&](bool enabled) {
        image.fill(Qt::black);
        QPainter p(&image);
        bibo.Paint(p, image.width(), image.height(), enabled);
    };
    paint(true);
    // Top of the background $FFFAFA (blue, green, red bytes), then the grey separator under the
    // first item, drawn 4 units below its slot.
    EXPECT_EQ(image.pixelColor(180, 0), QColor(250, 250, 255));
    auto grey = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.red() == c.green() && std::abs(c.red() - 128) < 16 && std::abs(c.blue() - 128) < 16;
    };
    const int separator = bibo.ToPixels(bibo.ItemBottoms[0] + 4);
    EXPECT_TRUE(grey(180, separator)) << separator;
    // The symbol is drawn: some pixel inside the item's bounds is not background.
    const QRect b = bibo.Items()[0]->GetBounds();
    bool symbol = false;
    for (int y = bibo.ToPixels(b.top()); y < bibo.ToPixels(b.bottom()); ++y)
        for (int x = bibo.ToPixels(b.left()); x < bibo.ToPixels(b.right()); ++x)
            symbol = symbol || image.pixelColor(x, y).red() < 100;
    EXPECT_TRUE(symbol);

    // Text only: no symbols, and the separator moves up to its row.
    bibo.TextOnly = true;
    paint(true);
    EXPECT_EQ(bibo.ItemBottoms[0], 99);
    EXPECT_TRUE(grey(180, bibo.ToPixels(95 + 4)));
    // Disabled: silver.
    paint(false);
    EXPECT_EQ(image.pixelColor(180, 0), QColor(192, 192, 192));
    // Locked: nothing is painted at all.
    image.fill(Qt::black);
    bibo.PaintLocked = true;
    {
        QPainter p(&image);
        bibo.Paint(p, image.width(), image.height(), true);
    }
    EXPECT_EQ(image.pixelColor(180, 0), QColor(Qt::black));
}

TEST(PalettePaint, AnItemWithMakersInformationCarriesTheInformationBox) {
    TBibo bibo(Registry());
    Fill(bibo, {"TBTAnd"});
    QImage plain(190, 200, QImage::Format_RGB32), marked(190, 200, QImage::Format_RGB32);
    for (QImage* image : {&plain, &marked}) {
        const bool info = image == &marked;
        bibo.HasInfoBox = [info](const TBauteil&) { return info; };
        QPainter p(image);
        bibo.Paint(p, image->width(), image->height(), true);
    }
    // Only the square above the help box differs; both sit on the separator, 4 units below the
    // slot.
    const int bottom = bibo.ItemBottoms[0] + 4;
    int differing = 0, elsewhere = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == marked.pixel(x, y)) continue;
            const bool inBox = x <= bibo.ToPixels(46) && y >= bibo.ToPixels(bottom - 94) && y <= bibo.ToPixels(bottom - 41);
            ++(inBox ? differing : elsewhere);
        }
    EXPECT_GT(differing, 10);
    EXPECT_EQ(elsewhere, 0);
}

TEST(PalettePlacing, StreamHoldsOneObjectAtTheOriginWithoutPanelData) {
    TBibo bibo(Registry());
    Fill(bibo, {"TBTAnd"});
    bibo.LogicalWidth = 600;
    bibo.RelayoutItems();
    TBauteil& item = *bibo.Items()[0];
    const QPoint at(item.X, item.Y);
    ASSERT_NE(at, QPoint(0, 0));
    const QByteArray stream = TBibo::PlacingStream(item);
    EXPECT_EQ(QPoint(item.X, item.Y), at);

    ValueReader r(stream, StreamKind::Memory, kFormatVersion);
    EXPECT_EQ(r.ReadInteger(), 1);
    EXPECT_EQ(r.ReadString(), QStringLiteral("TBTAnd"));
    std::unique_ptr<TBauteil> copy = Registry().Create(QStringLiteral("TBTAnd"));
    copy->ReadRecord(r);
    EXPECT_EQ(QPoint(copy->X, copy->Y), QPoint(0, 0));
    EXPECT_FALSE(r.ReadBoolean());
    EXPECT_TRUE(r.AtEnd());
}

TEST(LibraryMenu, StepsThroughEveryCategoryOnceAndWraps) {
    const auto menus = LibraryMenuLayout();
    ASSERT_EQ(menus.size(), 5u);
    EXPECT_EQ(menus[0], (std::vector<int>{16, 1, 0, 36, 22}));
    EXPECT_EQ(menus[4].back(), 49);
    const struct {
        int from;
        bool forward;
        int to;
    } cases[] = {
        {49, true, 16},   // last of "Hardware" to the first of "Frontplattenelemente"
        {16, false, 49},  // and back
        {22, true, 14},   // end of a submenu: the next one
        {35, true, 11},   // over a separator
        {11, false, 35},
        {41, true, 49},
        {-1, true, 16},   // the macro library stands before the first item
        {-1, false, 49},
    };
    for (const auto& c : cases) EXPECT_EQ(StepCategory(menus, c.from, c.forward), c.to) << c.from;

    // A full round forward visits every offered category once and never a separator.
    std::set<int> seen;
    int current = 16;
    for (int i = 0; i < 48; ++i) {
        current = StepCategory(menus, current, true);
        EXPECT_NE(current, kMenuSeparator);
        seen.insert(current);
    }
    EXPECT_EQ(current, 16);
    EXPECT_EQ(seen.size(), 48u);
    EXPECT_FALSE(seen.count(17));
    EXPECT_FALSE(seen.count(27));
}

// ---------------------------------------------------------------- the panel in a main window

class LibraryPanelTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        WriteFile(Path("VLQ_BIBO/anzeigen.bib"), GenerateLibraryBytes({"TBTAnd", "TBTOr"}, Registry()));
        WriteFile(Path("VLQ_BIBO/gatter.bib"), GenerateLibraryBytes({"TBTNand", "TBTAnd"}, Registry()));
        Start();
        window->resize(1000, 700);
        window->show();
        panel = &static_cast<LibraryPanelLink&>(window->Palette()).Panel();
        panel->AskOkCancel = [this](const QString& text, const QString& title) {
            questions_ << title << text;
            return okAnswer;
        };
    }

    // Writes a macro file with `pins` macro pins from the main sheet, which is emptied again.
    QString WriteMacro(const QString& name, int pins) {
        TPlatine& main = window->MainSheet();
        for (int i = 0; i < pins; ++i) {
            auto pin = MakeObject<TBTPin>();
            pin->MoveBy(QPoint(0, 400 * i));
            pin->PinName = QStringLiteral("P%1").arg(i + 1);
            TBTPin& p = *pin;
            main.AppendObject(std::move(pin));
            main.AddPinStubs(p);
            main.HookComponent(p);
            main.RenumberClass(typeid(TBTPin));
        }
        const QString file = Path("macros/" + name);
        QDir().mkpath(Path("macros"));
        EXPECT_TRUE(window->SaveProject(file));
        window->ResetProject();
        return file;
    }

    LibraryPanel* panel = nullptr;
    QStringList questions_;
    bool okAnswer = true;
};

TEST_F(LibraryPanelTest, CategoriesLoadStepAndReportAMissingLibrary) {
    window->FirstShow();
    EXPECT_EQ(panel->CurrentCategory(), kDefaultPaletteCategory);
    EXPECT_EQ(ClassNames(panel->Bibo()), (QStringList{"TBTAnd", "TBTOr"}));
    EXPECT_EQ(panel->CategoryButton().text(), QStringLiteral("Anzeigen"));
    EXPECT_TRUE(errors.isEmpty());

    // The quick search found the components of both libraries once.
    panel->SearchEdit().setText(QStringLiteral("  n "));
    ASSERT_EQ(panel->SearchResults().count(), 2);
    EXPECT_EQ(panel->SearchResults().item(0)->text(), QStringLiteral("AND"));
    EXPECT_EQ(panel->SearchResults().item(1)->text(), QStringLiteral("NAND"));

    // The next category has no library file: the error names it and the palette is empty.
    panel->SB_BiboPlusClick();
    EXPECT_EQ(panel->CurrentCategory(), 1);
    EXPECT_TRUE(panel->Bibo().Items().empty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("bedien_a.bib"))) << errors[0].toStdString();
    panel->SelectCategory(2);
    EXPECT_EQ(ClassNames(panel->Bibo()), (QStringList{"TBTNand", "TBTAnd"}));
    panel->SB_BiboMinusClick();
    EXPECT_EQ(panel->CurrentCategory(), 3);
}

TEST_F(LibraryPanelTest, ClickOnAPaletteItemHangsACopyAtTheCursor) {
    window->FirstShow();
    PaletteWidget& palette = panel->Palette();
    ASSERT_TRUE(palette.isVisible());
    TBibo& bibo = panel->Bibo();
    ASSERT_EQ(bibo.ItemBottoms.size(), 2u);
    // The middle of the second item's slot, right of its help box.
    const QPoint second(palette.width() / 2, bibo.ToPixels(bibo.ItemBottoms[1] - 100));
    Click(&palette, Qt::LeftButton, Qt::NoModifier, second);
    TPlatine& sheet = window->MainSheet();
    EXPECT_EQ(sheet.EditMode, 3);
    const auto components = Components(sheet);
    ASSERT_EQ(components.size(), 1u);
    EXPECT_STREQ(components[0]->ClassName(), "TBTOr");
    EXPECT_TRUE(components[0]->GetSelected());

    // A click on the help box places nothing.
    const int before = sheet.ObjectCount();
    Click(&palette, Qt::LeftButton, Qt::NoModifier, QPoint(5, bibo.ToPixels(bibo.ItemBottoms[0]) - 3));
    EXPECT_EQ(sheet.ObjectCount(), before);
}

namespace {
// Says that OR components have the maker's information, and records which is shown.
class InfoHardware : public HardwareLink {
public:
    bool HasManufacturerInfo(const TBauteil& item) const override {
        return QLatin1String(item.ClassName()) == QLatin1String("TBTOr");
    }
    void ShowManufacturerInfo(TIOBauteil& component) override { shown.append(QString::fromLatin1(component.ClassName())); }
    QStringList shown;
};
}  // namespace

TEST_F(LibraryPanelTest, TheInformationBoxOfAnEntryShowsTheMakersInformation) {
    window.reset();
    AppLinks links;
    auto hardware = std::make_unique<InfoHardware>();
    InfoHardware& info = *hardware;
    links.Hardware = std::move(hardware);
    Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    window->resize(1000, 700);
    window->show();
    panel = &static_cast<LibraryPanelLink&>(window->Palette()).Panel();
    window->FirstShow();
    PaletteWidget& palette = panel->Palette();
    TBibo& bibo = panel->Bibo();
    ASSERT_EQ(ClassNames(bibo), (QStringList{"TBTAnd", "TBTOr"}));
    TPlatine& sheet = window->MainSheet();
    const int before = sheet.ObjectCount();
    // The information box of the OR entry, just above its help box.
    Click(&palette, Qt::LeftButton, Qt::NoModifier, QPoint(5, bibo.ToPixels(bibo.ItemBottoms[1] - 70)));
    EXPECT_EQ(info.shown, QStringList{QStringLiteral("TBTOr")});
    EXPECT_EQ(sheet.ObjectCount(), before) << "nothing is placed";
    // The AND entry has no such box: the same place takes the component.
    Click(&palette, Qt::LeftButton, Qt::NoModifier, QPoint(5, bibo.ToPixels(bibo.ItemBottoms[0] - 70)));
    EXPECT_EQ(info.shown.size(), 1);
    EXPECT_EQ(sheet.EditMode, 3);
}

TEST_F(LibraryPanelTest, MacroLibraryShowsEachReadableFileWithItsPinsAndDeletesOne) {
    const QString two = WriteMacro(QStringLiteral("Zweipol.mak"), 2);
    const QString four = WriteMacro(QStringLiteral("Vierpol_mit_langem_Namen.mak"), 4);
    WriteFile(Path("macros/Kaputt.mak"), QByteArray("ZV\0*\0\x02", 6));
    window->FirstShow();
    window->SetMacroFolder(Path("macros/"));
    errors.clear();

    panel->MakroClick();
    EXPECT_EQ(panel->CurrentCategory(), -1);
    EXPECT_EQ(panel->CategoryButton().text(), QStringLiteral("Makros"));
    EXPECT_TRUE(panel->MacroFolderEdit().isVisible());
    // The damaged file is reported and left out; the others follow in name order.
    EXPECT_EQ(errors.size(), 1);
    const auto& items = panel->Bibo().Items();
    ASSERT_EQ(items.size(), 2u);
    auto& first = dynamic_cast<TMakro&>(*items[0]);
    auto& second = dynamic_cast<TMakro&>(*items[1]);
    EXPECT_EQ(second.MacroName.str(), QStringLiteral("Zweipol"));
    EXPECT_EQ(second.MacroFilePath, two);
    EXPECT_EQ(second.PinTotal, 2);
    EXPECT_EQ(first.MacroName.str(), QStringLiteral("Vierpol_mi"));
    EXPECT_EQ(first.MacroFilePath, four);
    EXPECT_EQ(first.PinTotal, 4);
    EXPECT_EQ(first.Inputs[1].Name(), QStringLiteral("P2"));

    // A left click imports the macro file as a block hanging at the cursor.
    PaletteWidget& palette = panel->Palette();
    TBibo& bibo = panel->Bibo();
    const QPoint onSecond(palette.width() / 2, bibo.ToPixels(bibo.ItemBottoms[1] - 100));
    Click(&palette, Qt::LeftButton, Qt::NoModifier, onSecond);
    const auto placed = Components(window->MainSheet());
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(dynamic_cast<TMakro*>(placed[0])->MacroName.str(), QStringLiteral("Zweipol"));
    window->MainSheet().SelectAll(true);
    window->MainSheet().DeleteSelected();
    window->MainSheet().EditMode = 1;

    // The delete command is offered after a click on a macro, once.
    QMenu& menu = panel->LibraryMenu();
    QAction& del = panel->DeleteMacroAction();
    Click(&palette, Qt::RightButton, Qt::NoModifier, onSecond);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(del.isVisible());
    EXPECT_TRUE(del.text().startsWith(QStringLiteral("Makro löschen: "))) << del.text().toStdString();
    menu.close();
    panel->PopupBiboPopup();
    EXPECT_FALSE(del.isVisible());

    // Cancel keeps the file; OK deletes it and rebuilds the library.
    Click(&palette, Qt::RightButton, Qt::NoModifier, onSecond);
    menu.close();
    okAnswer = false;
    panel->Del1Click();
    EXPECT_TRUE(QFile::exists(two));
    ASSERT_EQ(questions_.size(), 2);
    EXPECT_EQ(questions_[0], QStringLiteral("Makro löschen"));
    EXPECT_EQ(questions_[1], QStringLiteral("Möchten Sie das Makro \"Zweipol\" wirklich löschen?"));
    okAnswer = true;
    panel->Del1Click();
    EXPECT_FALSE(QFile::exists(two));
    EXPECT_EQ(panel->Bibo().Items().size(), 1u);
}

TEST_F(LibraryPanelTest, AMacroSavedIntoTheShownFolderIsListedAtOnce) {
    WriteMacro(QStringLiteral("M1.mak"), 2);
    WriteMacro(QStringLiteral("M2.mak"), 2);
    window->FirstShow();
    window->SetMacroFolder(Path("macros/"));
    panel->MakroClick();
    auto names = [this] {
        QStringList list;
        for (const auto& item : panel->Bibo().Items()) list.append(dynamic_cast<TMakro&>(*item).MacroName.str());
        return list;
    };
    ASSERT_EQ(names(), QStringList({"M1", "M2"}));

    WriteMacro(QStringLiteral("M3.mak"), 4);
    EXPECT_EQ(names(), QStringList({"M1", "M2", "M3"}));
    EXPECT_EQ(dynamic_cast<TMakro&>(*panel->Bibo().Items().back()).PinTotal, 4);
    EXPECT_EQ(panel->CurrentCategory(), -1);
}

TEST_F(LibraryPanelTest, TheMacroFolderIsTakenAsTypedWithoutDoubledSeparators) {
    WriteMacro(QStringLiteral("M1.mak"), 2);
    QDir().mkpath(Path("macros/neu"));
    window->FirstShow();
    window->SetMacroFolder(Path("macros/"));
    panel->MakroClick();
    QLineEdit& edit = panel->MacroFolderEdit();
    edit.clear();
    // Typed a key at a time: the folders it passes on the way ("/", the temporary folder,
    // "macros") are taken as they come.
    const QString typed = Path("macros/neu/");
    for (const QChar c : typed) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &key);
    }
    EXPECT_EQ(edit.text().toStdString(), typed.toStdString());
    EXPECT_EQ(window->Settings().MacroFolder.toStdString(), typed.toStdString());
    EXPECT_TRUE(panel->Bibo().Items().empty());
}

TEST_F(LibraryPanelTest, AddingASearchedComponentReplacesTheCopyBuffer) {
    window->FirstShow();
    window->CopyBuffer() = QByteArray("the user's copy");
    window->AddComponentOfKey(QStringLiteral("TBTNand"));
    TPlatine& sheet = window->MainSheet();
    EXPECT_EQ(sheet.EditMode, 3);
    const auto components = Components(sheet);
    ASSERT_EQ(components.size(), 1u);
    EXPECT_STREQ(components[0]->ClassName(), "TBTNand");
    ValueReader r(window->CopyBuffer(), StreamKind::Memory, kFormatVersion);
    EXPECT_EQ(r.ReadInteger(), 1);
    EXPECT_EQ(r.ReadString(), QStringLiteral("TBTNand"));

    // An unknown key adds nothing.
    const int before = sheet.ObjectCount();
    window->AddComponentOfKey(QStringLiteral("TNoSuchClass"));
    EXPECT_EQ(sheet.ObjectCount(), before);
}

TEST_F(LibraryPanelTest, TextOnlyViewAndPanelVisibilityAreKept) {
    window->FirstShow();
    window->Palette().SetTextOnly(true);
    EXPECT_TRUE(panel->Bibo().TextOnly);
    EXPECT_EQ(panel->Bibo().ItemBottoms, (std::vector<int>{99, 198}));
    window->CloseBiboClick();
    EXPECT_FALSE(panel->isVisible());
    window->CloseBiboClick();
    EXPECT_TRUE(panel->isVisible());
    window->close();
    IniFile ini(Path("Settings/VELQAR.INI"), IniFile::Links::Followed);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("OPTIONS"), QStringLiteral("TextOnly"), false));
}

// Feeds a mouse event to a window as the platform would, so that the application's button
// state follows.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

TEST_F(LibraryPanelTest, ADoubleClickedSearchResultIsAddedAtTheReleaseAndNotAfterASignalClose) {
    // The double click's second press is still held when the result would be added: it waits
    // for the release. A signal meanwhile closes the program at once, and the release that
    // comes after adds nothing to the window that closed.
    InstallCloseSignals();
    SignalCloseNotifier closeSignals;
    QObject::connect(&closeSignals, &SignalCloseNotifier::CloseRequested, window.get(),
                     &MainWindow::CloseFromSignal);
    window->FirstShow();
    panel->SearchBtnClick();
    ProcessEventsFor(50);
    QListWidget& results = panel->SearchResults();
    ASSERT_GT(results.count(), 0);
    ASSERT_TRUE(results.isVisible());
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint at =
        results.viewport()->mapTo(window.get(), results.visualItemRect(results.item(0)).center());
    const auto components = [this] { return int(Components(window->MainSheet()).size()); };
    int timestamp = 100000;
    const auto send = [&](QEvent::Type type, Qt::MouseButtons state) {
        timestamp += 5;
        qt_handleMouseEvent(handle, at, handle->mapToGlobal(at), state, Qt::LeftButton, type, Qt::NoModifier,
                            timestamp);
        QApplication::processEvents();
    };
    // Press, release and a second press soon after: a double click with the button still held.
    const auto doubleClickHeld = [&] {
        timestamp += 10000;
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonPress, Qt::LeftButton);
    };
    const auto release = [&] { send(QEvent::MouseButtonRelease, Qt::NoButton); };

    // Were the add, or the close, to wait for the button in a loop of its own, only this
    // release would end it, late.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, release);

    // Held: nothing yet; released: added once.
    watchdog.start(30000);
    doubleClickHeld();
    watchdog.stop();
    EXPECT_EQ(QApplication::mouseButtons(), Qt::LeftButton);
    EXPECT_EQ(results.currentRow(), 0);
    EXPECT_EQ(components(), 0);
    release();
    ProcessEventsUntil([&] { return components() == 1; });
    EXPECT_EQ(components(), 1);

    // Held when the signal comes.
    QElapsedTimer t;
    t.start();
    watchdog.start(30000);
    QTimer::singleShot(50, [] { ::raise(SIGTERM); });
    testing::internal::CaptureStderr();
    doubleClickHeld();
    const bool ended = ProcessEventsUntil([this] { return closed; });
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended);
    // Only the watchdog's release, 30 s on, would end a wait for the button.
    EXPECT_LT(t.elapsed(), 15000);
    if (QApplication::mouseButtons() != Qt::NoButton) release();
    ProcessEventsFor(50);
}

TEST_F(LibraryPanelTest, APaletteEntryHangsAtTheCursorUntilTheNextClickDropsOrDeletesIt) {
    // On a display the sheet grabs the mouse as the placement starts, while the button of the
    // palette click is still down: its release then reaches the sheet, and must not drop the
    // part there. The offscreen platform grabs nothing; the grab is taken here as the display
    // would. Where no grab is taken the palette keeps its release, and the sheet must then take
    // the next click's release as its own. A searched component starts hanging without a click
    // on the palette.
    WriteMacro(QStringLiteral("Block.mak"), 2);
    window->FirstShow();
    window->SetMacroFolder(Path("macros/"));
    TPlatine& sheet = window->MainSheet();
    QWidget* viewport = window->View()->viewport();
    PaletteWidget& palette = panel->Palette();
    TBibo& bibo = panel->Bibo();
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    int timestamp = 200000;
    const auto send = [&](QWidget* on, QPoint at, QEvent::Type type, Qt::MouseButton button,
                          Qt::MouseButtons state) {
        timestamp += 500;
        const QPointF local = on->mapTo(window.get(), at);
        qt_handleMouseEvent(handle, local, handle->mapToGlobal(local), state, button, type, Qt::NoModifier,
                            timestamp);
        QApplication::processEvents();
    };
    // The part lies at the cursor: its middle there, or, where that would take it over the
    // sheet's edge, against that edge.
    const int grid = sheet.SheetGrid;
    const auto atCursor = [&](const QRect& b, QPoint wanted) {
        const auto axis = [grid](int low, int centre, int at) {
            return std::abs(centre - at) <= 2 * grid || (low >= 0 && low < grid && at < centre);
        };
        return axis(b.left(), b.center().x(), wanted.x()) && axis(b.top(), b.center().y(), wanted.y());
    };
    enum class From { Palette, Macro, Search };
    const struct {
        From Source;
        bool SheetGetsRelease;  // the release of the palette click reaches the sheet
        Qt::MouseButton Drop;
        QPoint At;  // in the view
    } cases[] = {
        {From::Palette, true, Qt::LeftButton, {300, 200}},
        {From::Palette, true, Qt::RightButton, {250, 150}},
        {From::Macro, true, Qt::LeftButton, {200, 300}},
        {From::Palette, false, Qt::LeftButton, {320, 240}},
        {From::Palette, false, Qt::RightButton, {260, 180}},
        {From::Search, false, Qt::LeftButton, {340, 260}},
        // So near the sheet's top and left edges that the part, centred there, would stick out.
        {From::Search, false, Qt::LeftButton, {350, 2}},
        {From::Palette, true, Qt::LeftButton, {3, 250}},
        {From::Macro, true, Qt::LeftButton, {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Source) << ", release " << c.SheetGetsRelease << ", "
                                        << c.Drop << " at " << c.At.x() << "," << c.At.y());
        const size_t before = Components(sheet).size();
        if (c.Source == From::Search) {
            window->AddComponentOfKey(QStringLiteral("TBTNand"));
            ASSERT_EQ(sheet.EditMode, 3);
        } else {
            if (c.Source == From::Macro)
                panel->MakroClick();
            else
                panel->SelectCategory(kDefaultPaletteCategory);
            ASSERT_FALSE(bibo.ItemBottoms.empty());
            const QPoint item(palette.width() / 2, bibo.ToPixels(bibo.ItemBottoms[0] - 100));
            send(&palette, item, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
            ASSERT_EQ(sheet.EditMode, 3);
            if (c.SheetGetsRelease) viewport->grabMouse();
            send(&palette, item, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
            EXPECT_EQ(sheet.EditMode, 3) << "the release of the palette click dropped the part";
        }
        auto placed = Components(sheet);
        ASSERT_EQ(placed.size(), before + 1);
        TIOBauteil* part = placed.back();
        EXPECT_EQ(c.Source == From::Macro, dynamic_cast<TMakro*>(part) != nullptr);

        // It follows the mouse, on the grid.
        send(viewport, c.At, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        const QPoint wanted = sheet.DeviceToSheet(c.At);
        EXPECT_TRUE(atCursor(part->GetBounds(), wanted))
            << part->GetBounds().left() << "," << part->GetBounds().top() << " .. "
            << part->GetBounds().right() << "," << part->GetBounds().bottom() << " for " << wanted.x() << ","
            << wanted.y();

        send(viewport, c.At, QEvent::MouseButtonPress, c.Drop, c.Drop);
        send(viewport, c.At, QEvent::MouseButtonRelease, c.Drop, Qt::NoButton);
        EXPECT_EQ(sheet.EditMode, 1);
        EXPECT_NE(QWidget::mouseGrabber(), viewport);
        placed = Components(sheet);
        if (c.Drop == Qt::RightButton) {
            EXPECT_EQ(placed.size(), before) << "a right click deletes the part";
        } else {
            ASSERT_EQ(placed.size(), before + 1);
            EXPECT_TRUE(atCursor(placed.back()->GetBounds(), wanted));
            const QRect b = placed.back()->GetBounds();
            EXPECT_TRUE(b.left() >= 0 && b.top() >= 0) << "the part lies on the sheet";
        }
        EXPECT_FALSE(sheet.Dragging);
        if (QWidget::mouseGrabber()) QWidget::mouseGrabber()->releaseMouse();
        // A failed row leaves nothing hanging for the next.
        if (sheet.EditMode == 3) sheet.Editor().MouseDown(Qt::RightButton, {}, {});
    }
}
