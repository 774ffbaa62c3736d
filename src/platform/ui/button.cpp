/*
 * Makes a named push button that never turns itself into the dialog's default button when it gets
 * focus.
 */
#include "platform/ui/button.h"

#include <QPushButton>

namespace ui {

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace ui
