/*
 * Drives the pin editor, the dialog around it and the manufacturer-link dialog through their own
 * widgets, with scripted answers in the user's place. PinEditTest lends the ports of one
 * TRangeInterface to a TPinEdit; its tests pick a port with PortListClick, type into the grid or
 * press KonfigBtn, then compare the TPin objects with what is shown. A range dialog takes its
 * script when it is made, so a test sets the script before the click. The dialog factory and the
 * shared property dialog outlive a single test, so whoever installs one takes it out again.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/framework/ManufacturerInfo.h"
#include "hardware/framework/PinEdit.h"
#include "platform/IniFile.h"

namespace {

// An analogue output (its range may be edited) beside a digital input port.
class TRangeOutPort : public TIOPort {
public:
    TRangeOutPort() {
        name = QStringLiteral("Analog");
        addPin(QStringLiteral("Spannung"), QStringLiteral("U0"), 0.0L, 5.0L, true);
        setInputFlag(false);
    }
};

// Port 0 holds the one pin with an editable range, port 1 the eight digital pins without, so a
// test chooses its case by port index.
class TRangeInterface : public TIOInterface {
public:
    TRangeInterface() {
        // The carriage return matters: the manufacturer dialog keeps it in its title until it is
        // shown, and then has a space in its place.
        name = QStringLiteral("Range\rtest");
        addPort(std::make_unique<TRangeOutPort>());
        addPort(std::make_unique<TDInPort>());
        rebuildPinList();
    }
    const char* ClassName() const override { return "TRangeInterface"; }
};

// `editor` is declared after `in` and so destroyed before it; the raw port pointers it holds do
// not outlive their ports.
class PinEditTest : public ::testing::Test {
protected:
    PinEditTest() {
        BuildTranslationTable();
        SetPropertyDialogFactory([this] {
            auto host = std::make_unique<ScriptedHost>();
            // Copied whenever a dialog is asked for, so a test may change `script` between two
            // clicks.
            host->Script = script;
            return std::unique_ptr<PageHost>(std::move(host));
        });
        std::vector<TIOPort*> ports;
        for (const auto& p : in.ports) ports.push_back(p.get());
        editor.SetPortliste(ports);
    }
    // The factory captured `this`; left installed, it would reach into a destroyed fixture.
    ~PinEditTest() override { SetPropertyDialogFactory(nullptr); }

    std::function<int(PropertyPage&, ScriptedHost&)> script;
    TRangeInterface in;
    TPinEdit editor;
};

}  // namespace

// SetPortliste alone already shows the first pin of the first port, so the first checks need no
// click.
TEST_F(PinEditTest, APinWhoseRangeIsFixedShowsNoRangeAndNoButton) {
    ASSERT_EQ(editor.PortList->count(), 2);
    TPin& analogue = *in.ports[0]->pins[0];
    ASSERT_TRUE(analogue.rangeEditable);
    EXPECT_EQ(editor.ShownPin(), &analogue);
    EXPECT_TRUE(editor.KonfigBtn->isEnabled());
    EXPECT_EQ(editor.GroupBox->title(), analogue.description + " [" + analogue.id + "]");
    EXPECT_EQ(editor.RangeLabel->text(), QStringLiteral("0 ... 5 (Ausgang)"));

    // The digital port fills one row per pin with the id in column 0; as its pins have no editable
    // range, the button is disabled and the label emptied.
    editor.PortListClick(1);
    EXPECT_EQ(editor.Grid->rowCount(), 8);
    EXPECT_EQ(editor.Grid->item(2, 0)->text(), in.ports[1]->pins[2]->id);
    EXPECT_FALSE(editor.KonfigBtn->isEnabled());
    EXPECT_TRUE(editor.RangeLabel->text().isEmpty());
}

// The limits are taken as a pair: one unreadable or empty entry replaces both, so "x" with "7"
// gives 0 to 5 and not 0 to 7. A decimal comma is read, "10,5" as 10.5. The first case has to stay
// first: it moves the pin away from 0 to 5, so the second shows the fallback being written and not
// an old range left alone.
TEST_F(PinEditTest, RangeDialogStoresNumbersAndFallsBackToZeroToFive) {
    TPin& pin = *in.ports[0]->pins[0];
    struct Case {
        const char *low, *high;
        Extended min, max;
    };
    for (const Case& c :
         {Case{"-10", "10,5", -10.0L, 10.5L}, Case{"x", "7", 0.0L, 5.0L}, Case{"1", "", 0.0L, 5.0L}}) {
        QString label;
        // Runs inside click(), while the dialog is open, and edits the row as a user would;
        // `label` carries the caption out to the check after the click.
        script = [&](PropertyPage& page, ScriptedHost&) -> int {
            EXPECT_EQ(page.Rows().size(), 1u);
            label = page.Rows()[0]->Caption();
            EXPECT_FALSE(page.PinButton);
            EXPECT_EQ(page.Caption, pin.description);
            // A row of another type makes this reference cast throw, which fails the test here.
            auto& range = dynamic_cast<TRangeProp&>(*page.Rows()[0]);
            range.Low = QString::fromLatin1(c.low);
            range.High = QString::fromLatin1(c.high);
            return mrOk;
        };
        editor.KonfigBtn->click();
        EXPECT_EQ(label, QStringLiteral("Bereich [min/max]"));
        EXPECT_EQ(pin.minValue, c.min) << c.low;
        EXPECT_EQ(pin.maxValue, c.max) << c.high;
    }
    EXPECT_EQ(editor.RangeLabel->text(), QStringLiteral("0 ... 5 (Ausgang)"));

    // A driver's own handler replaces the range dialog.
    int calls = 0, shown = 0;
    editor.OnKonfigurieren = [&] { ++calls; };
    // The change is still announced once when the driver's handler takes the dialog's place.
    editor.OnPinChange = [&] { ++shown; };
    editor.KonfigBtn->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shown, 1);
}

// Port 0 has one row and port 1 eight, so the grid is refilled on each switch; the typed text can
// only come back if it reached the pin's description.
TEST_F(PinEditTest, ADescriptionTypedInTheGridSurvivesSwitchingPorts) {
    editor.PortListClick(1);
    editor.Grid->item(3, 1)->setText(QStringLiteral("Endschalter"));
    editor.PortListClick(0);
    editor.PortListClick(1);
    EXPECT_EQ(in.ports[1]->pins[3]->description, QStringLiteral("Endschalter"));
    EXPECT_EQ(editor.Grid->item(3, 1)->text(), QStringLiteral("Endschalter"));
}

// Both titles read whole; a description too long for the grid widens its column, and the
// scroll bar brings its end into view. The dialog opens at the id column each time.
TEST(PinPortDialog, TitlesAndDescriptionsCanBeReadWhole) {
    TPinPortDlg dialog;
    TRangeInterface in;
    in.ports[1]->pins[0]->id = QStringLiteral("1K1");
    const QString longText = QStringLiteral("BSY - Warten auf den Drucker, bis er wieder bereit ist");
    in.ports[1]->pins[3]->description = longText;
    std::vector<TIOPort*> ports;
    for (const auto& p : in.ports) ports.push_back(p.get());
    dialog.Editor->SetPortliste(ports);
    dialog.show();
    // Lets the layout settle, since the column and viewport widths measured below depend on it.
    QCoreApplication::processEvents();
    QTableWidget& grid = *dialog.Editor->Grid;
    const QFontMetrics header(grid.horizontalHeader()->font());
    const int headerMargin = grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &grid);
    // Port 1 comes twice: its first pass ends scrolled to the right, so the second shows that
    // choosing a port returns the grid to the id column. Port 0 in between shows that the widened
    // description column shrinks again.
    for (int port : {1, 0, 1}) {
        SCOPED_TRACE(port);
        dialog.Editor->PortListClick(port);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.currentColumn(), 0);
        EXPECT_EQ(grid.columnViewportPosition(0), 0) << "the id column is not cut";
        for (int column : {0, 1}) {
            const QString title = grid.horizontalHeaderItem(column)->text();
            // The header keeps a margin on both sides of the title, hence twice headerMargin on
            // top of the text width.
            EXPECT_GE(grid.columnWidth(column), header.horizontalAdvance(title) + 2 * headerMargin) << title.toStdString();
            for (int row = 0; row < grid.rowCount(); ++row)
                EXPECT_GE(grid.columnWidth(column), grid.fontMetrics().horizontalAdvance(grid.item(row, column)->text()))
                    << row;
        }
        QScrollBar& sideways = *grid.horizontalScrollBar();
        EXPECT_NE(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        if (port == 0) {
            // Short descriptions: the column fills the grid, nothing to scroll.
            EXPECT_EQ(grid.columnViewportPosition(1) + grid.columnWidth(1), grid.viewport()->width());
            EXPECT_EQ(sideways.maximum(), 0);
        } else {
            EXPECT_GT(sideways.maximum(), 0);
            sideways.setValue(sideways.maximum());
            // The column position is relative to the viewport and moves left with scrolling, so
            // position plus width is where the right edge stands now.
            EXPECT_LE(grid.columnViewportPosition(1) + grid.columnWidth(1), grid.viewport()->width())
                << "the end of the long description comes into view";
        }
    }
    EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("1K1"));
    EXPECT_EQ(grid.item(3, 1)->text(), longText);
}

// The configuration hands the dialog the interface's ports and takes them back at its end, so
// the dialog never lists the ports of a freed interface.
TEST(PinPortDialog, ConfigurationLendsItsPortsToTheDialog) {
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    InterfaceRegistry interfaces;
    interfaces.Register<TRangeInterface>(QStringLiteral("TRangeInterface"));
    std::unique_ptr<TBauteil> made = CreateHardwareComponent(QStringLiteral("TRangeInterface"), interfaces);
    auto& component = dynamic_cast<TBTHardware&>(*made);
    // Starts at -1 so that a script that never ran cannot pass for an empty list.
    int listed = -1;
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        EXPECT_TRUE(page.PinButton);
        // The shared dialog already holds both ports while the page is open; the edit below goes
        // to port 0, whose pin is checked after the cancel.
        listed = PinPortDlg().Editor->PortList->count();
        PinPortDlg().Editor->Grid->item(0, 1)->setText(QStringLiteral("Motor"));
        return mrCancel;
    };
    component.ShowProperties();
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(PinPortDlg().Editor->PortList->count(), 0);
    EXPECT_NE(component.Interface()->ports[0]->pins[0]->description, QStringLiteral("Motor"))
        << "cancelling the configuration restores descriptions edited in the pin editor";
    // `host` is local, so the shared pointer must be cleared before the test returns.
    SetSharedPropertyDialog(nullptr);
}

// The links live in a section named after ClassName(), under Link1 to Link3; only Link2 is set
// beforehand, so the other two fields must come up empty.
TEST(ManufacturerInfo, LinksOfTheClassAreShownAndAlwaysWrittenBackUnlessCancelled) {
    QTemporaryDir dir;
    IniFile links(dir.filePath(QStringLiteral("HardwareLinks.ini")), IniFile::Links::Followed);
    links.WriteString(QStringLiteral("TRangeInterface"), QStringLiteral("Link2"),
                      QStringLiteral("https://example.org/b"));
    TRangeInterface known;
    TTestInterface unknown;

    QString caption, shownCaption;
    QStringList shown;
    // The callback stands in for the modal loop: it gets the filled dialog, and what it returns is
    // the answer that decides about writing.
    showManufacturerInfo(known, &links, [&](THerstellerDlg& dlg) {
        caption = dlg.windowTitle();
        dlg.show();
        shownCaption = dlg.windowTitle();
        shown = {dlg.LinkEdit1->text(), dlg.LinkEdit2->text(), dlg.LinkEdit3->text()};
        dlg.LinkEdit3->setText(QStringLiteral("/opt/doc.pdf"));
        // Closing the window does not count as cancelling: the Link3 typed just before is read
        // back from the file.
        dlg.close();
        return dlg.result();
    });
    EXPECT_EQ(caption, QStringLiteral("Range\rtest"));
    EXPECT_EQ(shownCaption, QStringLiteral("Range test"));
    EXPECT_EQ(shown, QStringList({"", "https://example.org/b", ""}));
    EXPECT_EQ(links.ReadString("TRangeInterface", "Link3", {}), "/opt/doc.pdf");

    showManufacturerInfo(unknown, &links, [](THerstellerDlg&) { return mrCancel; });
    EXPECT_FALSE(links.SectionExists(QStringLiteral("TTestInterface")));
    showManufacturerInfo(unknown, &links, [](THerstellerDlg&) { return mrOk; });
    EXPECT_EQ(links.ReadSection(QStringLiteral("TTestInterface")), QStringList({"Link1", "Link2", "Link3"}));
    // The "?" default tells an empty link that was stored from a key that is missing.
    EXPECT_EQ(links.ReadString("TTestInterface", "Link1", QStringLiteral("?")), QString());
    // Without a links file the dialog still shows.
    int showings = 0;
    showManufacturerInfo(unknown, nullptr, [&](THerstellerDlg&) { return ++showings; });
    EXPECT_EQ(showings, 1);
}
