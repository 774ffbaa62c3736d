/*
 * Drives the editor of the generic names under a classification, opened through the new-generic
 * command with generic rights, once per database engine. The left list holds generic names
 * elsewhere or under nothing, each with the classification it sits in now; the right list holds
 * those under the selected classification. Add and Remove change the formulary through the
 * program's own connection, asking before moving a name from another classification, refusing
 * names that have drugs and gathering what the database refuses into one report. The tests then
 * compare the formulary and the main tree, and also cover a window deleted while shown, a fault
 * during Add and the reload after names are built in frmGeneric.
 */
#include "editors/editor_test.h"

#include "core/mdlFormulary.h"
#include "core/shared_helpers.h"
#include "editors/editor_commands.h"
#include "editors/frmGeneric.h"
#include "editors/frmGenericEntry.h"
#include "editors/frmList.h"
#include "platform/db/transaction.h"
#include "platform/ui/error_report.h"
#include "platform/ui/flex_grid.h"
#include "platform/ui/panel_status_bar.h"
#include "tree/frmFormulary.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>

namespace {

// The modal hook hands over a QDialog; only a dialog registered under the name frmList reaches
// this cast.
frmList& asList(QDialog& dialog) {
    return static_cast<frmList&>(dialog);
}

// The refusal shown for a generic name that has drugs when an Add would move it.
QString cantMove(const QString& name) {
    return QStringLiteral("You can't move ") + name +
           QStringLiteral(" because drugs are already assigned to it.");
}

} // namespace

class frmListTest : public EditorTest {
protected:
    // Opens the generic names of the classification, driven by the handler.
    void edit(const QString& key, const std::function<void(frmList&)>& handler) {
        // Selects first since the command acts on the selection, and registers the handler before
        // the command, whose modal dialog it works until it closes.
        select(key);
        script.onModal(QStringLiteral("frmList"),
                       [handler](QDialog& dialog) { handler(asList(dialog)); });
        mnuNewGeneric_Click(*main);
    }
};

// Deleted while still shown, as when the program goes with the window open:
// hiding its lists on the way out must not size their columns through the
// part of the window already gone.
TEST_P(frmListTest, DeletedWhileShownGoesQuietly) {
    // The window is built and shown here directly, not modally, with main as parent and the main
    // tree given by hand, so the test keeps control while it is shown.
    start({.generic = true});
    select(QStringLiteral("_2"));
    auto window = std::make_unique<frmList>(main);
    window->treList = main->treFormulary;
    window->show();
    // Typing a fills the left list, so there are rows and columns to hide when the window goes;
    // more than one row means at least one name below the header.
    QTest::keyClicks(window->txtSearch1, QStringLiteral("a"));
    EXPECT_GT(window->flexMSHList1->rows(), 1);
    // Deleting it while visible must simply end; there is nothing else to check.
    window.reset();
}

// Both lists name where each generic name sits now; ids and keys stay hidden.
TEST_P(frmListTest, ListsShowWhereEachGenericNameIsAndHideItsIds) {
    start({.generic = true});
    edit(QStringLiteral("_2"), [&](frmList& window) {
        // For _2, Amoxicillin sits under Antibacterials, Ceftriaxone under Anti-infective
        // medicines and Ibuprofen under nothing, which reads no classification; Paracetamol on the
        // right is under Medicines for pain itself.
        EXPECT_EQ(column(*window.flexMSHList1, frmList::ClassificationColumn),
                  QStringList({"Antibacterials", "Anti-infective medicines", "no classification"}));
        EXPECT_EQ(column(*window.flexMSHList2, frmList::ClassificationColumn),
                  QStringList{"Medicines for pain"});
        for (ui::FlexGrid* list : {window.flexMSHList1, window.flexMSHList2}) {
            // Both lists have the same columns, three of them zero wide, and the classification
            // column as wide as the name.
            EXPECT_EQ(list->cols(), frmList::ListColumns);
            for (const int hidden :
                 {frmList::NodeKeyColumn, frmList::IdColumn, frmList::ClassificationKeyColumn})
                EXPECT_EQ(list->colWidth(hidden), 0);
            EXPECT_EQ(list->colWidth(frmList::ClassificationColumn),
                      list->colWidth(frmList::NameColumn));
        }
        window.cmdCancel->click();
    });
}

// _1 and _2 are opened first so their children are in the tree when the names move.
TEST_P(frmListTest, AddPutsGenericNamesUnderTheClassificationAndTheTreeFollows) {
    start({.generic = true});
    open(QStringLiteral("_1"));
    open(QStringLiteral("_2"));
    // Amoxicillin's drugs were never loaded into the tree: the database knows them.
    edit(QStringLiteral("_2"), [&](frmList& window) {
        ui::FlexGrid& left = *window.flexMSHList1;
        // Declined: nothing changes and the ticks stay.
        tick(left, QStringLiteral("Ceftriaxone"));
        script.answerNext(ui::Answer::No);
        window.cmdAdd->click();
        EXPECT_EQ(takeMessages(),
                  QStringList{QStringLiteral("Ceftriaxone is already under the classification "
                                             "Anti-infective medicines. Do you wish to proceed?")});
        EXPECT_EQ(script.messages().back().title, QStringLiteral("Message"));
        EXPECT_EQ(ticked(left), QStringList{"Ceftriaxone"});
        EXPECT_EQ(parentOfGeneric(QStringLiteral("Ceftriaxone")), QStringLiteral("_1"));

        // Ceftriaxone stays ticked, so this Add covers three names in row order: Amoxicillin,
        // which has drugs, is refused with a notice answered OK and no question; Ceftriaxone's
        // question gets Yes; Ibuprofen, under nothing, moves without asking.
        tick(left, QStringLiteral("Amoxicillin"));
        tick(left, QStringLiteral("Ibuprofen"));
        script.answerNext(ui::Answer::OK);
        script.answerNext(ui::Answer::Yes);
        window.cmdAdd->click();
        EXPECT_EQ(
            takeMessages(),
            QStringList({cantMove(QStringLiteral("Amoxicillin")),
                         QStringLiteral("Ceftriaxone is already under the classification "
                                        "Anti-infective medicines. Do you wish to proceed?")}));

        // Only the refused Amoxicillin stays on the left; after the Add the ticks are cleared, the
        // four buttons disabled and the left search emptied but still enabled.
        EXPECT_EQ(column(left, 1), QStringList{"Amoxicillin"});
        EXPECT_EQ(column(*window.flexMSHList2, 1),
                  QStringList({"Ceftriaxone", "Ibuprofen", "Paracetamol"}));
        EXPECT_TRUE(ticked(left).isEmpty());
        for (QPushButton* b : {window.cmdAdd, window.cmdRemove, window.cmdClear1, window.cmdClear2})
            EXPECT_FALSE(b->isEnabled());
        EXPECT_TRUE(window.fraSearch1->isEnabled());
        EXPECT_TRUE(window.txtSearch1->text().isEmpty());
        window.cmdCancel->click();
    });

    // The formulary and the tree agree: Ceftriaxone and Ibuprofen are appended under _2 as _2.2
    // and _2.3, _1 keeps only Antibacterials, Ceftriaxone's old node _1.2 is gone and _2 is
    // expanded.
    EXPECT_EQ(parentOfGeneric(QStringLiteral("Ceftriaxone")), QStringLiteral("_2"));
    EXPECT_EQ(parentOfGeneric(QStringLiteral("Ibuprofen")), QStringLiteral("_2"));
    EXPECT_EQ(parentOfGeneric(QStringLiteral("Amoxicillin")), QStringLiteral("_1.1"));
    EXPECT_EQ(childTexts(QStringLiteral("_2")),
              QStringList({"Paracetamol", "Ceftriaxone", "Ibuprofen"}));
    EXPECT_EQ(node(QStringLiteral("_2.2"))->text(0), QStringLiteral("Ceftriaxone"));
    EXPECT_EQ(node(QStringLiteral("_2.3"))->text(0), QStringLiteral("Ibuprofen"));
    EXPECT_EQ(childTexts(QStringLiteral("_1")), QStringList{"Antibacterials"});
    EXPECT_EQ(node(QStringLiteral("_1.2")), nullptr);
    EXPECT_TRUE(node(QStringLiteral("_2"))->isExpanded());
}

// A Remove puts a name under nothing without a message; a name with drugs stays put and the
// refusal is shown.
TEST_P(frmListTest, RemoveTakesGenericNamesAwayButNotThoseWithDrugs) {
    start({.generic = true});
    open(QStringLiteral("_1"));
    open(QStringLiteral("_2"));
    edit(QStringLiteral("_1"), [&](frmList& window) {
        tick(*window.flexMSHList2, QStringLiteral("Ceftriaxone"));
        window.cmdRemove->click();
        // The emptied right list keeps one blank row and turns disabled; the removed name is back
        // on the left, reading no classification in column 5.
        EXPECT_TRUE(window.flexMSHList2->textMatrix(1, 1).isEmpty());
        EXPECT_FALSE(window.flexMSHList2->isEnabled());
        const int row = rowOf(*window.flexMSHList1, 1, QStringLiteral("Ceftriaxone"));
        EXPECT_EQ(window.flexMSHList1->textMatrix(row, 5), QStringLiteral("no classification"));
        EXPECT_FALSE(window.cmdRemove->isEnabled());
        window.cmdCancel->click();
    });
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(parentOfGeneric(QStringLiteral("Ceftriaxone")), QString());
    EXPECT_EQ(node(QStringLiteral("_1.2")), nullptr);

    edit(QStringLiteral("_2"), [&](frmList& window) {
        // Paracetamol has drugs, so Remove shows the refusal, answered OK, and the tick stays
        // until Clear takes it off.
        tick(*window.flexMSHList2, QStringLiteral("Paracetamol"));
        script.answerNext(ui::Answer::OK);
        window.cmdRemove->click();
        EXPECT_EQ(ticked(*window.flexMSHList2), QStringList{"Paracetamol"});
        window.cmdClear2->click();
        window.cmdCancel->click();
    });
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("You can't remove Paracetamol because "
                                                         "drugs are already assigned to it.")});
    EXPECT_EQ(parentOfGeneric(QStringLiteral("Paracetamol")), QStringLiteral("_2"));
    EXPECT_EQ(childTexts(QStringLiteral("_2")), QStringList{"Paracetamol"});
}

// A classification _3 is added straight through the formulary before the run, and another
// workstation deletes it while the editor is open; Add and later Remove then fail in the database,
// each failure coming as a single report that lists the names.
TEST_P(frmListTest, ChangesTheDatabaseRefusedAreReportedOnceAndLeaveTheTree) {
    QString vaccines = QStringLiteral("_3");
    ASSERT_TRUE(fixture->formulary.Classifications.AddClassification(
        fixture->node(QStringLiteral("_0")), vaccines, QStringLiteral("Vaccines"), 0));
    start({.generic = true});
    open(QStringLiteral("_1"));
    edit(QStringLiteral("_3"), [&](frmList& window) {
        // Another workstation deletes the classification meanwhile.
        ASSERT_TRUE(
            fixture->formulary.Classifications.DeleteClassification(fixture->node(vaccines)));
        tick(*window.flexMSHList1, QStringLiteral("Ceftriaxone"));
        tick(*window.flexMSHList1, QStringLiteral("Ibuprofen"));
        // Yes answers the question about Ceftriaxone's current classification, OK the report;
        // after the refusal the ticks stay, so Clear takes them off.
        script.answerNext(ui::Answer::Yes);
        script.answerNext(ui::Answer::OK);
        window.cmdAdd->click();
        EXPECT_EQ(ticked(*window.flexMSHList1), QStringList({"Ceftriaxone", "Ibuprofen"}));
        window.cmdClear1->click();
        window.cmdCancel->click();
    });
    // Two messages: the question first, then the report naming both, on an exclamation icon.
    const QStringList shown = takeMessages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1],
              QStringLiteral("These generic names could not be added:\n\nCeftriaxone\nIbuprofen"));
    EXPECT_EQ(script.messages().back().icon, ui::Icon::Exclamation);
    // The tree adds nothing under _3 and still shows Ceftriaxone under _1, where the database kept
    // it.
    EXPECT_TRUE(childTexts(QStringLiteral("_3")).isEmpty());
    EXPECT_EQ(childTexts(QStringLiteral("_1")), QStringList({"Antibacterials", "Ceftriaxone"}));

    edit(QStringLiteral("_1"), [&](frmList& window) {
        // The name is ticked first and then deleted in the database by its id, so Remove meets a
        // row already gone.
        tick(*window.flexMSHList2, QStringLiteral("Ceftriaxone"));
        const qint64 code = fixture->generic[QStringLiteral("Ceftriaxone")];
        ASSERT_TRUE(fixture->formulary.Generics.DeleteGeneric(code));
        script.answerNext(ui::Answer::OK);
        window.cmdRemove->click();
        window.cmdClear2->click();
        window.cmdCancel->click();
    });
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral(
                                  "These generic names could not be removed:\n\nCeftriaxone")});
}

// A change the database refuses while another writer holds the formulary is
// listed as not added; any other failure is a fault and reaches the general
// error report instead of that list.
TEST_P(frmListTest, OnlyRefusalsAreListedAsUnchanged) {
    start({.generic = true});
    // The program's own connection: its lock wait is cut to 100 ms, so an Add blocked by the
    // test's transaction fails quickly instead of waiting.
    db::Connection& component = mdlFormulary.objFormulary->connection();
    const bool sqlite = GetParam() == db::Engine::SQLite;
    component.execute(sqlite ? QStringLiteral("PRAGMA busy_timeout = 100")
                             : QStringLiteral("SET lock_timeout = 100"));
    edit(QStringLiteral("_2"), [&](frmList& window) {
        tick(*window.flexMSHList1, QStringLiteral("Ibuprofen"));
        {
            // The test's connection holds a transaction through the first Add; on PostgreSQL the
            // node table is also locked outright, on SQLite the open transaction alone is relied
            // on. It ends at the closing brace, before the second Add.
            db::Transaction holder(*conn);
            if (!sqlite)
                conn->execute(
                    QStringLiteral("LOCK TABLE inventory.tbFormularyNode IN EXCLUSIVE MODE"));
            script.answerNext(ui::Answer::OK);
            window.cmdAdd->click();
        }
        // The refused Ibuprofen stays ticked, ready for a second Add.
        EXPECT_EQ(ticked(*window.flexMSHList1), QStringList{"Ibuprofen"});
        // With the program's connection closed, the second Add fails in a way that is not a
        // refusal: it is reported as Critical, mentioning not connected, and the script records
        // the error exit code.
        component.close();
        script.answerNext(ui::Answer::OK);
        window.cmdAdd->click();
        window.cmdClear1->click();
        window.cmdCancel->click();
    });
    // Exactly two messages: the not-added list from the first Add and the error report from the
    // second; Ibuprofen, under nothing, asks no question.
    const auto& shown = script.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text,
              QStringLiteral("These generic names could not be added:\n\nIbuprofen"));
    EXPECT_EQ(shown[1].icon, ui::Icon::Critical);
    EXPECT_TRUE(shown[1].text.contains(QStringLiteral("not connected")))
        << shown[1].text.toStdString();
    EXPECT_EQ(script.exitCode(), ui::ErrorExitCode);
}

// Command1 opens frmGeneric, where Paracetamol is renamed and Zinc made; once it closes the editor
// reloads both lists and the tree shows the new name.
TEST_P(frmListTest, BuildGenericsReloadsTheListsAndTheTreeShowsRenamedNames) {
    start({.generic = true});
    open(QStringLiteral("_2"));
    edit(QStringLiteral("_2"), [&](frmList& window) {
        script.onModal(QStringLiteral("frmGeneric"), [&](QDialog& dialog) {
            auto& generic = static_cast<frmGeneric&>(dialog);
            clickCell(*generic.flexMSHList,
                      rowOf(*generic.flexMSHList, 1, QStringLiteral("Paracetamol")), 1);
            // Each entry dialog's handler is registered just before the command that opens it:
            // first for Rename on the Paracetamol row, then for New, whose entry is saved and then
            // closed.
            script.onModal(QStringLiteral("frmGenericEntry"), [](QDialog& entry) {
                auto& e = static_cast<frmGenericEntry&>(entry);
                e.txtEntry->setText(QStringLiteral("Acetaminophen"));
                e.cmdSave->click();
            });
            generic.cmdRename->click();
            script.onModal(QStringLiteral("frmGenericEntry"), [](QDialog& entry) {
                auto& e = static_cast<frmGenericEntry&>(entry);
                e.txtEntry->setText(QStringLiteral("Zinc"));
                e.cmdSave->click();
                e.cmdClose->click();
            });
            generic.cmdNew->click();
            generic.cmdClose->click();
        });
        window.Command1->click();
        // Zinc, new and under nothing, joins the left list; the renamed name stays on the right.
        EXPECT_EQ(column(*window.flexMSHList1, 1),
                  QStringList({"Amoxicillin", "Ceftriaxone", "Ibuprofen", "Zinc"}));
        EXPECT_EQ(column(*window.flexMSHList2, 1), QStringList{"Acetaminophen"});
        window.cmdCancel->click();
    });
    EXPECT_EQ(childTexts(QStringLiteral("_2")), QStringList{"Acetaminophen"});
}

// Instantiates this fixture's TEST_P cases; each run gets its database engine as the parameter, as
// GetParam shows above.
FORMULARY_ENGINE_TESTS(frmListTest);
