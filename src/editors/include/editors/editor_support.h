#pragma once

#include <QStringList>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace ui {
class KeyedTree;
}

// Pieces that the catalogue editors share.
namespace editors {

// A named frame.
QGroupBox* frame(const QString& caption, const QString& name, QWidget* parent);
// "Show withdrawn" under a list of available entries, unticked: withdrawn
// entries stay out of the list until it is ticked. Changing it runs reload.
QCheckBox* showWithdrawnBox(QWidget* parent, const std::function<void()>& reload);

// Typed letters reach the box in upper case.
void upperCaseTyping(QLineEdit& box);

// Tells the user, once, which rows of a run were left unchanged.
void reportUnchanged(const QString& heading, const QStringList& names);

// Runs the step of one ticked row and answers what it answered. A step the
// database refused counts as not made, and the row (by its text) joins those
// left unchanged; any other error is a fault and goes on to the general
// error report.
bool rowStep(const QString& row, QStringList& unchanged, const std::function<bool()>& step);

// Runs the action each time the widget changes size, but not while its
// redrawing is off.
void whenResized(QWidget& widget, std::function<void()> action);

// Removes the node with the key from the tree when it is there: a node that
// was never loaded is not, and there is nothing to remove.
void removeLoadedNode(ui::KeyedTree& tree, const QString& key);

// A name as it reads in a caption that takes '&' for a mnemonic.
QString captionText(QString name);

} // namespace editors
