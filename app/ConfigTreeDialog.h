#pragma once
// TObjektliste: the configuration tree of a sheet. It lists every component whose property
// page may be opened now (while running only those adjustable at run time), with the macros
// that hold some as branches, and opens a component's page on a double click.
#include <QDialog>

#include "core/sheet/ConfigTree.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TPlatine;

class TObjektliste : public QDialog {
    Q_OBJECT
public:
    explicit TObjektliste(QWidget* parent = nullptr);
    ~TObjektliste() override;

    // Remembers the sheet and lists it afresh.
    void FillTree(TPlatine& sheet);
    // The object the item stands for; null for a macro's branch.
    static TBauteil* ObjectOf(const QTreeWidgetItem* item);
    // Whether the item is drawn bold and green: a component adjustable at run time, while no
    // simulation runs.
    static bool Highlighted(const TBauteil* object);
    void VTreeDblClick();

    QTreeWidget* VTree = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    ConfigTree tree_;
    TPlatine* sheet_ = nullptr;
};
