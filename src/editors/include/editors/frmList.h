#pragma once

#include "editors/assignment_editor.h"

#include <optional>

// "Generic Classification": puts generic names under one classification and
// takes them away, changing the main window's tree to match.
class frmList : public editors::AssignmentEditor {
    Q_OBJECT
public:
    explicit frmList(QWidget* parent = nullptr);

    // The columns of both lists after the box column.
    enum Column {
        NameColumn = 1,
        NodeKeyColumn,
        IdColumn,
        ClassificationKeyColumn,
        ClassificationColumn, // "no classification" for a generic name under none
    };

    // The classification being edited.
    qint64 ItemID = 0;
    // Loads the left list (1) or the right list (any other value); the
    // number of rows loaded.
    int LoadGrid(int intWhichGrid, const QString& strSearchKey);
    QString ClassificationName;
    // The 1-based position of the node in treList, 0 when there is none.
    int IsKeyPosition(const QString& strNodeKey) const;
    // True when drugs are stored under the generic name: it may then be
    // neither moved nor removed.
    bool CanAdd(qint64 genericCode) const;

    QGroupBox* fraGeneric1 = nullptr;
    QGroupBox* fraGeneric2 = nullptr;
    QPushButton* Command1 = nullptr;

protected:
    void Form_Load() override;
    db::Recordset listRows(int side, const QString& searchKey) override;
    void sizeColumns(ui::FlexGrid& grid) override;
    bool addRow(int row, QTreeWidgetItem& parent, QStringList& unchanged) override;
    bool removeRow(int row, QStringList& unchanged) override;

private:
    std::optional<QString> keyUnlessDrugs(qint64 code, const QString& name,
                                          const QString& action) const;
    void Command1_Click();
};
