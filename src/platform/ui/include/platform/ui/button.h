#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace ui {

// A named button that Enter in its window does not press: Enter belongs to
// the window's text boxes and lists, or to its one default button.
QPushButton* button(const QString& caption, const QString& name, QWidget* parent);

} // namespace ui
