#pragma once

#include <QDialog>
#include <QSize>
#include <functional>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

namespace db {
class Recordset;
}

namespace ui {
class FlexGrid;
class KeyedTree;
} // namespace ui

namespace editors {

// What one assignment editor does its own way.
struct AssignmentOptions {
    QString name;        // the window's object name, also where its errors come from
    QString caption;     // the window's title
    QSize sizeTwips;     // the window's size at opening
    QString loadRoutine; // the routine that loads a list, named where its errors come from
    QString entries;     // what the rows are ("drugs"), in the list of rows left unchanged
    // The frames of the two lists, caption and object name: 1 the entries
    // available, 2 those assigned.
    QString listFrame1, listFrameName1, listFrame2, listFrameName2;
    QString clear2Caption;
    QString listFormat; // the header row of both lists
    // How the window's width is shared between the two sides.
    int leftStretch = 1;
    int rightStretch = 1;

    // Typed letters reach the search boxes in upper case.
    bool upperCaseTyping = false;
    // While a side has ticked rows its search cannot be used, so that no
    // search clears the ticks.
    bool searchLockedWhileTicked = false;
    // Any click in a list brings its buttons in line with its ticks, not
    // only a click that ticks.
    bool everyClickShowsTicks = false;
    // Add and Remove reload the lists and empty the searches also when no
    // row was changed (the ticks then go).
    bool reloadWhenNothingChanged = false;
    // Add and Remove empty both searches, not only the changed side's.
    bool changeClearsBothSearches = false;
    // After Add or Remove the changed side's search box takes the focus,
    // after the left Clear Selection the left one.
    bool searchTakesFocus = false;
};

// The skeleton of a window that puts entries under one entry of the tree and
// takes them away: the available entries on the left, those assigned on the
// right, each list with its search, tick boxes, Clear Selection and action
// button. Each change is made for the ticked rows one at a time, through the
// formulary data component, and the main window's tree follows it.
class AssignmentEditor : public QDialog {
    Q_OBJECT
public:
    // The column whose boxes show the ticks, and the columns of a list: the
    // box and the five fields of a row.
    static constexpr int BoxColumn = 0;
    static constexpr int ListColumns = 6;

    // The main window's tree, changed in place.
    ui::KeyedTree* treList = nullptr;

    QGroupBox* fraSearch1 = nullptr;
    QLineEdit* txtSearch1 = nullptr;
    ui::FlexGrid* flexMSHList1 = nullptr;
    QPushButton* cmdClear1 = nullptr;
    QCheckBox* chkWithdrawn = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdRemove = nullptr;
    QGroupBox* fraSearch2 = nullptr;
    QLineEdit* txtSearch2 = nullptr;
    ui::FlexGrid* flexMSHList2 = nullptr;
    QPushButton* cmdClear2 = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The frame of a list: 1 the available entries, any other the assigned.
    QGroupBox* listFrame(int side) const;

protected:
    AssignmentEditor(AssignmentOptions options, QWidget* parent);
    ~AssignmentEditor() override;

    // The row under the left list and the row of buttons along the bottom,
    // where an editor puts controls of its own.
    QHBoxLayout* underLeftList() const { return m_underLeft; }
    QHBoxLayout* bottomRow() const { return m_bottom; }

    // Loads a list (1 the left, any other the right) for the search key, with
    // no row ticked; an empty list is disabled. The number of rows loaded.
    int loadList(int side, const QString& searchKey);
    // Loads a list for the text of its search box.
    void reloadList(int side);
    // Both lists as their boxes search them, nothing ticked and nothing left
    // to act on.
    void reloadLists();
    // The opening's loads: both lists, the four buttons disabled.
    void loadLists();
    // Removes the node with the key from treList when it is loaded there.
    void RemoveTreeNode(const QString& key);

    // Runs each time the window is opened, to fill it.
    virtual void Form_Load() = 0;
    // The rows of a list for the search key.
    virtual db::Recordset listRows(int side, const QString& searchKey) = 0;
    virtual void sizeColumns(ui::FlexGrid& grid) = 0;
    // The change of one ticked row of the left list under the parent, or of
    // the right list; true when it was made. A row that the database refused
    // joins those left unchanged (by its text); a row the user declined does not.
    virtual bool addRow(int row, QTreeWidgetItem& parent, QStringList& unchanged) = 0;
    virtual bool removeRow(int row, QStringList& unchanged) = 0;

    void showEvent(QShowEvent* event) override;
    // Every way of closing asks first about rows still ticked.
    void done(int result) override;

private:
    struct Side {
        ui::FlexGrid* grid;
        QPushButton* clear;
        QPushButton* action;
        QGroupBox* search;
        QLineEdit* text;
    };
    Side side(int which) const;

    void createControls();
    QLineEdit* createSearchBox(QGroupBox& search, const QString& name);
    ui::FlexGrid* createList(QGroupBox& frame, const QString& name, QHBoxLayout& under);
    void layOut();
    void connectSide(int which);
    void listClick(int which);
    void listKeyDown(int which, int key);
    void showTicks(int which);
    void cmdClear_Click(int which);
    void cmdAdd_Click();
    void cmdRemove_Click();
    void changeTicked(int which, const std::function<bool(int, QStringList&)>& change);
    void afterChange(int which);

    AssignmentOptions m_options;
    QGroupBox* m_listFrame1 = nullptr;
    QGroupBox* m_listFrame2 = nullptr;
    QHBoxLayout* m_underLeft = nullptr;
    QHBoxLayout* m_underRight = nullptr;
    QHBoxLayout* m_bottom = nullptr;
    bool KeyToggle = false;
};

} // namespace editors
