/*
 * Maintains a tree of owned nodes whose objects may point back at them. Remove, Clear and the
 * destructor reset those pointers before destroying nodes, so the objects must still exist then.
 */
#include "core/sheet/ConfigTree.h"

#include <QCollator>
#include <algorithm>

#include "core/model/Bauteil.h"

namespace {

// Objects keep a pointer to their node; a node that goes must not leave one behind.
void Forget(ConfigTreeNode& node) {
    // An object that already points to another node keeps that pointer.
    if (node.Object && node.Object->TreeNode == &node) node.Object->TreeNode = nullptr;
    for (auto& child : node.Children) Forget(*child);
}

}  // namespace

ConfigTree::~ConfigTree() {
    Clear();
}

ConfigTreeNode* ConfigTree::Add(ConfigTreeNode* parent, const QString& text, TBauteil* object) {
    auto node = std::make_unique<ConfigTreeNode>();
    node->Text = text;
    // Sets only the node's side of the link; Object->TreeNode stays unchanged.
    node->Object = object;
    node->Parent = parent;
    auto& list = ChildrenOf(parent);
    list.push_back(std::move(node));
    return list.back().get();
}

void ConfigTree::Remove(ConfigTreeNode* node) {
    if (!node) return;
    Forget(*node);
    std::erase_if(ChildrenOf(node->Parent), [node](const auto& n) { return n.get() == node; });
}

void ConfigTree::Clear() {
    for (auto& node : root_.Children) Forget(*node);
    root_.Children.clear();
}

void ConfigTree::Sort(ConfigTreeNode* parent, bool recurse) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto& list = ChildrenOf(parent);
    // Moves only the owning pointers, so node addresses stay valid; texts comparing equal keep
    // their order.
    std::stable_sort(list.begin(), list.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a->Text, b->Text) < 0; });
    if (recurse)
        for (auto& child : list) Sort(child.get(), true);
}
