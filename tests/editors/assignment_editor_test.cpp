/*
 * Runs the same seven checks over the two assignment editors by making the test a template over a
 * struct of expected data. Each struct names the window type, the menu command that opens it, the
 * tree node it edits, the rights it needs and the rows each list should show, and the template
 * reads only those members. Every case starts through startEditing, which logs in with the
 * struct's rights and opens its loaded nodes. Then edit selects the edited node, registers a modal
 * handler and runs the command, so the checks run inside the handler while the dialog is up.
 * ON_BOTH_EDITORS turns each method into one parameterised test per editor.
 */
#include "editors/editor_test.h"

#include "core/mdlFormulary.h"
#include "database/formulary_status.h"
#include "editors/editor_commands.h"
#include "editors/frmDrugList.h"
#include "editors/frmList.h"
#include "platform/ui/flex_grid.h"
#include "platform/ui/panel_status_bar.h"
#include "tree/frmFormulary.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

// What the two assignment editors share, run over both: the generic names
// under a classification and the drugs under a generic name. Each editor's
// own cases are in its own file.
namespace {

using Rights = EditorTest::Rights;

// The editor of the generic names under "Medicines for pain" (_2).
struct GenericNamesEditor {
    using Window = frmList;
    // The menu handler that edit runs on the main window; expectNoWindowOpens takes it through a
    // plain function pointer, so it must stay a free function taking a CommandContext.
    static constexpr auto command = mnuNewGeneric_Click;
    // The object name the script matches to hand the dialog to the handler, and the only name
    // modalsShown may list afterwards.
    static inline const QString name = QStringLiteral("frmList");
    // Panel 1 of the main status bar shows this only while the window loads, so the test reads it
    // inside the handler.
    static inline const QString status = QStringLiteral("Loading Generic Names List...");
    static inline const QString caption = QStringLiteral("Generic Classification");
    // Tree key selected before the command runs; the command acts on the current tree item.
    static inline const QString edited = QStringLiteral("_2");
    static inline const QString entryName = QStringLiteral("Medicines for pain");
    // Only the generic right is granted, while otherRight grants nothing, so the "no right" case
    // must be refused.
    static constexpr Rights rights{.generic = true};
    static constexpr Rights otherRight{};
    // Opened before the window opens.
    static inline const QStringList loaded{QStringLiteral("_1")};
    // Nodes of other kinds, on which the command opens nothing.
    static inline const std::vector<std::pair<const char*, QString>> otherNodes{
        {"generic name", QStringLiteral("_1.2")}, {"root", QStringLiteral("_0")}};
    // The column that tells the rows apart, and the rows each list shows.
    static constexpr int keyColumn = frmList::NameColumn;
    // Compared with EXPECT_EQ, so the order of the rows matters as well as their set.
    static inline const QStringList available{"Amoxicillin", "Ceftriaxone", "Ibuprofen"};
    static inline const QStringList assigned{"Paracetamol"};
    // A search of the left list and what it finds.
    static inline const QString search = QStringLiteral("cef");
    // What the left list keeps after the search text is typed into txtSearch1.
    static inline const QStringList found{"Ceftriaxone"};
    // Names (column 1) of two rows of the left list and one of the right.
    static inline const QString left = QStringLiteral("Ibuprofen");
    // A second left row, used for ticking with Space and as the row a click selects in the palette
    // case.
    static inline const QString otherLeft = QStringLiteral("Amoxicillin");
    static inline const QString right = QStringLiteral("Paracetamol");
    // The entries of the first left row and of the right row.
    static constexpr bool drugs = false;
    // After the window closes without processing, parentOf must give an empty key for leftEntry
    // and the edited key for rightEntry.
    static inline const QString leftEntry = QStringLiteral("Ibuprofen");
    static inline const QString rightEntry = QStringLiteral("Paracetamol");
    // A column far enough to the right to scroll the list sideways.
    static constexpr int farColumn = frmList::ClassificationColumn;
    // True means a list's search frame is disabled while any of its rows is ticked; once nothing
    // is ticked it is enabled for both editors.
    static constexpr bool searchLockedWhileTicked = true;
    // Whether Clear Selection moves the keyboard focus into txtSearch1.
    static constexpr bool clearFocusesSearch = false;
    // The entry that the withdrawn tests withdraw, shown in the left list,
    // and its node.
    static inline const QString withdrawn = QStringLiteral("Ceftriaxone");
    // Checked to stay in the tree after the editor has shown or hidden it.
    static inline const QString withdrawnNode = QStringLiteral("_1.2");

    // The window's field that holds the edited entry's id; here it must equal the classification's
    // id in the fixture.
    static qint64 id(const Window& w) { return w.ItemID; }
    static qint64 expectedId(test_support::FormularyFixture& f) {
        return f.classification[entryName];
    }
    // Caption of the right list's frame, built from the current name so the long-name case can
    // check the renamed entry.
    static QString listTitle(const QString& entry) {
        return QStringLiteral("Generic Names under [") + entry + QLatin1Char(']');
    }
    // Renames the classification through the formulary model; the result is asserted, so a failed
    // rename stops the long-name case.
    static bool rename(test_support::FormularyFixture& f, const QString& to) {
        return f.formulary.Classifications.RenameClassification(f.node(edited), to);
    }
};

// The editor of the drugs under Paracetamol (_2.1).
struct DrugsEditor {
    using Window = frmDrugList;
    // Same roles as in GenericNamesEditor; only the values and the few flags below differ.
    static constexpr auto command = mnuNewDrug_Click;
    static inline const QString name = QStringLiteral("frmDrugList");
    static inline const QString status = QStringLiteral("Loading Drug List...");
    static inline const QString caption = QStringLiteral("Drug Classification");
    static inline const QString edited = QStringLiteral("_2.1");
    static inline const QString entryName = QStringLiteral("Paracetamol");
    // The drug right alone opens this editor, and the generic right is the one that is not enough.
    static constexpr Rights rights{.drug = true};
    static constexpr Rights otherRight{.generic = true};
    // Opened in this order, each parent before its children, since open looks each key up in the
    // tree; the available drugs and the edited node must both be shown.
    static inline const QStringList loaded{"_1", "_1.1", "_1.1.1", "_2", "_2.1"};
    static inline const std::vector<std::pair<const char*, QString>> otherNodes{
        {"classification", QStringLiteral("_2")}, {"drug", QStringLiteral("_2.1.1")}};
    // Drug rows are compared by item id, while tick, rowOf and ticked go by the names in column 1
    // (left, otherLeft, right).
    static constexpr int keyColumn = frmDrugList::ItemIdColumn;
    static inline const QStringList available{"AMX250S", "AMX500", "IBU400", "ETO100"};
    static inline const QStringList assigned{"CPCM120", "PCM500"};
    // Typed into txtSearch1; only the row with item id IBU400 must remain.
    static inline const QString search = QStringLiteral("ibu");
    static inline const QStringList found{"IBU400"};
    static inline const QString left = QStringLiteral("Ibuprofen");
    static inline const QString otherLeft = QStringLiteral("Étoposide");
    static inline const QString right = QStringLiteral("Paracetamol");
    static constexpr bool drugs = true;
    // Item ids, because parentOf looks drugs up by their item id rather than by name.
    static inline const QString leftEntry = QStringLiteral("IBU400");
    static inline const QString rightEntry = QStringLiteral("PCM500");
    static constexpr int farColumn = frmDrugList::GenericNameColumn;
    // Unlike the generic-name editor, the search frames stay enabled while rows are ticked, and
    // Clear Selection focuses the search box.
    static constexpr bool searchLockedWhileTicked = false;
    static constexpr bool clearFocusesSearch = true;
    static inline const QString withdrawn = QStringLiteral("AMX250S");
    static inline const QString withdrawnNode = QStringLiteral("_1.1.1.2");

    // The drug editor is keyed by the generic name whose drugs it lists.
    static qint64 id(const Window& w) { return w.GenericID; }
    static qint64 expectedId(test_support::FormularyFixture& f) { return f.generic[entryName]; }
    static QString listTitle(const QString& entry) {
        return QStringLiteral("&4. Drugs under [") + entry + QLatin1Char(']');
    }
    static bool rename(test_support::FormularyFixture& f, const QString& to) {
        // Renames through the generics by the generic's id rather than through a tree node.
        return f.formulary.Generics.RenameGeneric(f.generic[entryName], to);
    }
};

// Takes its argument by value and returns it sorted, so comparisons of ticked rows do not depend
// on grid order.
QStringList sorted(QStringList texts) {
    texts.sort();
    return texts;
}

} // namespace

// Holds the shared cases as methods; each reaches its editor only through the Editor struct, so a
// new editor needs only a new struct and a new alias.
template <class Editor> class AssignmentEditorTest : public EditorTest {
protected:
    using Window = typename Editor::Window;

    // Where the formulary holds the entry (a generic name, or a drug by its
    // item id): its parent's key; empty when it is under nothing.
    QString parentOf(const QString& entry) {
        // Both helpers give an empty string when the entry has no node row, which
        // closingWithTicksAsksFirst reads as "not assigned".
        return Editor::drugs ? parentOfDrug(entry) : parentOfGeneric(entry);
    }

    // start logs in and opens the main window; the loaded keys can only be opened after that, in
    // their listed order.
    void startEditing() {
        start(Editor::rights);
        for (const QString& key : Editor::loaded)
            open(key);
    }

    // Opens the editor on its entry, driven by the handler.
    void edit(const std::function<void(Window&)>& handler) {
        // Selected first, because the command opens the editor for the current tree item.
        select(Editor::edited);
        // Registered before the command runs, because the modal dialog blocks until closed; each
        // handler ends by closing the window itself.
        script.onModal(Editor::name,
                       [handler](QDialog& dialog) { handler(static_cast<Window&>(dialog)); });
        Editor::command(*main);
    }

    void opensWithTheListsOfItsEntry() {
        startEditing();
        QString status;
        edit([&](Window& window) {
            // Read while the window is open, because the panel is empty again once it closes
            // (checked below).
            status = main->staFormulary->Panels(1).text();
            EXPECT_EQ(window.windowTitle(), Editor::caption);
            EXPECT_EQ(Editor::id(window), Editor::expectedId(*fixture));
            EXPECT_EQ(window.listFrame(2)->title(), Editor::listTitle(Editor::entryName));
            // Left list holds the available rows and right list the ones already under the entry.
            EXPECT_EQ(column(*window.flexMSHList1, Editor::keyColumn), Editor::available);
            EXPECT_EQ(column(*window.flexMSHList2, Editor::keyColumn), Editor::assigned);
            for (ui::FlexGrid* list : {window.flexMSHList1, window.flexMSHList2}) {
                EXPECT_TRUE(list->isEnabled());
                // Both lists start with a box column 250 wide and every box showing picture 2, the
                // unticked one; a ticked box shows 1.
                EXPECT_EQ(list->colWidth(Window::BoxColumn), 250);
                EXPECT_EQ(list->cellPicture(1, Window::BoxColumn), 2);
            }
            // With nothing ticked there is nothing to add, remove or clear.
            for (QPushButton* b :
                 {window.cmdAdd, window.cmdRemove, window.cmdClear1, window.cmdClear2})
                EXPECT_FALSE(b->isEnabled());

            // A search that finds nothing leaves a disabled list with one empty row.
            QTest::keyClicks(window.txtSearch2, QStringLiteral("zz"));
            // Two rows are the header and one blank row, since data rows start at row 1.
            EXPECT_EQ(window.flexMSHList2->rows(), 2);
            EXPECT_FALSE(window.flexMSHList2->isEnabled());
            QTest::keyClicks(window.txtSearch1, Editor::search);
            EXPECT_EQ(column(*window.flexMSHList1, Editor::keyColumn), Editor::found);
            // Nothing is ticked, so Cancel closes without asking, and the test only has to check
            // the status panel and the shown modals.
            window.cmdCancel->click();
        });
        EXPECT_EQ(status, Editor::status);
        EXPECT_EQ(main->staFormulary->Panels(1).text(), QString());
        EXPECT_EQ(script.modalsShown(), QStringList{Editor::name});
    }

    void openingNeedsTheRightMoreThanLookingAndItsKindOfNode() {
        // The viewer account below has the editor's rights but is still refused, because it can
        // only look.
        addUser(QStringLiteral("viewer"), QStringLiteral("VW"), QStringLiteral("BB"));
        const QString user = QStringLiteral("pharmacist");
        // Each case has its label, user, rights, selected key and whether a "Not authorized!"
        // message must appear.
        std::vector<OpeningCase> cases{
            {"no right", user, Editor::otherRight, Editor::edited, true},
            {"look only", QStringLiteral("viewer"), Editor::rights, Editor::edited, true},
        };
        // Nodes of another kind open nothing and show no message, even with the right granted.
        for (const auto& [what, key] : Editor::otherNodes)
            cases.push_back({what, user, Editor::rights, key, false});
        // The prepare step runs after each case's fresh start, so the loaded nodes exist again
        // before the key is selected.
        expectNoWindowOpens(
            cases,
            [&] {
                for (const QString& key : Editor::loaded)
                    open(key);
            },
            Editor::command);
    }

    void ticksFollowTheBoxColumnAndSpace() {
        startEditing();
        edit([&](Window& window) {
            ui::FlexGrid& left = *window.flexMSHList1;
            // tick clicks the box column, so the row becomes ticked and its picture changes from 2
            // to 1.
            tick(left, Editor::left);
            EXPECT_EQ(ticked(left), QStringList{Editor::left});
            EXPECT_EQ(left.cellPicture(rowOf(left, 1, Editor::left), Window::BoxColumn), 1);
            EXPECT_EQ(window.fraSearch1->isEnabled(), !Editor::searchLockedWhileTicked);
            EXPECT_TRUE(window.cmdAdd->isEnabled());
            EXPECT_TRUE(window.cmdClear1->isEnabled());

            // A click beside the box only moves; Space ticks the current row.
            clickCell(left, rowOf(left, 1, Editor::otherLeft), 1);
            EXPECT_EQ(ticked(left), QStringList{Editor::left});
            // Space ticks the current row, otherLeft, so both rows are ticked; the second Space
            // unticks it again and tick unticks left.
            QTest::keyClick(&left, Qt::Key_Space);
            EXPECT_EQ(sorted(ticked(left)), sorted({Editor::left, Editor::otherLeft}));
            QTest::keyClick(&left, Qt::Key_Space);
            tick(left, Editor::left);
            EXPECT_TRUE(ticked(left).isEmpty());
            EXPECT_EQ(left.cellPicture(rowOf(left, 1, Editor::left), Window::BoxColumn), 2);
            // With no rows ticked the search frame is enabled again, whatever
            // searchLockedWhileTicked says.
            EXPECT_TRUE(window.fraSearch1->isEnabled());
            EXPECT_FALSE(window.cmdAdd->isEnabled());
            EXPECT_FALSE(window.cmdClear1->isEnabled());

            // Clear Selection unticks every row.
            tick(left, Editor::left);
            tick(left, Editor::otherLeft);
            window.cmdClear1->click();
            EXPECT_TRUE(ticked(left).isEmpty());
            EXPECT_FALSE(window.cmdAdd->isEnabled());
            EXPECT_TRUE(window.fraSearch1->isEnabled());
            if (Editor::clearFocusesSearch) {
                EXPECT_EQ(window.focusWidget(), window.txtSearch1);
            }

            // The right list mirrors the left with Remove and its own Clear and search frame.
            ui::FlexGrid& right = *window.flexMSHList2;
            tick(right, Editor::right);
            EXPECT_TRUE(window.cmdRemove->isEnabled());
            EXPECT_TRUE(window.cmdClear2->isEnabled());
            EXPECT_EQ(window.fraSearch2->isEnabled(), !Editor::searchLockedWhileTicked);
            window.cmdClear2->click();
            EXPECT_TRUE(ticked(right).isEmpty());
            EXPECT_FALSE(window.cmdRemove->isEnabled());
            EXPECT_FALSE(window.cmdClear2->isEnabled());
            EXPECT_TRUE(window.fraSearch2->isEnabled());
            window.cmdCancel->click();
        });
        // Closing with nothing ticked must not bring up the question asked in
        // closingWithTicksAsksFirst.
        EXPECT_TRUE(script.messages().empty());
    }

    // A long name is cut short in the right frame's caption rather than
    // widening it; the box columns stay in sight scrolled sideways.
    void aLongNameLeavesTheListsTheirWidths() {
        // The first opening records the window size and left frame width with the short name, to
        // compare against the second.
        startEditing();
        QSize window;
        int left = 0;
        edit([&](Window& shortName) {
            // Lets pending layout run before the sizes are read.
            QCoreApplication::processEvents();
            window = shortName.size();
            left = shortName.listFrame(1)->width();
            shortName.cmdCancel->click();
        });
        // A name of 100 characters, far longer than the frame's caption can show.
        const QString name(100, QLatin1Char('W'));
        // The second edit reads the renamed entry, so the rename must succeed first.
        ASSERT_TRUE(Editor::rename(*fixture, name));

        edit([&](Window& longName) {
            // The window laid out again for its captions.
            QCoreApplication::processEvents();
            EXPECT_EQ(longName.listFrame(2)->title(), Editor::listTitle(name));
            EXPECT_EQ(longName.size(), window);
            EXPECT_EQ(longName.listFrame(1)->width(), left);
            // Both lists must still tick their rows after being scrolled sideways to farColumn.
            expectTickableScrolledSideways(*longName.flexMSHList1, Editor::left, Editor::farColumn);
            expectTickableScrolledSideways(*longName.flexMSHList2, Editor::right,
                                           Editor::farColumn);
            longName.cmdCancel->click();
        });
    }

    // A dark palette: the row a click selects shows its text in the palette's
    // highlighted-text colour, not in the (dark) base colour.
    void theSelectedRowUsesThePalettesHighlightColours() {
        // The application palette is saved so it can be put back at the end for later tests.
        const QPalette before = QApplication::palette();
        QPalette dark = before;
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Highlight, QColor(40, 90, 200));
        dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
        QApplication::setPalette(dark);
        startEditing();
        edit([&](Window& window) {
            ui::FlexGrid& left = *window.flexMSHList1;
            // Clicking beside the box selects otherLeft without ticking it.
            clickCell(left, rowOf(left, 1, Editor::otherLeft), 1);
            // The grid must carry the dark palette's Highlight and HighlightedText, not keep
            // colours of its own.
            EXPECT_EQ(left.palette().color(QPalette::Highlight), dark.color(QPalette::Highlight));
            EXPECT_EQ(left.palette().color(QPalette::HighlightedText),
                      dark.color(QPalette::HighlightedText));
            window.cmdCancel->click();
        });
        // Restored after the case so later tests get the original palette.
        QApplication::setPalette(before);
    }

    // Yes keeps the window open with its ticks, whether Close or Escape asked.
    void closingWithTicksAsksFirst() {
        startEditing();
        edit([&](Window& window) {
            // One tick in each list makes both Cancel and Escape ask before closing.
            tick(*window.flexMSHList1, Editor::left);
            tick(*window.flexMSHList2, Editor::right);
            // Cancel and Escape both go through the same question.
            for (const auto& close : std::vector<std::function<void()>>{
                     [&] { window.cmdCancel->click(); },
                     [&] { QTest::keyClick(&window, Qt::Key_Escape); }}) {
                // Yes means "process them first", so the window stays open and its ticks are kept.
                script.answerNext(ui::Answer::Yes);
                close();
                EXPECT_TRUE(window.isVisible());
                EXPECT_EQ(ticked(*window.flexMSHList1), QStringList{Editor::left});
                EXPECT_EQ(ticked(*window.flexMSHList2), QStringList{Editor::right});
            }
            // No closes the window without processing the ticks.
            script.answerNext(ui::Answer::No);
            window.cmdCancel->click();
            EXPECT_FALSE(window.isVisible());
        });
        // Three questions: one Yes for each of the two closes, then the No.
        ASSERT_EQ(script.messages().size(), 3u);
        for (const auto& message : script.messages()) {
            EXPECT_EQ(message.text,
                      QStringLiteral("You checked some items. Would you like to process them "
                                     "first."));
            EXPECT_EQ(message.buttons, ui::Buttons::YesNo);
            EXPECT_EQ(message.icon, ui::Icon::Information);
        }
        // Nothing was processed: the left entry is still unassigned and the right one is still
        // under the edited node.
        EXPECT_EQ(parentOf(Editor::leftEntry), QString());
        EXPECT_EQ(parentOf(Editor::rightEntry), Editor::edited);
    }

    // Withdrawn entries leave the list of available entries until "Show
    // withdrawn" is ticked; the tree keeps them.
    void leavesOutWithdrawnEntriesUnlessAsked() {
        using namespace database::formulary_status;
        // The same withdrawn decision is saved to one generic name and one drug, so each editor
        // has one withdrawn row in its left list.
        const Decision withdrawn{Status::Withdrawn, {}, {}, QDate(2026, 11, 4), {}, {}};
        ASSERT_TRUE(save(*conn, fixture->node(QStringLiteral("_1.2")), withdrawn)); // Ceftriaxone
        ASSERT_TRUE(save(*conn, fixture->node(QStringLiteral("_1.1.1.2")), withdrawn)); // AMX250S
        startEditing();
        std::vector<QStringList> lists;
        edit([&](Window& window) {
            QCheckBox& box = *window.chkWithdrawn;
            // lists[0] is the left list before the box is clicked.
            lists.push_back(column(*window.flexMSHList1, Editor::keyColumn));
            EXPECT_FALSE(box.isChecked());
            EXPECT_EQ(box.text(), QStringLiteral("Show &withdrawn"));
            tick(*window.flexMSHList1, Editor::left);
            // Two clicks tick and then untick the box, giving lists[1] with withdrawn rows and
            // lists[2] without.
            for (int i = 0; i < 2; ++i) {
                // Clicks the box near its left edge at mid-height rather than at the widget's
                // centre.
                QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2));
                lists.push_back(column(*window.flexMSHList1, Editor::keyColumn));
                // The reload left nothing ticked, and nothing to act on.
                EXPECT_TRUE(ticked(*window.flexMSHList1).isEmpty());
                EXPECT_FALSE(window.cmdAdd->isEnabled());
                EXPECT_FALSE(window.cmdClear1->isEnabled());
                EXPECT_TRUE(window.fraSearch1->isEnabled());
            }
            window.cmdCancel->click();
        });
        // Three snapshots: before, with withdrawn shown, and hidden again.
        ASSERT_EQ(lists.size(), 3u);
        EXPECT_FALSE(lists[0].contains(Editor::withdrawn));
        QStringList shown = lists[1];
        // Showing withdrawn adds exactly one row; removing it must leave lists[0] in the same
        // order.
        EXPECT_EQ(shown.removeAll(Editor::withdrawn), 1);
        EXPECT_EQ(shown, lists[0]);
        EXPECT_EQ(lists[2], lists[0]);
        // Hiding the row in the editor must not take the node out of the formulary tree.
        EXPECT_NE(node(Editor::withdrawnNode), nullptr) << "the tree keeps it";
    }
};

using GenericNamesEditorTest = AssignmentEditorTest<GenericNamesEditor>;
using DrugsEditorTest = AssignmentEditorTest<DrugsEditor>;

// A case of the suite, run over both editors.
#define ON_BOTH_EDITORS(Case, body)                                                                \
    TEST_P(GenericNamesEditorTest, Case) {                                                         \
        body();                                                                                    \
    }                                                                                              \
    TEST_P(DrugsEditorTest, Case) {                                                                \
        body();                                                                                    \
    }

// Each line defines one test on each of the two fixtures, running the same method.
ON_BOTH_EDITORS(OpensWithTheListsOfItsEntry, opensWithTheListsOfItsEntry)
ON_BOTH_EDITORS(OpeningNeedsTheRightMoreThanLookingAndItsKindOfNode,
                openingNeedsTheRightMoreThanLookingAndItsKindOfNode)
ON_BOTH_EDITORS(TicksFollowTheBoxColumnAndSpace, ticksFollowTheBoxColumnAndSpace)
ON_BOTH_EDITORS(ALongNameLeavesTheListsTheirWidths, aLongNameLeavesTheListsTheirWidths)
ON_BOTH_EDITORS(TheSelectedRowUsesThePalettesHighlightColours,
                theSelectedRowUsesThePalettesHighlightColours)
ON_BOTH_EDITORS(ClosingWithTicksAsksFirst, closingWithTicksAsksFirst)
ON_BOTH_EDITORS(LeavesOutWithdrawnEntriesUnlessAsked, leavesOutWithdrawnEntriesUnlessAsked)

FORMULARY_ENGINE_TESTS(GenericNamesEditorTest);
FORMULARY_ENGINE_TESTS(DrugsEditorTest);
