#pragma once

#include "platform/ui/flex_grid.h"

#include <QDialog>
#include <QSortFilterProxyModel>

class CommandContext;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace ui {
class PanelStatusBar;
}

// Finds an entry of the formulary by a search key and traces the chosen
// hit's path on the server, for the main window to open.
class frmFind : public QDialog {
    Q_OBJECT
public:
    // Opens over the context's window and writes its status bar.
    explicit frmFind(CommandContext& context);

    // Empties the window for a new opening; FindNode keeps its value.
    void Form_Load();

    // True when the last Go traced a path. Lives as long as the window object.
    bool FindNode = false;

    QLineEdit* txtFind = nullptr;
    QPushButton* cmdFind = nullptr;
    QTreeView* lvFind = nullptr;
    QPushButton* cmdGo = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    bool txtFind_KeyPress(QKeyEvent& key);
    void txtFind_Change();
    void cmdFind_Click();
    void cmdGo_Click();
    void lvFind_ColumnClick(int column);
    void showHits(db::Recordset hits);
    void splitColumns();

    ui::PanelStatusBar& m_status;
    ui::FlexGridModel m_hits;
    QSortFilterProxyModel m_sorted;
};
