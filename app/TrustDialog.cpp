#include "app/TrustDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/services/Files.h"
#include "core/services/Language.h"

namespace {

// The code points that a renderer shows as nothing unless it knows better (Unicode's
// Default_Ignorable_Code_Point): soft hyphen, joiners, variation selectors, fillers, tags.
constexpr struct {
    char32_t first, last;
} kDefaultIgnorable[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// A character that would not show as itself in a line of the list: controls, line and paragraph
// separators, the invisible marks that turn or hide the text around them, characters without a
// glyph of their own, and every blank but the plain space (one argument with a no-break space
// would read as two).
bool Unprintable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2800) return true;
    for (const auto& range : kDefaultIgnorable)
        if (c >= range.first && c <= range.last) return true;
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        case QChar::Separator_Space:
            return c != U' ';
        default:
            return false;
    }
}

// Whether the space at `i` is one of a run of two or more: such a run shows as a gap whose
// width nobody counts, and at the end of a row it shows as nothing.
bool InRunOfSpaces(const QString& text, qsizetype i) {
    return text[i] == u' ' &&
           ((i > 0 && text[i - 1] == u' ') || (i + 1 < text.size() && text[i + 1] == u' '));
}

// A name, host or path as one line: line breaks and tabs as "\n", "\r" and "\t", any other
// character that would not show as itself, and every space of a run of two or more, as
// "\u{...}" with its hexadecimal code (the braces end it, so it cannot run into a digit after
// it), and the backslash doubled, so that nothing shown can stand for something else. A
// surrogate without its pair is shown by its code too.
QString Shown(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (InRunOfSpaces(text, i)) {
            out += QLatin1String("\\u{0020}");
            continue;
        }
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const char* const lettered = c == U'\\'   ? "\\\\"
                                     : c == U'\n' ? "\\n"
                                     : c == U'\r' ? "\\r"
                                     : c == U'\t' ? "\\t"
                                                  : nullptr;
        if (lettered)
            out += QLatin1String(lettered);
        else if (Unprintable(c))
            out += QStringLiteral("\\u{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// An argument as a command line would show it: quoted when it holds a blank or a quote or is
// empty, so that the user sees where each one ends.
QString ShownArgument(const QString& argument) {
    const QString shown = Shown(argument);
    if (!shown.isEmpty() && !argument.contains(QLatin1Char(' ')) && !shown.contains(QLatin1Char('"')))
        return shown;
    return QLatin1Char('"') + QString(shown).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString ShownRecipient(const QString& recipient) {
    if (recipient == QLatin1String("$TO"))
        return tr3("die Adresse am Eingang $TO", "the address at input $TO", "l´adresse à l´entrée $TO");
    return Shown(recipient);
}

QString ItemLine(const ActiveItem& item) {
    const QString target = Shown(item.Target);
    QString what;
    switch (item.Kind) {
        case ActiveKind::RunsProgram: {
            what = tr3("startet %1", "runs %1", "lance %1").arg(target);
            QStringList arguments;
            for (const QString& a : item.Details) arguments << ShownArgument(a);
            if (!arguments.isEmpty())
                what += tr3(" mit den Argumenten %1", " with the arguments %1", " avec les arguments %1")
                            .arg(arguments.join(QLatin1Char(' ')));
            if (!item.Action.isEmpty())
                what += tr3(" (Aktion %1)", " (action %1)", " (action %1)").arg(Shown(item.Action));
            break;
        }
        case ActiveKind::SendsWindowMessage:
            what = tr3("sendet dem Programm mit der Fensterklasse %1 die Nachricht \"%2\"",
                       "sends the program with the window class %1 the message \"%2\"",
                       "envoie au programme de la classe de fenêtre %1 le message \"%2\"")
                       .arg(target, Shown(item.Details.value(0)));
            break;
        case ActiveKind::LoadsLibrary:
            what = tr3("lädt die Bibliothek %1 und ruft sie auf", "loads and calls the library %1",
                       "charge et appelle la bibliothèque %1")
                       .arg(target);
            if (item.NotInstalled || !item.LoadFailure.isEmpty()) {
                // What the run will do about it: say so, or go on without the device unannounced.
                const QString then =
                    item.MissingUnreported
                        ? tr3("die Karte wird dann nicht gefunden und bleibt ohne Meldung untätig",
                              "the card is then not found and stays idle without a message",
                              "la carte n´est alors pas trouvée et reste inactive sans message")
                        : tr3("die Schnittstelle wird ihren Treiber als fehlend melden",
                              "the interface will report its driver missing",
                              "l´interface signalera son pilote manquant");
                if (item.NotInstalled)
                    what += tr3(" (nicht installiert: %1)", " (not installed: %1)", " (non installée : %1)")
                                .arg(then);
                else
                    what += tr3(" (lässt sich nicht laden: %1; %2)", " (cannot be loaded: %1; %2)",
                                " (ne peut pas être chargée : %1 ; %2)")
                                .arg(Shown(item.LoadFailure), then);
            }
            break;
        case ActiveKind::SendsMail: {
            QStringList recipients;
            for (const QString& r : item.Details.mid(1)) recipients << ShownRecipient(r);
            what =
                tr3("sendet E-Mail über %1 von %2 an %3", "sends mail through %1 from %2 to %3",
                    "envoie un courriel par %1 de %2 à %3")
                    .arg(target, ShownArgument(item.Details.value(0)), recipients.join(QStringLiteral(", ")));
            if (item.Files.isEmpty()) {
                what += tr3(" ohne Anhänge", " without attachments", " sans pièces jointes");
                break;
            }
            // Each where it really leads, with the link it is reached through and whether the
            // gate keeps it from being sent.
            QStringList files;
            for (qsizetype i = 0; i < item.Files.size(); ++i) {
                QString file = Shown(item.Files[i]);
                if (const QString link = item.FileLinks.value(i); !link.isEmpty())
                    file += tr3(" (über den Link %1)", " (through the link %1)", " (par le lien %1)").arg(Shown(link));
                if (const int refused = item.FileRefusals.value(i))
                    file += tr3(" (wird nicht gesendet: %1)", " (is not sent: %1)", " (n´est pas envoyée : %1)")
                                .arg(FileErrorText(refused));
                files << file;
            }
            what += tr3(" mit den Anhängen %1", " with the attachments %1", " avec les pièces jointes %1")
                        .arg(files.join(QStringLiteral(", ")));
            break;
        }
        case ActiveKind::WritesFile:
            what = tr3("schreibt die Datei %1", "writes the file %1", "écrit le fichier %1").arg(target);
            break;
        case ActiveKind::ListensOnTcpPort:
            what = tr3("wartet auf TCP-Port %1 in allen Netzen auf Verbindungen",
                       "listens on TCP port %1 on all networks",
                       "attend des connexions sur le port TCP %1 de tous les réseaux")
                       .arg(target);
            break;
        case ActiveKind::ConnectsTo:
            what = tr3("verbindet sich mit %1", "connects to %1", "se connecte à %1").arg(target);
            break;
    }
    if (!item.Link.isEmpty())
        what +=
            tr3(" (über den Link %1)", " (through the link %1)", " (par le lien %1)").arg(Shown(item.Link));
    return Shown(item.Component) + QStringLiteral(": ") + what;
}

// Space around the text of a row.
constexpr int kRowMargin = 3;

// Lays `layout` out in lines of `width` pixels, broken between words where it can and anywhere
// where it must; the height of its lines.
int LayOutRow(QTextLayout& layout, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

// The height of the row showing `text` in a list whose rows have `width` pixels.
int RowHeight(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    return LayOutRow(layout, width - 2 * kRowMargin) + 2 * kRowMargin;
}

// The rows of the question: each entry wrapped to the width of the list, so that no part of it
// lies beyond the edge, however long it is and wherever it has blanks.
class WrappedRows : public QStyledItemDelegate {
public:
    explicit WrappedRows(QListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int width = view_->viewport()->width();
        return {width, RowHeight(index.data().toString(), option.font, width)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        // The style draws the row's background alone; the text follows wrapped.
        item.text.clear();
        const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        QTextLayout layout(text, item.font);
        LayOutRow(layout, item.rect.width() - 2 * kRowMargin);
        painter->save();
        painter->setPen(item.palette.color(QPalette::Text));
        layout.draw(painter, QPointF(item.rect.left() + kRowMargin, item.rect.top() + kRowMargin));
        painter->restore();
    }

private:
    QListView* view_;
};

}  // namespace

QString TrustDialogTitle() {
    return tr3("Projekt ausführen?", "Run project?", "Exécuter le projet ?");
}

QString TrustDialogIntro(qsizetype entries) {
    if (entries == 1)
        return tr3("Dieses Projekt wird beim Start außerhalb seiner Schaltung Folgendes tun (1 Eintrag):",
                   "When started, this project will do the following outside its circuit (1 entry):",
                   "Au démarrage, ce projet fera ce qui suit en dehors de son circuit (1 entrée) :");
    return tr3("Dieses Projekt wird beim Start außerhalb seiner Schaltung Folgendes tun (%1 Einträge):",
               "When started, this project will do the following outside its circuit (%1 entries):",
               "Au démarrage, ce projet fera ce qui suit en dehors de son circuit (%1 entrées) :")
        .arg(entries);
}

QString TrustDialogAdvice() {
    return tr3("Führen Sie es nur aus, wenn Sie der Herkunft des Projekts vertrauen.",
               "Run it only if you trust where the project comes from.",
               "Ne l´exécutez que si vous faites confiance à la provenance du projet.");
}

QStringList ActiveContentLines(const std::vector<ActiveItem>& items) {
    QStringList lines;
    for (const ActiveItem& item : items) lines << ItemLine(item);
    return lines;
}

bool AskToRunProject(QWidget* parent, const std::vector<ActiveItem>& items) {
    QDialog dialog(parent);
    dialog.setWindowTitle(TrustDialogTitle());
    auto* layout = new QVBoxLayout(&dialog);
    const QStringList lines = ActiveContentLines(items);
    auto* intro = new QLabel(TrustDialogIntro(lines.size()), &dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    // One row for each entry, wrapped to the list's width and never shortened, so that every
    // entry shows whole. The list is as high as its rows, up to half the screen; beyond that it
    // scrolls, and the heading tells how many entries there are.
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("TrustList"));
    list->setItemDelegate(new WrappedRows(list));
    list->setResizeMode(QListView::Adjust);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // By pixel, a line at a time: a list that scrolled a whole entry at a time could never
    // bring the end of an entry taller than itself into view, and that end is where a project
    // would hide what it does.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->verticalScrollBar()->setSingleStep(QFontMetrics(list->font()).lineSpacing());
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setAlternatingRowColors(true);
    list->addItems(lines);
    constexpr int kListWidth = 560;
    const int frame = 2 * list->frameWidth();
    const int rowWidth = kListWidth - frame - list->verticalScrollBar()->sizeHint().width();
    int rows = 0;
    for (const QString& line : lines) rows += RowHeight(line, list->font(), rowWidth);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int most = screen ? screen->availableGeometry().height() / 2 : 400;
    list->setMinimumSize(kListWidth, std::clamp(rows + frame, 160, std::max(160, most)));
    layout->addWidget(list);
    auto* advice = new QLabel(TrustDialogAdvice(), &dialog);
    advice->setWordWrap(true);
    layout->addWidget(advice);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* run =
        buttons->addButton(tr3("A&usführen", "&Run", "&Exécuter"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(tr3("&Abbrechen", "&Cancel", "&Annuler"), QDialogButtonBox::RejectRole);
    run->setObjectName(QStringLiteral("RunBtn"));
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    run->setAutoDefault(false);
    cancel->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    cancel->setFocus();
    return dialog.exec() == QDialog::Accepted;
}
