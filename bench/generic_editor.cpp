/*
 * Helpers for benchmarks that drive the list editor. One adds a number of generic names through
 * the formulary component on its own connection and returns their codes. The other selects a
 * classification in the main window's tree and opens the list editor on it. It then filters the
 * editor's grid by a search text, ticks every shown row with a Space key press, and checks how
 * many rows ended up ticked.
 */
#include "generic_editor.h"

#include "components/formulary_data/formulary.h"
#include "core/shared_helpers.h"
#include "editors/frmList.h"
#include "platform/ui/flex_grid.h"
#include "platform/ui/keyed_tree.h"
#include "tree/frmFormulary.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <stdexcept>

namespace bench {

// Each name is the prefix plus a zero-padded index: prefix "Bench" and i = 7 give "Bench 007",
// while i = 1000 gives "Bench 1000". A failed connect or add throws, so the vector returned holds
// one code per name, in order.
std::vector<qint64> addUnplacedGenerics(const QString& target, const QString& prefix, int count) {
    formulary_data::Formulary formulary;
    if (!formulary.Connect(target))
        throw std::runtime_error("the formulary component could not connect");
    std::vector<qint64> codes;
    for (int i = 1; i <= count; ++i) {
        qint64 code = 0;
        if (!formulary.Generics.NewGeneric(
                QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0')), &code))
            throw std::runtime_error("a generic name could not be added");
        codes.push_back(code);
    }
    return codes;
}

std::unique_ptr<frmList> editorWithTicked(frmFormulary& main, const QString& classificationKey,
                                          qint64 classification, const QString& search,
                                          int ticked) {
    main.treFormulary->setCurrentItem(main.treFormulary->node(classificationKey));
    // The editor gets the classification's ID and the main window's tree before show(), so it
    // opens with both set.
    auto window = std::make_unique<frmList>(&main);
    window->ItemID = classification;
    window->treList = main.treFormulary;
    window->show();
    window->txtSearch1->setText(search);
    ui::FlexGrid& grid = *window->flexMSHList1;
    // Rows start at 1, leaving row 0 out. Each row is made current and sent a Space key press, as
    // a user's keyboard would tick it.
    for (int row = 1; row < grid.rows(); ++row) {
        grid.setRow(row);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(&grid, &space);
    }
    // Ticks are counted only after every key press. With ticked = 3 and a search leaving four
    // rows, four rows end up ticked and this throws.
    int done = 0;
    for (int row = 1; row < grid.rows(); ++row)
        done += grid.isTicked(row) ? 1 : 0;
    if (done != ticked)
        throw std::runtime_error("the generic names to move were not all ticked");
    // The caller owns the open editor from here on.
    return window;
}

} // namespace bench
