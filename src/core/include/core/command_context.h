#pragma once

class QTreeWidgetItem;
class QWidget;

namespace ui {
class KeyedTree;
class PanelStatusBar;
} // namespace ui

// What the commands of the main window's menus reach of it: the formulary
// tree, the status bar and the window their own windows open over. The
// commands live beside their windows and never see the main window itself.
class CommandContext {
public:
    virtual ui::KeyedTree& tree() = 0;
    virtual ui::PanelStatusBar& statusPanels() = 0;
    virtual QWidget& parentWindow() = 0;

    // Whether the database still holds the entry the node shows; when not,
    // the user is told and the node leaves the tree. The node lookup then
    // describes the node.
    virtual bool stillShown(QTreeWidgetItem* node) = 0;
    // Reads the node's children when it has none, opens it and sets the
    // commands for the node's type.
    virtual void treFormulary_NodeClick(QTreeWidgetItem* node) = 0;
    // Reads the children of a node whose children were read before anew, and
    // opens it: another workstation may have added to them since.
    virtual void rereadChildren(QTreeWidgetItem* node) = 0;

protected:
    CommandContext() = default;
    CommandContext(const CommandContext&) = default;
    CommandContext& operator=(const CommandContext&) = default;
    ~CommandContext() = default;
};
