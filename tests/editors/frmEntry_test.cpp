/*
 * Checks the dialog that asks for one new name and its description. SetUp runs the program's Main
 * once the logged-in run and the fixture are ready, so the main window exists. One frmEntry, built
 * with the test object, serves every showing within a test: show sets its kind and shows it
 * modally while the handler types and clicks, and afterwards ClassEntry and DescriptionEntry give
 * what was saved, or empty strings after a close.
 */
#include "app/Main.h"
#include "core/logged_in_run.h"
#include "core/mdlFormulary.h"
#include "editors/frmEntry.h"
#include "platform/ui/dialogs.h"
#include "support/formulary_fixture.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

using test_support::LoggedInRunTest;
using enum database::NodeKind;

class frmEntryTest : public LoggedInRunTest {
protected:
    // The base run comes first since the fixture is built on its database; the assertion stops the
    // test when Main leaves no main window.
    void SetUp() override {
        LoggedInRunTest::SetUp();
        fixture = std::make_unique<test_support::FormularyFixture>(database->target());
        Main();
        ASSERT_TRUE(mdlFormulary.objMainWindow);
    }
    // Undoes SetUp in reverse: the dialog goes before the fixture, and both before the logged-in
    // run ends.
    void TearDown() override {
        entry.reset();
        fixture.reset();
        LoggedInRunTest::TearDown();
    }

    // Shows the dialog as its caller does, driven by the handler.
    void show(database::NodeKind classtype, std::function<void(frmEntry&)> drive) {
        // The kind is set before showing, since the captions shown depend on it.
        entry->classtype = classtype;
        script.onModal(QStringLiteral("frmEntry"),
                       [drive](QDialog& d) { drive(static_cast<frmEntry&>(d)); });
        ui::showModal(*entry);
    }
    // Types both texts key by key, so the dialog's checks on typing apply as they do for a user.
    static void type(frmEntry& e, const QString& name, const QString& description = {}) {
        QTest::keyClicks(e.txtNewClassification, name);
        QTest::keyClicks(e.txtDescription, description);
    }

    std::unique_ptr<test_support::FormularyFixture> fixture;
    // Built with the test object, before SetUp runs, and reused for every showing within one test.
    std::unique_ptr<frmEntry> entry = std::make_unique<frmEntry>();
};

// Three kinds and their captions; Root shares the classification frame title but has its own
// window title.
TEST_P(frmEntryTest, CaptionsFollowTheKindAndEveryOpeningStartsAfresh) {
    const struct {
        database::NodeKind classtype;
        const char* caption;
        const char* frame;
    } kinds[] = {
        {Generic, "Generic Name Entry", "&1. Type New Generic Name"},
        {Classification, "Drug Classification Entry", "&1. Type New Classification"},
        {Root, "Classification Entry", "&1. Type New Classification"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.caption);
        show(k.classtype, [&k](frmEntry& e) {
            EXPECT_EQ(e.windowTitle(), QLatin1String(k.caption));
            EXPECT_EQ(e.fraEntry->title(), QLatin1String(k.frame));
            EXPECT_EQ(e.fraEntry2->title(), QStringLiteral("&2. Type Description"));
            // Each showing starts with empty fields and OK disabled, although the showing before
            // left text typed: nothing carries over.
            EXPECT_TRUE(e.txtNewClassification->text().isEmpty());
            EXPECT_TRUE(e.txtDescription->toPlainText().isEmpty());
            EXPECT_FALSE(e.cmdOK->isEnabled());
            type(e, QStringLiteral("Left from before"), QStringLiteral("text"));
            e.cmdClose->click();
        });
        // Closing without saving leaves ClassEntry empty.
        EXPECT_EQ(entry->ClassEntry(), QString());
    }
}

// Blank means spaces only: three spaces leave OK off, an A after them turns it on, and four
// backspaces, taking the A and the spaces, turn it off again.
TEST_P(frmEntryTest, SaveIsOfferedOnlyForANameThatIsNotBlank) {
    show(Classification, [](frmEntry& e) {
        QTest::keyClicks(e.txtNewClassification, QStringLiteral("   "));
        EXPECT_FALSE(e.cmdOK->isEnabled());
        QTest::keyClicks(e.txtNewClassification, QStringLiteral("A"));
        EXPECT_TRUE(e.cmdOK->isEnabled());
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(e.txtNewClassification, Qt::Key_Backspace);
        EXPECT_FALSE(e.cmdOK->isEnabled());
        e.cmdClose->click();
    });
}

// The texts come back untrimmed: the name keeps its leading and trailing spaces.
TEST_P(frmEntryTest, SavingReturnsTheTextsAsTypedAndClosingReturnsNothing) {
    show(Classification, [](frmEntry& e) {
        type(e, QStringLiteral("  Antiseptics "), QStringLiteral("For skin"));
        // Return in the description starts a new line there instead of saving, hence the \n in the
        // result.
        QTest::keyClick(e.txtDescription, Qt::Key_Return);
        QTest::keyClicks(e.txtDescription, QStringLiteral("and wounds "));
        e.cmdOK->click();
        // Saving hides the dialog.
        EXPECT_FALSE(e.isVisible());
    });
    EXPECT_EQ(entry->ClassEntry(), QStringLiteral("  Antiseptics "));
    EXPECT_EQ(entry->DescriptionEntry(), QStringLiteral("For skin\nand wounds "));
    EXPECT_EQ(entry->classtype, Classification);

    // Both ways of closing, the Close button and the window's close box, return empty texts and
    // show no message.
    for (const bool closeBox : {false, true}) {
        show(Classification, [closeBox](frmEntry& e) {
            type(e, QStringLiteral("Never saved"), QStringLiteral("text"));
            closeBox ? (void)e.close() : e.cmdClose->click();
        });
        EXPECT_EQ(entry->ClassEntry(), QString());
        EXPECT_EQ(entry->DescriptionEntry(), QString());
    }
    EXPECT_TRUE(script.messages().empty());
}

// A refused name keeps the dialog open with both texts as typed; an accepted one hides it, and the
// later click on Close leaves the name saved. The match ignores surrounding spaces but not case,
// and a name with an apostrophe is accepted.
TEST_P(frmEntryTest, ANameAClassificationHasIsRefusedInBothKinds) {
    // "Antibacterials" is a classification, "Ibuprofen" only a generic name.
    const struct {
        database::NodeKind classtype;
        const char* name;
        bool refused;
    } cases[] = {
        {Classification, " Antibacterials ", true},
        {Generic, "Antibacterials", true},
        {Generic, "Ibuprofen", false},
        {Classification, "antibacterials", false},
        {Classification, "Children's medicines", false},
    };
    for (const auto& c : cases) {
        // The trace names each case by the number of its kind and the name typed.
        SCOPED_TRACE(std::to_string(int(c.classtype)) + " " + c.name);
        // Messages are counted before each case, so exactly one more is expected for a refusal and
        // none otherwise.
        const auto messages = script.messages().size();
        // The OK answer is queued only for the cases that show the message.
        if (c.refused)
            script.answerNext(ui::Answer::OK);
        show(c.classtype, [&c](frmEntry& e) {
            type(e, QLatin1String(c.name), QStringLiteral("kept"));
            e.cmdOK->click();
            EXPECT_EQ(e.isVisible(), c.refused);
            EXPECT_EQ(e.txtNewClassification->text(), QLatin1String(c.name));
            EXPECT_EQ(e.txtDescription->toPlainText(), QStringLiteral("kept"));
            e.cmdClose->click();
        });
        ASSERT_EQ(script.messages().size(), messages + (c.refused ? 1 : 0));
        if (c.refused) {
            EXPECT_EQ(script.messages().back().text, QStringLiteral("Classification name exists."));
            EXPECT_EQ(script.messages().back().icon, ui::Icon::Information);
        }
        EXPECT_EQ(entry->ClassEntry(), c.refused ? QString() : QLatin1String(c.name));
    }
}

// Lengths count the characters of the folded, composed text, not Qt's UTF-16
// units: "e" with a combining accent is one, an emoji is one in two units.
TEST_P(frmEntryTest, TypingAndPastingStopAtTheNamesLimit) {
    // Typing 105 letters keeps the first 100: keys past the limit are dropped.
    show(Classification, [](frmEntry& e) {
        QTest::keyClicks(e.txtNewClassification, QString(105, u'a'));
        EXPECT_EQ(e.txtNewClassification->text(), QString(100, u'a'));

        e.txtNewClassification->clear();
        const QString decomposed = QStringLiteral("e\u0301").repeated(100);
        // 100 accented letters are 200 UTF-16 units but 100 characters, so all of them fit.
        e.txtNewClassification->insert(decomposed);
        EXPECT_EQ(e.txtNewClassification->text(), decomposed) << "200 units, 100 characters";

        e.txtNewClassification->clear();
        const QString emoji = QStringLiteral("\U0001F48A");
        // 100 emoji fill the limit in 200 units; one more letter is then refused and the text
        // stays as it was.
        e.txtNewClassification->insert(emoji.repeated(100));
        EXPECT_EQ(e.txtNewClassification->text(), emoji.repeated(100));
        e.txtNewClassification->insert(QStringLiteral("x"));
        EXPECT_EQ(e.txtNewClassification->text(), emoji.repeated(100));

        e.txtNewClassification->clear();
        // A paste holding a control character is refused whole, its letters included.
        e.txtNewClassification->insert(QStringLiteral("A\u0007B"));
        EXPECT_EQ(e.txtNewClassification->text(), QString()) << "a pasted control character";

        // A paste over the description's limit is refused whole rather than cut short, while
        // typing and Return still work afterwards.
        e.txtDescription->insertPlainText(QString(300, u'd'));
        EXPECT_EQ(e.txtDescription->toPlainText(), QString()) << "a paste over the limit";
        QTest::keyClicks(e.txtDescription, QStringLiteral("line"));
        QTest::keyClick(e.txtDescription, Qt::Key_Return);
        QTest::keyClicks(e.txtDescription, QStringLiteral("two"));
        EXPECT_EQ(e.txtDescription->toPlainText(), QStringLiteral("line\ntwo"));
        e.cmdClose->click();
    });
}

// Instantiates this fixture's TEST_P cases; each run gets its database engine as the parameter.
FORMULARY_ENGINE_TESTS(frmEntryTest);
