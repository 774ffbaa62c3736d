/*
 * Drives the drug list editor through the main window as a user would, once per database engine
 * the parameterized fixture runs on. Each test logs in with drug rights, opens the tree down to
 * the generic names, selects one and runs the new-drug command. The dialog shows modally and the
 * handler given to edit works it, with answers to message boxes queued beforehand through
 * script.answerNext. The left list holds drugs not under the selected generic name, the right one
 * those under it. Once the dialog closes, the test checks the formulary through parentOfDrug and
 * the main tree through childTexts and node.
 */
#include "editors/editor_test.h"

#include "core/mdlFormulary.h"
#include "core/shared_helpers.h"
#include "database/item_master.h"
#include "editors/editor_commands.h"
#include "editors/frmDrugList.h"
#include "platform/ui/flex_grid.h"
#include "platform/ui/keyed_tree.h"
#include "platform/ui/panel_status_bar.h"
#include "tree/frmFormulary.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidgetItem>

namespace {

// Rows are found and read by the zero-width item id column, since other columns repeat: two left
// rows both show the generic name Amoxicillin.
const int ItemColumn = frmDrugList::ItemIdColumn;

// Header texts of columns 1 to 3, the drug name, description and generic name; the trailing spaces
// of the first two are part of the expected text.
QStringList headers(const ui::FlexGrid& grid) {
    QStringList texts;
    for (int col = 1; col <= 3; ++col)
        texts << grid.model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    return texts;
}

} // namespace

class frmDrugListTest : public EditorTest {
protected:
    // Opens the drugs of the generic name, driven by the handler.
    void edit(const QString& key, const std::function<void(frmDrugList&)>& handler) {
        // The node is selected first because the command acts on the selection; the handler is
        // registered before the command shows the dialog modally, so it runs while the dialog is
        // open and edit returns once it closes.
        select(key);
        script.onModal(QStringLiteral("frmDrugList"),
                       [handler](QDialog& dialog) { handler(static_cast<frmDrugList&>(dialog)); });
        mnuNewDrug_Click(*main);
    }

    // Loads the tree down to both generic names that have drugs.
    void openGenericNames() {
        // Parents come before children, since open acts on a node already in the tree and the tree
        // starts with its first level only; _1.1.1 and _2.1 are the two generic names.
        for (const char* key : {"_1", "_1.1", "_1.1.1", "_2", "_2.1"})
            open(QString::fromLatin1(key));
    }
};

// Checks the opening state, the three filters and the two searches on one generic name, changing
// nothing.
TEST_P(frmDrugListTest, ListsFilterAndSearchTheirOwnWay) {
    start({.drug = true});
    openGenericNames();
    edit(QStringLiteral("_2.1"), [&](frmDrugList& window) {
        // All is the filter chosen on opening, so the left list shows every drug not under _2.1,
        // with or without a generic name.
        EXPECT_TRUE(window.optAll->isChecked());
        ui::FlexGrid& left = *window.flexMSHList1;
        EXPECT_EQ(column(left, frmDrugList::GenericNameColumn),
                  QStringList({"Amoxicillin", "Amoxicillin", "Unclassified", "Unclassified"}));
        // Both lists share one layout: description and generic name take the drug name column's
        // width, and the id and node key columns are zero wide.
        for (ui::FlexGrid* list : {&left, window.flexMSHList2}) {
            EXPECT_EQ(headers(*list), QStringList({"Drug Name ", "Description ", "Generic Name"}));
            EXPECT_EQ(list->colWidth(frmDrugList::DescriptionColumn),
                      list->colWidth(frmDrugList::DrugNameColumn));
            EXPECT_EQ(list->colWidth(frmDrugList::GenericNameColumn),
                      list->colWidth(frmDrugList::DrugNameColumn));
            for (const int hidden : {frmDrugList::ItemIdColumn, frmDrugList::NodeKeyColumn})
                EXPECT_EQ(list->colWidth(hidden), 0);
        }

        // Each radio button, the code CheckClassify returns for it and the item ids it leaves on
        // the left: classified keeps the two Amoxicillin drugs, unclassified the two with no
        // generic name, all keeps the four.
        const std::vector<std::tuple<QRadioButton*, int, QStringList>> filters{
            {window.optClassified, 3, {"AMX250S", "AMX500"}},
            {window.optUnClassified, 2, {"IBU400", "ETO100"}},
            {window.optAll, 1, {"AMX250S", "AMX500", "IBU400", "ETO100"}},
        };
        for (const auto& [option, code, items] : filters) {
            option->click();
            EXPECT_EQ(window.CheckClassify(), code);
            EXPECT_EQ(column(left, ItemColumn), items);
        }

        // Typed letters are upper case; the left list searches names, the
        // right one descriptions too.
        QTest::keyClicks(window.txtSearch1, QStringLiteral("ibu"));
        // The box shows the typed letters in upper case, and IBU leaves only the Ibuprofen row.
        EXPECT_EQ(window.txtSearch1->text(), QStringLiteral("IBU"));
        EXPECT_EQ(column(left, ItemColumn), QStringList{"IBU400"});
        // IBUX matches nothing: the list keeps a header row and one blank row, two rows in all,
        // turns disabled and keeps its headers.
        QTest::keyClicks(window.txtSearch1, QStringLiteral("x"));
        EXPECT_EQ(left.rows(), 2);
        EXPECT_FALSE(left.isEnabled());
        EXPECT_EQ(headers(left), QStringList({"Drug Name ", "Description ", "Generic Name"}));
        // Only the 500 mg tablet has TAB in its text among the right list's drugs.
        QTest::keyClicks(window.txtSearch2, QStringLiteral("tab"));
        EXPECT_EQ(column(*window.flexMSHList2, ItemColumn), QStringList{"PCM500"});
        // Cancel closes the modal dialog and hands control back to the test.
        window.cmdCancel->click();
    });
}

// Three ticked drugs, two of them the Amoxicillin ones that already have a generic name: each of
// those two asks first, while IBU400 goes without a question.
TEST_P(frmDrugListTest, AddPutsDrugsUnderTheGenericNameAndTheTreeFollows) {
    start({.drug = true});
    openGenericNames();
    edit(QStringLiteral("_2.1"), [&](frmDrugList& window) {
        ui::FlexGrid& left = *window.flexMSHList1;
        // The right list is narrowed first so the Add can be seen to reset it: afterwards it shows
        // all four drugs and its search box is empty.
        QTest::keyClicks(window.txtSearch2, QStringLiteral("child"));
        for (const char* item : {"AMX250S", "AMX500", "IBU400"})
            tick(left, QString::fromLatin1(item), ItemColumn);
        // Answers are used in row order: Yes moves AMX250S, No keeps AMX500 where it is.
        script.answerNext(ui::Answer::Yes);
        script.answerNext(ui::Answer::No);
        window.cmdAdd->click();
        const QString question =
            QStringLiteral("Amoxicillin already belongs to Amoxicillin. Do you wish to continue?");
        EXPECT_EQ(takeMessages(), QStringList({question, question}));
        EXPECT_EQ(script.messages().back().icon, ui::Icon::Question);
        // The moved drugs leave the left list and join the right one; the declined AMX500 stays on
        // the left.
        EXPECT_EQ(column(left, ItemColumn), QStringList({"AMX500", "ETO100"}));
        EXPECT_EQ(column(*window.flexMSHList2, ItemColumn),
                  QStringList({"AMX250S", "CPCM120", "IBU400", "PCM500"}));
        // After an Add the ticks are cleared, Add and the left Clear are disabled and the focus
        // goes back to the left search box.
        EXPECT_TRUE(ticked(left).isEmpty());
        EXPECT_TRUE(window.txtSearch2->text().isEmpty());
        EXPECT_FALSE(window.cmdAdd->isEnabled());
        EXPECT_FALSE(window.cmdClear1->isEnabled());
        EXPECT_EQ(window.focusWidget(), window.txtSearch1);
        window.cmdCancel->click();
    });

    // The formulary follows the answers: AMX250S and IBU400 now sit under _2.1, AMX500 stays under
    // _1.1.1.
    EXPECT_EQ(parentOfDrug(QStringLiteral("AMX250S")), QStringLiteral("_2.1"));
    EXPECT_EQ(parentOfDrug(QStringLiteral("IBU400")), QStringLiteral("_2.1"));
    EXPECT_EQ(parentOfDrug(QStringLiteral("AMX500")), QStringLiteral("_1.1.1"));
    // The tree appends the new drugs after the existing two in the order added, as _2.1.3 and
    // _2.1.4, tagged with the item id and with the tablet image for the Ibuprofen tablet.
    EXPECT_EQ(
        childTexts(QStringLiteral("_2.1")),
        QStringList({"Children's Paracetamol 120 mg/5 mL suspension", "Paracetamol 500 mg tablet",
                     "Amoxicillin 250 mg/5 mL suspension", "Ibuprofen 400 mg tablet"}));
    EXPECT_EQ(ui::KeyedTree::tagOf(node(QStringLiteral("_2.1.3"))), QStringLiteral("AMX250S"));
    EXPECT_EQ(ui::KeyedTree::imageOf(node(QStringLiteral("_2.1.4"))), QStringLiteral("tablet"));
    EXPECT_EQ(childTexts(QStringLiteral("_1.1.1")), QStringList{"Amoxicillin 500 mg capsule"});
}

// A drug with an all-digit id, unlike the fixture's own, is put under _2.1 straight through the
// formulary before the run, then removed together with PCM500 in one click.
TEST_P(frmDrugListTest, RemoveTakesDrugsAwayWhateverTheirIds) {
    database::saveItems(*conn, {{QStringLiteral("40000"),
                                 QStringLiteral("Paracetamol"),
                                 QStringLiteral("1 g suppository"),
                                 {},
                                 {},
                                 {},
                                 {}}});
    // The key its node takes under _2.1, after the two drugs already there.
    QString key = QStringLiteral("_2.1.3");
    ASSERT_TRUE(fixture->formulary.Drugs.AddDrug(fixture->node(QStringLiteral("_2.1")), key, {},
                                                 QStringLiteral("40000")));
    start({.drug = true});
    openGenericNames();
    edit(QStringLiteral("_2.1"), [&](frmDrugList& window) {
        tick(*window.flexMSHList2, QStringLiteral("40000"), ItemColumn);
        tick(*window.flexMSHList2, QStringLiteral("PCM500"), ItemColumn);
        // Both go back to the left list, the right keeps only the suspension, every button is
        // disabled and the focus moves to the right search box.
        window.cmdRemove->click();
        EXPECT_EQ(column(*window.flexMSHList2, ItemColumn), QStringList{"CPCM120"});
        EXPECT_TRUE(column(*window.flexMSHList1, ItemColumn).contains(QStringLiteral("40000")));
        for (QPushButton* b : {window.cmdAdd, window.cmdRemove, window.cmdClear1, window.cmdClear2})
            EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(window.focusWidget(), window.txtSearch2);
        window.cmdCancel->click();
    });
    // No message is shown, and neither drug is under any generic name any more.
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(parentOfDrug(QStringLiteral("40000")), QString());
    EXPECT_EQ(parentOfDrug(QStringLiteral("PCM500")), QString());
    EXPECT_EQ(childTexts(QStringLiteral("_2.1")),
              QStringList{"Children's Paracetamol 120 mg/5 mL suspension"});
}

// A change the database refuses is told in one message listing every drug it concerns, and the
// tree stays as it was, both for an Add onto a generic name deleted meanwhile and for a Remove of
// a drug deleted meanwhile.
TEST_P(frmDrugListTest, ChangesTheDatabaseRefusedAreReportedOnceAndLeaveTheTree) {
    start({.drug = true});
    openGenericNames();
    edit(QStringLiteral("_1.2"), [&](frmDrugList& window) {
        // Another workstation takes the generic name out of the tree meanwhile.
        ASSERT_TRUE(fixture->formulary.Generics.DeleteGeneric(
            fixture->generic[QStringLiteral("Ceftriaxone")]));
        tick(*window.flexMSHList1, QStringLiteral("IBU400"), ItemColumn);
        tick(*window.flexMSHList1, QStringLiteral("ETO100"), ItemColumn);
        // A single OK answers the one report, though two drugs fail.
        script.answerNext(ui::Answer::OK);
        window.cmdAdd->click();
        window.cmdCancel->click();
    });
    EXPECT_EQ(takeMessages(),
              QStringList{QStringLiteral("These drugs could not be added:\n\nIbuprofen 400 mg "
                                         "tablet\nÉtoposide 100 mg/5 mL injection")});
    EXPECT_EQ(script.messages().back().icon, ui::Icon::Exclamation);
    // Nothing is added under _1.2 in the tree.
    EXPECT_TRUE(childTexts(QStringLiteral("_1.2")).isEmpty());

    edit(QStringLiteral("_2.1"), [&](frmDrugList& window) {
        tick(*window.flexMSHList2, QStringLiteral("PCM500"), ItemColumn);
        // The drug is deleted after its tick, so the list still shows it when Remove runs.
        ASSERT_TRUE(fixture->formulary.Drugs.DeleteDrug(QStringLiteral("PCM500")));
        script.answerNext(ui::Answer::OK);
        window.cmdRemove->click();
        window.cmdCancel->click();
    });
    EXPECT_EQ(takeMessages(),
              QStringList{QStringLiteral(
                  "These drugs could not be removed:\n\nParacetamol 500 mg tablet")});
    // _2.1 still shows both its drugs in the tree.
    EXPECT_EQ(childTexts(QStringLiteral("_2.1")).size(), 2);
}

// Instantiates this fixture's TEST_P cases; each run gets its database engine as the parameter.
FORMULARY_ENGINE_TESTS(frmDrugListTest);
