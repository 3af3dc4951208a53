/*
 * Counts the parts of a sheet by comparing its objects with the items of the category libraries,
 * and shows the resulting text in an editable window that can load, save and print it.
 * PartsListText supplies a temporary palette and starts BuildPartsList, which calls itself for the
 * sheets inside macros and appends to one shared list of lines. The window does not count
 * anything: a click on a check box runs the Aktualisieren callback, and text arrives through
 * SetLines or LoadFrom. From then on the memo holds the text, so saving and printing include
 * whatever the user has edited.
 */
#include "app/PartsList.h"

#include <QBuffer>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <algorithm>
#include <cstring>

#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/print/PrinterSelection.h"
#include "core/services/Files.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/ToolIcons.h"
#include "core/sheet/NeighbourServices.h"
#include "core/sheet/Platine.h"
#include "core/widgets/PlainText.h"
#include "platform/FileIO.h"

namespace {

constexpr int kHelpContext = 12000;

// Classes listed with one line per input count. TBTADC is not among them because BuildPartsList
// splits it by output count instead.
bool CountedByInputs(const char* name) {
    for (const char* c : {"TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor", "TBTDAC"})
        if (std::strcmp(name, c) == 0) return true;
    return false;
}

// Empty for an object that owns no hardware interface.
QString InterfaceOf(const TBauteil& object) {
    const auto* owner = dynamic_cast<const IHardwareInterfaceOwner*>(&object);
    return owner ? owner->InterfaceClassName() : QString();
}

// The objects of the item's exact class; a hardware component only with the item's interface.
bool SameKind(const TBauteil& object, const TBauteil& item) {
    if (std::strcmp(object.ClassName(), item.ClassName()) != 0) return false;
    // Testing the item alone is enough, since both objects have the same class name by now.
    if (!dynamic_cast<const IHardwareInterfaceOwner*>(&item)) return true;
    return InterfaceOf(object) == InterfaceOf(item);
}

}  // namespace

// Appends to `lines` and leaves `bibo` empty. The libraries set the order of the parts, not the
// sheet: every item of every category is compared with all objects of the sheet. `indent` is the
// number of blanks before each entry and grows by 3 with each macro level.
void BuildPartsList(QStringList& lines, TPlatine& sheet, int indent, const PartsListOptions& options, TBibo& bibo,
                    const std::vector<PaletteCategory>& categories, const QString& libraryFolder) {
    const QString prefix(indent, u' ');
    // Size of the list just after the latest heading. If it is still the same at the end, nothing
    // was written below that heading. Each recursion level keeps its own value.
    qsizetype headingEnd = -1;
    const auto heading = [&](const QString& name) {
        // A heading is always two entries, a blank line and the title; the removal at the end of
        // the function takes off exactly these two.
        lines << QString() << prefix + QStringLiteral("--- ") + name + QStringLiteral(" ---");
        headingEnd = lines.size();
    };
    for (const PaletteCategory& category : categories) {
        const QString file = libraryFolder + category.FileName;
        // A library that fails to load is passed over whole, even though the palette may still
        // hold the objects read before the damage.
        if (!QFileInfo(file).isFile() || !bibo.LoadLibrary(file)) continue;
        bool headed = false;
        for (const auto& item : bibo.Items()) {
            int n = 0;
            // Adds 1 for each match, as the bool converts to int.
            for (const auto& o : sheet.Objects()) n += SameKind(*o, *item);
            if (n == 0) continue;
            // The heading waits for the first item found on the sheet, so categories without parts
            // leave no trace.
            if (options.Groups && !headed) {
                heading(category.Name);
                headed = true;
            }
            const QString caption = TBibo::ItemCaption(*item);
            const char* name = item->ClassName();
            const bool byInputs = CountedByInputs(name);
            if (byInputs || std::strcmp(name, "TBTADC") == 0) {
                // One line for each pin count that occurs. Three TBTAnd objects, two with 2 inputs
                // and one with 4, give a "2x" line ending in 2 and a "1x" line ending in 4.
                for (int j = 2; j <= 16; ++j) {
                    int k = 0;
                    for (const auto& o : sheet.Objects()) {
                        const auto* c = dynamic_cast<const TIOBauteil*>(o.get());
                        if (c && SameKind(*o, *item) && (byInputs ? c->InputCount : c->OutputCount) == j) ++k;
                    }
                    if (k > 0)
                        lines << prefix + QString::number(k) + QStringLiteral("x ") + caption + QStringLiteral(", ") +
                                     QString::number(j) +
                                     (byInputs ? QStringLiteral(" Eingänge") : QStringLiteral(" Ausgänge"));
                }
            } else {
                lines << prefix + QString::number(n) + QStringLiteral("x ") + caption;
            }
        }
    }
    // Nothing refers to the library items any more, so the recursion below can load its libraries
    // into the same palette.
    bibo.Clear();

    if (options.Groups) heading(tr3("Makros", "Macros", "Macros"));
    std::vector<TMakro*> macros;
    for (const auto& o : sheet.Objects())
        if (auto* m = dynamic_cast<TMakro*>(o.get())) macros.push_back(m);
    // Marks macros already counted under an earlier one of the same name. Macros named A, B, A
    // give "2x A" and then "1x B", in order of first appearance.
    std::vector<bool> listed(macros.size(), false);
    for (size_t i = 0; i < macros.size(); ++i) {
        if (listed[i]) continue;
        listed[i] = true;
        const QString name = macros[i]->MacroName.str();
        int count = 1;
        for (size_t k = i + 1; k < macros.size(); ++k)
            if (!listed[k] && macros[k]->MacroName.str() == name) {
                listed[k] = true;
                ++count;
            }
        lines << prefix + QString::number(count) + QStringLiteral("x ") + name;
        if (options.ExpandMacros) {
            // The first macro of a name stands for all of them, and the indented list counts the
            // parts of that single macro, not multiplied by the number in front of its name.
            if (TPlatine* inner = macros[i]->InnerSheet())
                BuildPartsList(lines, *inner, indent + 3, options, bibo, categories, libraryFolder);
            lines << QString();
        }
    }
    // A heading nothing followed goes again.
    if (options.Groups && lines.size() == headingEnd) lines.resize(lines.size() - 2);
}

// The palette lives only for this call, so the libraries are read afresh each time and a palette
// on screen is not touched.
QStringList PartsListText(TPlatine& sheet, const PartsListOptions& options, const ClassRegistry& registry,
                          const std::vector<PaletteCategory>& categories, const QString& libraryFolder) {
    QStringList lines{tr3("Stückliste", "Components list", "Liste de composants"), QString()};
    TBibo bibo(registry);
    BuildPartsList(lines, sheet, 0, options, bibo, categories, libraryFolder);
    return lines;
}

// ---------------------------------------------------------------- the window

TSList::TSList(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("SList"));
    setWindowTitle(tr3("Stückliste", "Components list", "Liste de composants"));
    resize(520, 480);
    auto* tools = new QHBoxLayout;
    // The tool bar shows the buttons in the order of these calls.
    const auto button = [&](const char* name, ToolIcon icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(MakeToolIcon(icon));
        b->setAutoRaise(true);
        tools->addWidget(b);
        return b;
    };
    SB_Load = button("SB_Load", ToolIcon::Open);
    SB_Save = button("SB_Save", ToolIcon::Save);
    SB_Print = button("SB_Print", ToolIcon::Print);
    // Same order as the button array in SetHints, which pairs the two by index.
    hints_ = {tr3("Öffnen", "Open", "Ouvrir"), tr3("Speichern", "Save", "Sauvegarder"),
              tr3("Drucken", "Print", "Imprimer")};
    CB_Makros = new QCheckBox(tr3("Makros aufschlüsseln", "&Detailed macros", "&Macros détaillées"), this);
    CB_Makros->setObjectName(QStringLiteral("CB_Makros"));
    CB_Gruppen = new QCheckBox(tr3("Gruppenüberschriften", "&Group headlines", "&En-têtes groupes"), this);
    CB_Gruppen->setObjectName(QStringLiteral("CB_Gruppen"));
    tools->addSpacing(12);
    tools->addWidget(CB_Makros);
    tools->addWidget(CB_Gruppen);
    tools->addStretch(1);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    Memo->setFont(mono);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setTabChangesFocus(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(Memo, 1);
    SetHints(true);

    // The callback is looked up at the click, so it may be set after construction or left empty.
    const auto refresh = [this] {
        if (Aktualisieren) Aktualisieren();
    };
    // The clicked signal, unlike toggled, is not sent when the program itself sets the check mark,
    // so setting the boxes from code does not rebuild the list.
    connect(CB_Makros, &QCheckBox::clicked, this, refresh);
    connect(CB_Gruppen, &QCheckBox::clicked, this, refresh);
    connect(SB_Load, &QToolButton::clicked, this, [this] { SB_LoadClick(); });
    connect(SB_Save, &QToolButton::clicked, this, [this] { SB_SaveClick(); });
    connect(SB_Print, &QToolButton::clicked, this, [this] { SB_PrintClick(); });

    const QString filter = QStringLiteral("Text (*.txt *.TXT)");
    // The three Ask functions return an empty name when the user cancels, and the click handlers
    // then do nothing.
    AskOpenFileName = [this, filter] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), filter, nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };
    AskSaveFileName = [this, filter] {
        QFileDialog dialog(this, QString(), QString(), filter);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without a suffix gets this one: "parts" becomes "parts.TXT".
        dialog.setDefaultSuffix(QStringLiteral("TXT"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().first();
    };
    AskPdfFileName = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("PDF (*.pdf)"),
                                            nullptr, QFileDialog::DontUseNativeDialog);
    };
    ShowError = [this](const QString& text) {
        ShowMessageBox(this, QMessageBox::Critical, windowTitle(), text);
    };
}

PartsListOptions TSList::Options() const {
    // The values go in by position: group headings first, expanded macros second.
    return {CB_Gruppen->isChecked(), CB_Makros->isChecked()};
}

void TSList::SetLines(const QStringList& lines) {
    Memo->setPlainText(lines.join(u'\n'));
}

QStringList TSList::Lines() const {
    // An empty memo gives one empty line, not an empty list.
    return Memo->toPlainText().split(u'\n');
}

void TSList::SetHints(bool on) {
    QToolButton* buttons[] = {SB_Load, SB_Save, SB_Print};
    for (int i = 0; i < 3; ++i) buttons[i]->setToolTip(on ? hints_[i] : QString());
}

namespace {

// A parts list is a page of text; a device named as one cannot fill the memory of the program.
constexpr qint64 kMaxPartsListBytes = qint64(16) << 20;
// Each line of the memo takes some hundred bytes beside its text: a file of nothing but line
// ends within the size bound would take gigabytes. Far more lines than a parts list has.
constexpr qsizetype kMaxPartsListLines = 100000;
// The memo lays out a line as a whole: one line of millions of characters takes seconds and
// hundreds of megabytes. A line of a parts list is a count and a caption.
constexpr qsizetype kMaxPartsListLineChars = 4096;

struct MemoShape {
    // One less than the number of lines: "ab\ncde" has 1 break, and its longest line is 3.
    qsizetype Lines = 0;  // line breaks
    qsizetype LongestLine = 0;
};

// The lines the memo makes of `text`: each of these characters begins a new one.
MemoShape ShapeOf(const QString& text) {
    MemoShape shape;
    qsizetype line = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1) {
            ++shape.Lines;
            line = 0;
        } else {
            shape.LongestLine = std::max(shape.LongestLine, ++line);
        }
    }
    return shape;
}

}  // namespace

// All checks come before the memo is changed, so after a failure the previous text is still there.
bool TSList::LoadFrom(const QString& fileName) {
    QByteArray bytes;
    if (const int error = ReadFileBytes(fileName, bytes, kMaxPartsListBytes); error != 0) {
        ShowError(QStringLiteral("%1\n%2").arg(fileName, FileErrorText(error)));
        return false;
    }
    QString text = QString::fromUtf8(bytes);
    // Must come before ShapeOf, which would count the two characters as two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // SaveTo ends the last line with a break too; without this, each round of saving and loading
    // would add an empty line.
    if (text.endsWith(u'\n')) text.chop(1);
    const MemoShape shape = ShapeOf(text);
    // Text with 99999 breaks has 100000 lines and still passes; one more break is refused. A
    // longest line of exactly 4096 characters passes as well.
    if (shape.Lines >= kMaxPartsListLines || shape.LongestLine > kMaxPartsListLineChars) {
        ShowError(QStringLiteral("%1\n%2").arg(fileName, FileErrorText(EFBIG)));
        return false;
    }
    Memo->setPlainText(text);
    return true;
}

bool TSList::SaveTo(const QString& fileName) {
    QByteArray bytes;
    // Every line ends in a carriage return and line feed, the last one included.
    for (const QString& line : Lines()) bytes += line.toUtf8() + "\r\n";
    const int error = WriteFileReplacing(fileName, bytes);
    if (error == 0) return true;
    ShowError(QStringLiteral("%1\n%2").arg(fileName, FileErrorText(error)));
    return false;
}

void TSList::SB_LoadClick() {
    const QString name = AskOpenFileName();
    if (!name.isEmpty()) LoadFrom(name);
}

void TSList::SB_SaveClick() {
    const QString name = AskSaveFileName();
    if (!name.isEmpty()) SaveTo(name);
}

namespace {

// A line as a line printer puts it on paper: each tab moves on to the next multiple of eight
// columns. The list is printed in a fixed-pitch font, so columns are character positions.
QString ExpandedForPrinter(const QString& line) {
    // The column is the length of the output so far, not the position in the input. For tab, "ab",
    // tab, "c" the first tab gives 8 blanks, "ab" reaches column 10, and the second tab adds 6 to
    // reach 16. A tab already on a stop advances a full 8.
    constexpr qsizetype kTabColumns = 8;
    QString out;
    out.reserve(line.size() + kTabColumns);
    for (const QChar c : line) {
        if (c == u'\t')
            out += QString(kTabColumns - out.size() % kTabColumns, u' ');
        else
            out += c;
    }
    return out;
}

// Three empty lines, then each line led by a tab, in the memo's font at a seventh of an inch;
// a new page where the next line would not fit. The tabs are turned into blanks here: Qt's text
// layout scales its tab stop of eight characters, already in the device's pixels, by the
// device's resolution once more, which put every line of a 1200-dpi page past its right edge.
void PrintLines(QPainter& p, QPagedPaintDevice& device, const QFont& memoFont, const QStringList& lines) {
    QFont font = memoFont;
    // At 1200 dpi this is 171 pixels. The lower bound is there because Qt accepts only pixel sizes
    // above zero.
    font.setPixelSize(std::max(1, device.logicalDpiX() / 7));
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics m(font);
    const int lineHeight = m.height();
    int y = 3 * lineHeight;
    for (const QString& line : lines) {
        // Checked before drawing, so no blank page follows the last line. The top margin exists on
        // the first page only: with a page height of 1000 and lines of 20, the first page takes 47
        // lines and later ones 50.
        if (y + lineHeight > device.height()) {
            device.newPage();
            y = 0;
        }
        p.drawText(QRect(0, y, device.width(), lineHeight), Qt::TextSingleLine,
                   ExpandedForPrinter(u'\t' + line));
        y += lineHeight;
    }
}

}  // namespace

void TSList::SB_PrintClick() {
    PrinterSelection& printers = PrinterSelection::Instance();
    QPrinter& printer = printers.Printer();
    if (!printers.IsPdf()) {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return;
        QPainter p;
        if (!p.begin(&printer)) return;
        PrintLines(p, printer, Memo->font(), Lines());
        return;
    }
    // Without a printer the list goes into a PDF file, written by the program's file writer.
    const QString name = AskPdfFileName();
    if (name.isEmpty()) return;
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The painter is destroyed before the writer, and both before the buffer is read below, so
        // the PDF is finished when its bytes are saved.
        QPdfWriter writer(&pdf);
        // Resolution and page layout come from the selected printer object, so the PDF follows its
        // page setup.
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        QPainter p;
        if (!p.begin(&writer)) return;
        PrintLines(p, writer, Memo->font(), Lines());
    }
    SaveFileBytes(name, pdf.data());
}

bool TSList::event(QEvent* e) {
    if (e->type() == QEvent::EnterWhatsThisMode) {
        // Leaves the mode at once, as the help topic opens directly instead of waiting for a click
        // on a widget.
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpTopic(kHelpContext);
        return true;
    }
    return QWidget::event(e);
}
