#pragma once
// ConfigTree: the configuration tree of adjustable components, a model without widgets. Each
// node shows a text and may carry the object it stands for; the sheets fill it (one node per
// macro block that holds something, one per adjustable object) and a view shows it.
#include <QString>
#include <memory>
#include <vector>

class TBauteil;

struct ConfigTreeNode {
    QString Text;
    // The object the node stands for; null for a macro block's node.
    TBauteil* Object = nullptr;
    ConfigTreeNode* Parent = nullptr;
    std::vector<std::unique_ptr<ConfigTreeNode>> Children;
};

class ConfigTree {
public:
    ConfigTree() = default;
    ConfigTree(const ConfigTree&) = delete;
    ConfigTree& operator=(const ConfigTree&) = delete;
    ~ConfigTree();

    // A new last child of `parent` (null: a top-level node).
    ConfigTreeNode* Add(ConfigTreeNode* parent, const QString& text, TBauteil* object = nullptr);
    // Removes a node with everything under it; the objects it carried forget it.
    void Remove(ConfigTreeNode* node);
    // Removes every node.
    void Clear();
    // The children of `parent` (null: the top level) in alphabetical order, letter case
    // ignored; with `recurse` the levels below too.
    void Sort(ConfigTreeNode* parent, bool recurse);

    const std::vector<std::unique_ptr<ConfigTreeNode>>& TopLevel() const { return root_.Children; }
    std::vector<std::unique_ptr<ConfigTreeNode>>& ChildrenOf(ConfigTreeNode* parent) {
        return parent ? parent->Children : root_.Children;
    }

private:
    ConfigTreeNode root_;
};
