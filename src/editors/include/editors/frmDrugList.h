#pragma once

#include "editors/assignment_editor.h"

class QRadioButton;

// "Drug Classification": puts drugs (stock items) under one generic name and
// takes them away, changing the main window's tree to match.
class frmDrugList : public editors::AssignmentEditor {
    Q_OBJECT
public:
    explicit frmDrugList(QWidget* parent = nullptr);

    // The columns of both lists after the box column.
    enum Column {
        DrugNameColumn = 1,
        DescriptionColumn,
        GenericNameColumn, // "Unclassified" (or empty) for a drug under none
        ItemIdColumn,
        NodeKeyColumn,
    };

    // The generic name being edited.
    qint64 GenericID = 0;
    QString GenericName;
    // Which drugs outside the generic name the left list shows:
    // 1 all, 2 unclassified, 3 classified, 0 when no option is chosen.
    int CheckClassify() const;
    // Loads the left list (1) or the right list (any other value).
    void LoadDrugList(int intWhichGrid, const QString& strSearchKey);

    QGroupBox* fraDrug1 = nullptr;
    QWidget* Picture1 = nullptr;
    QRadioButton* optAll = nullptr;
    QRadioButton* optClassified = nullptr;
    QRadioButton* optUnClassified = nullptr;
    QGroupBox* fraDrug2 = nullptr;

protected:
    void Form_Load() override;
    db::Recordset listRows(int side, const QString& searchKey) override;
    void sizeColumns(ui::FlexGrid& grid) override;
    bool addRow(int row, QTreeWidgetItem& parent, QStringList& unchanged) override;
    bool removeRow(int row, QStringList& unchanged) override;

private:
    void createFilter();
};
