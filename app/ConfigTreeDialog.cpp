/*
 * Shows the components of a sheet as a tree and opens the property page of the one double-clicked.
 * The list stays empty until FillTree has the sheet build a ConfigTree and copies its nodes into
 * widget items, each carrying its object's address under a private role. Drawing and the double
 * click both get the object back through that role. Highlighting follows the simulation state at
 * each paint, whereas the set of items stays as the last FillTree left it.
 */
#include "app/ConfigTreeDialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "core/model/IOBauteil.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/sheet/Platine.h"

namespace {

constexpr int kHelpContext = 17550;
constexpr int kObjectRole = Qt::UserRole + 1;

// Run-time adjustable components bold and, unless selected, green; the others regular and,
// unless selected, black. Decided at drawing time, so the tree follows a start or stop.
class TreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* object = static_cast<TBauteil*>(index.data(kObjectRole).value<void*>());
        const bool on = TObjektliste::Highlighted(object);
        option->font.setBold(on);
        // Only the normal text colour is set; a selected row is painted with HighlightedText and
        // so keeps the style's own colour.
        option->palette.setColor(QPalette::Text, on ? QColor(0, 128, 0) : QColor(Qt::black));
    }
};

// Recurses depth first, keeping the order of the nodes; a null `parent` puts the items at the top
// level of `view`.
void AddItems(QTreeWidget& view, QTreeWidgetItem* parent, const std::vector<std::unique_ptr<ConfigTreeNode>>& nodes) {
    for (const auto& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&view);
        item->setText(0, node->Text);
        // Just the plain address is stored, so the object must outlive the item, and readers must
        // cast back to the same pointer type.
        item->setData(0, kObjectRole, QVariant::fromValue(static_cast<void*>(node->Object)));
        AddItems(view, item, node->Children);
    }
}

bool IsComponent(const TBauteil& object) {
    return dynamic_cast<const TIOBauteil*>(&object) != nullptr;
}

}  // namespace

TObjektliste::TObjektliste(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Objektliste"));
    setWindowTitle(tr3("Konfiguration", "Configuration", "Configuration"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, !RuntimeMode);
    resize(360, 420);
    VTree = new QTreeWidget(this);
    VTree->setObjectName(QStringLiteral("VTree"));
    VTree->setHeaderHidden(true);
    VTree->setIndentation(19);
    VTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its delegate; the parent given here is what deletes it.
    VTree->setItemDelegate(new TreeDelegate(VTree));
    Button1 = new QPushButton(tr3("&Schliessen", "&Close", "&Fermer"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // Nodes open when selected.
    connect(VTree, &QTreeWidget::currentItemChanged, this,
            [](QTreeWidgetItem* item) { if (item) item->setExpanded(true); });
    connect(VTree, &QTreeWidget::itemDoubleClicked, this, [this] { VTreeDblClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(VTree, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
}

TObjektliste::~TObjektliste() = default;

void TObjektliste::FillTree(TPlatine& sheet) {
    sheet_ = &sheet;
    VTree->clear();
    tree_.Clear();
    sheet.FillObjectTree(tree_, nullptr, IsComponent);
    AddItems(*VTree, nullptr, tree_.TopLevel());
}

TBauteil* TObjektliste::ObjectOf(const QTreeWidgetItem* item) {
    return item ? static_cast<TBauteil*>(item->data(0, kObjectRole).value<void*>()) : nullptr;
}

// Null is allowed: the cast then yields null and the answer is false, which draws a macro's branch
// as a regular item.
bool TObjektliste::Highlighted(const TBauteil* object) {
    const auto* component = dynamic_cast<const TIOBauteil*>(object);
    return component && component->RuntimeAdjustable && !SimRunning;
}

void TObjektliste::VTreeDblClick() {
    TBauteil* object = ObjectOf(VTree->currentItem());
    // The order of the tests matters: a branch has no object and ends here, and the sheet is told
    // only after the page was closed with OK.
    if (object && object->ShowProperties() == mrOk && object->Sheet) object->Sheet->PropertiesConfirmed();
}

bool TObjektliste::event(QEvent* e) {
    if (e->type() == QEvent::EnterWhatsThisMode) {
        // Left at once, otherwise the window would stay in the mode that waits for a click on a
        // widget; one topic serves the whole dialog.
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpTopic(kHelpContext);
        return true;
    }
    return QDialog::event(e);
}
