/*
 * Shared building blocks for the editor dialogs. They cover a group box whose caption is shortened
 * rather than widening the layout, a "Show withdrawn" check box that reruns a reload, and event
 * filters that upper-case typed text or react to resizes. They also report rows left unchanged and
 * remove tree nodes by key. rowStep and reportUnchanged work as a pair: each row's step adds the
 * row to a list when the database refuses it, and the list is shown once at the end.
 */
#include "editors/editor_support.h"

#include "platform/db/db_error.h"
#include "platform/ui/error_report.h"
#include "platform/ui/keyed_tree.h"
#include "platform/ui/message_box.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace editors {

namespace {

// A frame as wide as its contents need: a caption longer than that (a long
// name in it) is cut short with an ellipsis instead of widening the frame
// and squeezing its neighbours.
class Frame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

    // Width comes from QWidget's hint, which ignores the caption, while height comes from
    // QGroupBox's hint so the title row still fits.
    QSize minimumSizeHint() const override {
        return {QWidget::minimumSizeHint().width(), QGroupBox::minimumSizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        const QRect label =
            style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
        // The space left is the frame width less the label's left inset on both sides. For
        // example, a 200-pixel frame with its label at x=8 leaves 184 pixels. TextShowMnemonic
        // keeps '&' shortcuts working in the shortened text.
        option.text = fontMetrics().elidedText(option.text, Qt::ElideRight,
                                               width() - 2 * label.left(), Qt::TextShowMnemonic);
        painter.drawComplexControl(QStyle::CC_GroupBox, option);
    }
};

} // namespace

QGroupBox* frame(const QString& caption, const QString& name, QWidget* parent) {
    auto* f = new Frame(caption, parent);
    f->setObjectName(name);
    return f;
}

QCheckBox* showWithdrawnBox(QWidget* parent, const std::function<void()>& reload) {
    auto* box = new QCheckBox(QStringLiteral("Show &withdrawn"), parent);
    box->setObjectName(QStringLiteral("chkWithdrawn"));
    // The parent is the connection's context, so the connection ends when the parent is destroyed.
    QObject::connect(box, &QCheckBox::toggled, parent, ui::command(reload));
    return box;
}

namespace {

// Hands a key press on with its text in upper case, before the box sees it.
class UpperCaseFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString upper = key->text().toUpper();
        // Text that is empty or already upper case passes through untouched. This is also why the
        // re-sent copy, which comes back through this same filter, does not loop.
        if (upper == key->text())
            return false;
        QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), upper, key->isAutoRepeat(),
                        ushort(key->count()));
        // The upper-case copy goes to the same widget, and the original is swallowed by returning
        // true.
        QCoreApplication::sendEvent(watched, &typed);
        return true;
    }
};

class ResizeFilter : public QObject {
public:
    ResizeFilter(QObject* parent, std::function<void()> action)
        : QObject(parent), m_action(std::move(action)) {}

protected:
    // A grid being loaded has its redrawing off and reshapes itself; the
    // load sizes its columns at the end.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && static_cast<QWidget*>(watched)->updatesEnabled())
            m_action();
        // Returning false lets the widget handle its resize as usual.
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void upperCaseTyping(QLineEdit& box) {
    // The filter is parented to the box, so it is deleted with it.
    box.installEventFilter(new UpperCaseFilter(&box));
}

void reportUnchanged(const QString& heading, const QStringList& names) {
    if (names.isEmpty())
        return;
    // The heading comes first, then a blank line, then one name per line. An empty list shows
    // nothing.
    ui::MessageBox::show(heading + QStringLiteral("\n\n") + names.join(QLatin1Char('\n')), {},
                         ui::Buttons::OK, ui::Icon::Exclamation);
}

bool rowStep(const QString& row, QStringList& unchanged, const std::function<bool()>& step) {
    try {
        // Only database refusals are absorbed: the row is listed as unchanged and false is
        // returned. Any other error propagates.
        return step();
    } catch (const db::DbError& error) {
        if (!error.isRefusal())
            throw;
        unchanged << row;
        return false;
    }
}

void whenResized(QWidget& widget, std::function<void()> action) {
    widget.installEventFilter(new ResizeFilter(&widget, std::move(action)));
}

void removeLoadedNode(ui::KeyedTree& tree, const QString& key) {
    const QString trimmed = key.trimmed();
    // A blank key, or one with no node in the tree, is ignored.
    if (!trimmed.isEmpty() && tree.node(trimmed))
        tree.removeNode(trimmed);
}

QString captionText(QString name) {
    // Doubling each '&' makes a name such as "A&B" show literally instead of as a mnemonic.
    return name.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace editors
