/*
 * Tests the shared helpers: NewNodeKey's search for a free classification key, the image key for
 * each node kind, IfNull's fallback, and the grid tick helpers. NewNodeKeyTest connects a
 * Formulary to the test database and stores classifications _1, _2, _3, _3.1 and _3.3, which
 * leaves _3.2 as a gap. TearDown clears mdlFormulary so the next test starts with nothing held.
 */
#include "core/mdlFormulary.h"
#include "core/shared_helpers.h"
#include "platform/ui/flex_grid.h"
#include "support/test_database.h"

using test_support::EngineTest;

namespace {

class NewNodeKeyTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        mdlFormulary.objFormulary = std::make_unique<formulary_data::Formulary>();
        ASSERT_TRUE(mdlFormulary.objFormulary->Connect(database->target()));
        // The list puts each parent before its child, which IdentityOf(parent).value() needs. For
        // example, "_3.1" is stored under "_3", and undotted keys go under "_0".
        for (const char* key : {"_1", "_2", "_3", "_3.1", "_3.3"}) {
            QString k = QLatin1String(key);
            const QString parent = k.contains(QLatin1Char('.')) ? k.section(QLatin1Char('.'), 0, 0)
                                                                : QStringLiteral("_0");
            auto& formulary = *mdlFormulary.objFormulary;
            ASSERT_TRUE(formulary.Classifications.AddClassification(
                formulary.NodeFormulary.IdentityOf(parent).value(), k, k, 0));
        }
    }
    void TearDown() override {
        mdlFormulary.clear();
        EngineTest::TearDown();
    }
};

} // namespace

// A negative count gives the same key as zero. The search only goes upward after every key below
// the count is taken, as with _3, _2 and _1 under _0.
TEST_P(NewNodeKeyTest, TriesTheCountDownwardsThenUpwards) {
    const struct {
        const char* parent;
        int count;
        const char* key;
    } cases[] = {
        {"_0", 3, "_4"},   // _3, _2, _1 taken, then _1, _2, _3 again, then _4
        {"_3", 2, "_3.2"}, // the gap left by a deleted child first
        {"_3", 0, "_3.2"}, // upwards from 1
        {"_12.3", 0, "_12.3.1"}, {"_0", 5, "_5"}, // a count above the stored children
        {"_3", -1, "_3.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewNodeKey(QLatin1String(c.parent), c.count), QLatin1String(c.key))
            << c.parent << " " << c.count;
}

FORMULARY_ENGINE_TESTS(NewNodeKeyTest);

TEST(SharedHelpers, ImageKeysAndNulls) {
    using database::NodeKind;
    EXPECT_EQ(NodeImageKey(NodeKind::Classification), QStringLiteral("bookclose"));
    EXPECT_EQ(NodeImageKey(NodeKind::Generic), QStringLiteral("capsule"));
    EXPECT_EQ(NodeImageKey(NodeKind::Drug), QStringLiteral("tablet"));
    EXPECT_EQ(NodeImageKey(NodeKind::Root), QString());
    // IfNull returns the fallback both for an invalid QVariant and for a typed but null one, and
    // it passes a set value through unchanged.
    EXPECT_EQ(IfNull(QVariant(), false).toBool(), false);
    EXPECT_EQ(IfNull(QVariant(QMetaType::fromType<QString>()), QStringLiteral("x")).toString(),
              QStringLiteral("x"));
    EXPECT_EQ(IfNull(QStringLiteral("y"), QStringLiteral("x")).toString(), QStringLiteral("y"));
}

TEST(SharedHelpers, TicksAreClearedFromTheFirstRowGiven) {
    ui::FlexGrid grid;
    grid.setCols(6);
    grid.setRows(4);
    // Column 0 is the check column. As the checks below show, a ticked row has picture 1 there and
    // a cleared row has picture 2.
    grid.setCheckColumn(0, {}, {});
    EXPECT_FALSE(HasCheckedRows(grid));
    grid.setTicked(2, true);
    grid.setTicked(3, true);
    EXPECT_TRUE(HasCheckedRows(grid));
    EXPECT_EQ(grid.cellPicture(2, 0), 1);
    // Clearing from row 3 leaves row 2 ticked, so only rows from the first row given onward are
    // touched.
    ClearChecks(grid, 3, true);
    EXPECT_TRUE(grid.isTicked(2));
    EXPECT_FALSE(grid.isTicked(3));
    EXPECT_EQ(grid.cellPicture(3, 0), 2);
    // Starting from row 1 reaches row 2 as well, so no tick is left anywhere.
    ClearChecks(grid, 1, false);
    EXPECT_FALSE(HasCheckedRows(grid));
    grid.setTicked(1, true);
    ClearChecks(grid, 5, false); // a first row past the last changes nothing
    EXPECT_TRUE(HasCheckedRows(grid));
}
