/*
 * The AtcCodes fixture builds on FormularyTest. Its generic map gives a generic name's ID, and
 * fixture->node gives a node's identity by key. lines flattens chosen columns of a recordset into
 * pipe-joined strings, so whole results compare as string lists. found applies lines to
 * For_FindEntries. The AtcCodeText tests call only the pure text functions and use no database.
 */
#include "database/atc_codes.h"
#include "database/audit.h"
#include "database/entry_find.h"
#include "database/formulary_status.h"
#include "database/procedures.h"
#include "database/session.h"
#include "platform/db/db_error.h"
#include "support/formulary_fixture.h"

// ATC codes on both engines: which texts are codes, that the database
// itself refuses others, saving and auditing a generic name's codes, Find by
// item code and by ATC prefix beside the names, and the rows of the
// committee's report.
namespace {

using namespace database;

class AtcCodes : public test_support::FormularyTest {
protected:
    qint64 generic(const char* name) const { return fixture->generic.value(QLatin1String(name)); }

    // The rows of a recordset as "column|column|..." lines.
    static QStringList lines(const db::Recordset& rs, const QStringList& columns) {
        QStringList out;
        // Each cell is read through its column's own index, so the output follows the requested
        // order rather than the recordset's. A NULL cell becomes an empty string, as in the blank
        // status fields below.
        for (int row = 0; row < rs.recordCount(); ++row) {
            QStringList cells;
            for (const QString& column : columns)
                cells << rs.value(row, rs.fieldIndex(column)).toString();
            out << cells.join(u'|');
        }
        return out;
    }

    // Only the name, the match reason and the status are kept, the three fields each Find case
    // spells out.
    QStringList found(const QString& key) {
        return lines(For_FindEntries(*conn, key),
                     {QStringLiteral("ItemName"), QStringLiteral("MatchedBy"),
                      QStringLiteral("FormularyStatus")});
    }

    // One fixed decision date, so DecidedOn is the same in every report row that has one.
    const QDate decided{2026, 11, 4};
};

} // namespace

// A code must be a whole level, built as N02BE01 is: one capital letter, then two digits, a
// letter, a letter and two digits. Lowercase, a missing or extra digit, an inner space, an
// accented letter and a full-width digit all fail.
TEST(AtcCodeText, CodesAreTheLevelsOfTheSystemInCapitals) {
    for (const char* code : {"N", "N02", "N02B", "N02BE", "N02BE01", "J01CR02"})
        EXPECT_TRUE(atc_codes::valid(QLatin1String(code))) << code;
    for (const char* text :
         {"", "n02", "N2", "N02B1", "N02BE1", "N02BE012", "NN2", "02", "N02 B", "N02BÉ01", "N0２"})
        EXPECT_FALSE(atc_codes::valid(QString::fromUtf8(text))) << text;

    // parse upper-cases the typed text, splits it on commas, semicolons and runs of spaces, and
    // drops repeats while keeping the first. joined puts one space between codes. In the last case
    // both N2X and N02X1 fail, but invalid holds only N2X, the first.
    const struct {
        const char* typed;
        const char* codes;
        const char* invalid;
    } cases[] = {
        {"n02be01", "N02BE01", ""},
        {"N02BE01, m01ae01;J01  N02BE01", "N02BE01 M01AE01 J01", ""},
        {"  ", "", ""},
        {"N02BE01 N2X M01AE01 Q n02x1", "N02BE01 M01AE01 Q", "N2X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QString invalid;
        EXPECT_EQ(atc_codes::joined(atc_codes::parse(QLatin1String(c.typed), invalid)),
                  QLatin1String(c.codes));
        EXPECT_EQ(invalid, QLatin1String(c.invalid));
    }
}

// The range is half-open: to is the prefix with its last character raised by one. So N09 ends at
// N0: because ':' follows '9', and J01Z ends at J01[ because '[' follows 'Z'. Anything that is not
// a level prefix, including a full code with more after it, gives an empty from.
TEST(AtcCodeText, APrefixIsTheRangeOfTheCodesBeneathIt) {
    EXPECT_EQ(atc_codes::prefixRange(QStringLiteral("n02")).from, QStringLiteral("N02"));
    EXPECT_EQ(atc_codes::prefixRange(QStringLiteral("N02")).to, QStringLiteral("N03"));
    EXPECT_EQ(atc_codes::prefixRange(QStringLiteral("N09")).to, QStringLiteral("N0:"));
    EXPECT_EQ(atc_codes::prefixRange(QStringLiteral("J01Z")).to, QStringLiteral("J01["));
    for (const char* none : {"", "02", "N02BE01X", "N-02", "PARA CETAMOL", "%"})
        EXPECT_TRUE(atc_codes::prefixRange(QLatin1String(none)).from.isEmpty()) << none;
}

TEST_P(AtcCodes, TheDatabaseRefusesWhatIsNoCode) {
    // Each text must be refused by the table's own constraint, not only by atc_codes::valid, so a
    // direct insert has to throw a constraint violation. A trailing space and an empty string are
    // refused too.
    for (const char* text : {"n02", "N2", "N02BE1", "N02BE012", "", "N02BE01 "}) {
        SCOPED_TRACE(text);
        try {
            conn->execute(QStringLiteral("INSERT INTO inventory.tbGenericAtc (GenericID, atc_code)"
                                         " VALUES (?, ?)"),
                          {generic("Paracetamol"), QLatin1String(text)});
            ADD_FAILURE() << "stored";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.isConstraintViolation()) << e.description().toStdString();
        }
    }
    // save checks the codes as well and stores nothing when one is invalid.
    EXPECT_FALSE(atc_codes::save(*conn, generic("Paracetamol"), {QStringLiteral("N2")}));
    EXPECT_TRUE(atc_codes::read(*conn, generic("Paracetamol")).isEmpty());
}

TEST_P(AtcCodes, CodesAreReplacedWholeAndEachChangeIsAudited) {
    const qint64 paracetamol = generic("Paracetamol");
    // The saved list holds a repeat and is out of order; read gives each code once, sorted.
    ASSERT_TRUE(atc_codes::save(
        *conn, paracetamol,
        {QStringLiteral("N02BE51"), QStringLiteral("N02BE01"), QStringLiteral("N02BE01")}));
    EXPECT_EQ(atc_codes::read(*conn, paracetamol),
              (QStringList{QStringLiteral("N02BE01"), QStringLiteral("N02BE51")}));
    ASSERT_TRUE(atc_codes::save(*conn, paracetamol, {QStringLiteral("N02BE01")}));
    ASSERT_TRUE(atc_codes::save(*conn, paracetamol, {QStringLiteral("N02BE01")})); // the same
    ASSERT_TRUE(atc_codes::save(*conn, paracetamol, {}));
    EXPECT_TRUE(atc_codes::read(*conn, paracetamol).isEmpty());

    // Four saves were made, but repeating an unchanged set adds no line. The history lists the
    // newest change first, each side's codes are joined by spaces, and an empty side is left
    // blank.
    QStringList changes;
    for (const audit::Line& line : audit::history(*conn, Entry::GenericName, paracetamol))
        if (line.action == QLatin1String("ATC codes changed"))
            changes << line.before + QStringLiteral(" -> ") + line.after;
    EXPECT_EQ(changes, (QStringList{QStringLiteral("N02BE01 -> "),
                                    QStringLiteral("N02BE01 N02BE51 -> N02BE01"),
                                    QStringLiteral(" -> N02BE01 N02BE51")}));

    // A generic name deleted meanwhile takes its codes along; saving is refused.
    ASSERT_TRUE(atc_codes::save(*conn, generic("Ibuprofen"), {QStringLiteral("M01AE01")}));
    // Delete_Generic returns its outcome in the first field, compared as an int against
    // DeleteGenericResult::Deleted.
    ASSERT_EQ(Delete_Generic(*conn, generic("Ibuprofen")).field(0).toInt(),
              int(DeleteGenericResult::Deleted));
    // The count covers the whole table, so it proves that Ibuprofen's code is gone and that
    // Paracetamol, emptied above, has none.
    EXPECT_EQ(
        conn->query(QStringLiteral("SELECT COUNT(*) FROM inventory.tbGenericAtc")).field(0).toInt(),
        0);
    EXPECT_FALSE(atc_codes::save(*conn, generic("Ibuprofen"), {QStringLiteral("M01AE01")}));
}

// The status window saves a decision and the codes as one change: a stale
// node keeps both from being stored.
TEST_P(AtcCodes, ADecisionAndCodesAreSavedTogetherOrNotAtAll) {
    // A Withdrawn decision with only the decision date filled in.
    const formulary_status::Decision withdrawn{
        formulary_status::Status::Withdrawn, {}, {}, decided, {}, {}};
    // Node _2.1 keeps its key but takes another generic's ID, so the pair no longer matches and
    // the status save must fail.
    database::NodeIdentity stale = fixture->node(QStringLiteral("_2.1"));
    stale.id = generic("Ceftriaxone");
    const std::size_t lines =
        audit::history(*conn, Entry::GenericName, generic("Paracetamol")).size();
    // The && runs the status save only after the codes are saved, so a false result must roll that
    // save back. No codes are then left, and the audit history has no new line.
    EXPECT_FALSE(runTogether(*conn, [&] {
        return atc_codes::save(*conn, generic("Paracetamol"), {QStringLiteral("N02BE01")}) &&
               formulary_status::save(*conn, stale, withdrawn);
    }));
    EXPECT_TRUE(atc_codes::read(*conn, generic("Paracetamol")).isEmpty());
    EXPECT_EQ(audit::history(*conn, Entry::GenericName, generic("Paracetamol")).size(), lines);
}

TEST_P(AtcCodes, FindListsItemCodesAndAtcPrefixesBesideNames) {
    ASSERT_TRUE(atc_codes::save(*conn, generic("Amoxicillin"), {QStringLiteral("J01CA04")}));
    ASSERT_TRUE(atc_codes::save(*conn, generic("Ceftriaxone"), {QStringLiteral("J01DD04")}));
    ASSERT_TRUE(atc_codes::save(*conn, generic("Paracetamol"),
                                {QStringLiteral("N02BE01"), QStringLiteral("N02BE51")}));
    // Ibuprofen is under no classification: no node, nothing to go to.
    ASSERT_TRUE(atc_codes::save(*conn, generic("Ibuprofen"), {QStringLiteral("M01AE01")}));
    // A restriction category must exist before a Restricted decision can name it.
    ASSERT_EQ(formulary_status::addRestriction(*conn, QStringLiteral("Specialist only")),
              formulary_status::CategoryResult::Done);
    ASSERT_TRUE(formulary_status::save(*conn, fixture->node(QStringLiteral("_1.2")),
                                       {formulary_status::Status::Restricted,
                                        QStringLiteral("Specialist only"),
                                        {},
                                        decided,
                                        {},
                                        {}}));
    ASSERT_TRUE(
        formulary_status::save(*conn, fixture->node(QStringLiteral("_2.1")),
                               {formulary_status::Status::NonFormulary, {}, {}, decided, {}, {}}));

    // Keys are matched as an ATC prefix, an item code or a name, all case-insensitively, and the
    // expected rows are in item-name order. A generic's several matching codes share one cell. A
    // drug under a Non-formulary generic shows that status marked "(generic name)". An
    // unrestricted entry has an empty status. A key that is no prefix, no code and no name, such
    // as N02BE01X or %, finds nothing.
    const struct {
        const char* key;
        std::vector<const char*> rows; // entry|matched by|status
    } cases[] = {
        {"J01",
         {"Amoxicillin|ATC code J01CA04|",
          "Ceftriaxone|ATC code J01DD04|Restricted: Specialist only"}},
        {"j01dd", {"Ceftriaxone|ATC code J01DD04|Restricted: Specialist only"}},
        {"N02BE", {"Paracetamol|ATC code N02BE01, N02BE51|Non-formulary"}},
        {"N02BE01X", {}},
        {"M01", {}},
        {"amx",
         {"Amoxicillin 250 mg/5 mL suspension|Item code AMX250S|",
          "Amoxicillin 500 mg capsule|Item code AMX500|"}},
        {"PCM500", {"Paracetamol 500 mg tablet|Item code PCM500|Non-formulary (generic name)"}},
        {"cpcm",
         {"Children's Paracetamol 120 mg/5 mL suspension|Item code CPCM120|Non-formulary (generic "
          "name)"}},
        // A name and a code of one entry: one line that names both.
        {"5",
         {"Amoxicillin 250 mg/5 mL suspension|Name; Item code AMX250S|",
          "Amoxicillin 500 mg capsule|Name; Item code AMX500|",
          "Children's Paracetamol 120 mg/5 mL suspension|Name|Non-formulary (generic name)",
          "Paracetamol 500 mg tablet|Name; Item code PCM500|Non-formulary (generic name)"}},
        {"PARACETAMOL 5", {"Paracetamol 500 mg tablet|Name|Non-formulary (generic name)"}},
        {"IBU400", {}},
        {"%", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QStringList expected;
        for (const char* row : c.rows)
            expected << QString::fromUtf8(row);
        EXPECT_EQ(found(QString::fromUtf8(c.key)), expected);
    }
    // Every column of the name search stays, in its order.
    const db::Recordset rs = For_FindEntries(*conn, QStringLiteral("J01"));
    EXPECT_EQ(rs.fieldNames(),
              (QStringList{QStringLiteral("ItemName"), QStringLiteral("ParentName"),
                           QStringLiteral("Node_Key"), QStringLiteral("MatchedBy"),
                           QStringLiteral("FormularyStatus")}));
    // For J01, Amoxicillin sits at _1.1.1 under Antibacterials and Ceftriaxone at _1.2 under
    // Anti-infective medicines; these are the nodes Find leads to.
    EXPECT_EQ(lines(rs, {QStringLiteral("ParentName"), QStringLiteral("Node_Key")}),
              (QStringList{QStringLiteral("Antibacterials|_1.1.1"),
                           QStringLiteral("Anti-infective medicines|_1.2")}));
}

TEST_P(AtcCodes, FindNamesBothWhenANameAndACodeMatch) {
    ASSERT_TRUE(atc_codes::save(*conn, generic("Amoxicillin"), {QStringLiteral("A")}));
    // "A" is in most names, is the ATC code itself and in no item code.
    const QStringList rows = found(QStringLiteral("A"));
    EXPECT_TRUE(rows.contains(QStringLiteral("Amoxicillin|Name; ATC code A|")))
        << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Paracetamol|Name|")));
    // The row count equals that of the plain name search, so a code match on an entry already
    // found by name merges into its line instead of adding one.
    EXPECT_EQ(rows.size(), For_SearchNodeList(*conn, QStringLiteral("A")).recordCount());
}

TEST_P(AtcCodes, TheCommitteesReportListsWhatIsNotPlainlyOnTheFormulary) {
    using formulary_status::Status;
    // Both categories must exist before the decisions below name them.
    ASSERT_EQ(formulary_status::addRestriction(*conn, QStringLiteral("Specialist only")),
              formulary_status::CategoryResult::Done);
    ASSERT_EQ(formulary_status::addRestriction(*conn, QStringLiteral("Microbiology approval")),
              formulary_status::CategoryResult::Done);
    const struct {
        const char* key;
        formulary_status::Decision decision;
    } decisions[] = {
        {"_2.1.1", {Status::Withdrawn, {}, {}, decided, QStringLiteral("Shortage"), {}}},
        {"_1.2",
         {Status::Restricted,
          QStringLiteral("Specialist only"),
          {},
          decided,
          {},
          QStringLiteral("P&T 11/2026")}},
        {"_1.1.1",
         {Status::Restricted, QStringLiteral("Microbiology approval"), {}, decided, {}, {}}},
        {"_2.1", {Status::UnderReview, {}, QDate(2027, 3, 1), decided, {}, {}}},
        {"_1.1.1.2", {Status::Formulary, {}, {}, {}, {}, {}}},
    };
    // Five decisions are stored. One is plain Formulary, and the report leaves that entry out.
    for (const auto& d : decisions)
        ASSERT_TRUE(formulary_status::save(*conn, fixture->node(QLatin1String(d.key)), d.decision))
            << d.key;
    // Rows come ordered by status, with the Restricted ones ordered by category. Each status label
    // carries its own symbol. ReviewBy is filled only for the entry under review. EntryKind tells
    // a generic name from a drug, and UnderName gives its parent.
    EXPECT_EQ(
        lines(formulary_status::notOnFormulary(*conn),
              {QStringLiteral("Status"), QStringLiteral("Category"), QStringLiteral("EntryName"),
               QStringLiteral("EntryKind"), QStringLiteral("UnderName"), QStringLiteral("ReviewBy"),
               QStringLiteral("DecidedOn"), QStringLiteral("Reference"), QStringLiteral("Note")}),
        (QStringList{
            QStringLiteral("\u25b2 Restricted|Microbiology approval|Amoxicillin|Generic "
                           "name|Antibacterials||2026-11-04||"),
            QStringLiteral("\u25b2 Restricted|Specialist only|Ceftriaxone|Generic name|"
                           "Anti-infective medicines||2026-11-04|P&T 11/2026|"),
            QStringLiteral("\u25c6 Under review||Paracetamol|Generic name|Medicines for "
                           "pain|2027-03-01|2026-11-04||"),
            QStringLiteral("\u2716 Withdrawn||Paracetamol 500 mg tablet|Drug|Paracetamol||"
                           "2026-11-04||Shortage"),
        }));

    // The structure's report lines mark the same entries.
    beginSession(*conn, QStringLiteral("E1"));
    // Node levels are computed before the report rows are generated within the session begun
    // above. Each drug row carries its generic's status and its own, so CPCM120, which has no
    // decision of its own, has an empty DrugStatus.
    Formulary_NodeLevel(*conn);
    Formulary_Generate(*conn);
    EXPECT_EQ(
        lines(conn->query(
                  QStringLiteral("SELECT GenericName, itemid, GenericStatus, DrugStatus FROM"
                                 " inventory.tbFormularyReport WHERE GenericName = 'Paracetamol'"
                                 " ORDER BY itemid")),
              {QStringLiteral("GenericName"), QStringLiteral("itemid"),
               QStringLiteral("GenericStatus"), QStringLiteral("DrugStatus")}),
        (QStringList{QStringLiteral("Paracetamol|CPCM120|\u25c6 Under review|"),
                     QStringLiteral("Paracetamol|PCM500|\u25c6 Under review|\u2716 Withdrawn")}));
}

FORMULARY_ENGINE_TESTS(AtcCodes);
