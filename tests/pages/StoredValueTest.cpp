#include "pages/StoredValue.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// A repeat period field of 15-255 as the editors build it.
struct PeriodField : ::testing::Test
{
    QSpinBox box;
    PeriodField()
    {
        box.setRange(15, 255);
        box.setToolTip("Период повторов");
    }
    QLineEdit* Edit() { return box.findChild<QLineEdit*>(); }
};
} // namespace

TEST_F(PeriodField, AValueOutsideTheRangeIsShownAsItIsMarkedAndKept)
{
    ShowStoredValue(&box, 0);
    EXPECT_EQ(box.value(), 0);
    EXPECT_EQ(box.text(), "0");
    EXPECT_TRUE(KeepsStoredValue(&box));
    EXPECT_TRUE(box.toolTip().contains("Период повторов"));
    EXPECT_TRUE(box.toolTip().contains("Значение в приборе: 0"));
    EXPECT_TRUE(box.toolTip().contains("15…255"));
    EXPECT_EQ(FieldMinimum(&box), 15);
    EXPECT_EQ(FieldMaximum(&box), 255);

    // Bound again to a value within the range: plain, the range its own.
    ShowStoredValue(&box, 30);
    EXPECT_FALSE(KeepsStoredValue(&box));
    EXPECT_EQ(box.minimum(), 15);
    EXPECT_EQ(box.toolTip(), "Период повторов");
    EXPECT_EQ(FieldValue(&box), 30);
}

TEST_F(PeriodField, OnceTheUserChangesTheFieldItsRangeHolds)
{
    struct Case
    {
        int stored;
        Qt::Key key;
        int changedTo; // while the edit runs
        int afterEdit; // once it ends
    };
    for (const Case c : {Case{0, Qt::Key_Up, 1, 15}, Case{300, Qt::Key_Down, 299, 255},
                         Case{0, Qt::Key_PageUp, 10, 15}}) {
        SCOPED_TRACE(c.stored);
        ShowStoredValue(&box, c.stored);
        box.setFocus();
        QTest::keyClick(&box, c.key);
        EXPECT_EQ(box.value(), c.changedTo);
        EXPECT_FALSE(KeepsStoredValue(&box));
        EXPECT_EQ(box.toolTip(), "Период повторов");
        EXPECT_EQ(FieldValue(&box), c.afterEdit);
        QTest::keyClick(&box, Qt::Key_Return); // the edit ends
        EXPECT_EQ(box.value(), c.afterEdit);
        EXPECT_EQ(box.minimum(), 15);
        EXPECT_EQ(box.maximum(), 255);
    }
}

TEST_F(PeriodField, TypedTextCountsAndAValueTypedBackIsTheStoredOne)
{
    ShowStoredValue(&box, 0);
    box.setFocus();
    Edit()->selectAll();
    QTest::keyClicks(Edit(), "40");
    EXPECT_FALSE(KeepsStoredValue(&box));
    EXPECT_EQ(FieldValue(&box), 40);

    // Moved back to the stored value before the edit ended: kept again.
    Edit()->selectAll();
    QTest::keyClicks(Edit(), "0");
    EXPECT_TRUE(KeepsStoredValue(&box));
}

// An Apply that stores the field takes what it stores: the field shows that
// value, plain, within its own range, without a change signal; a later Apply
// of a field the user left alone takes the same value again.
TEST_F(PeriodField, AValueTakenByAnApplyIsShownAsStoredWithoutAChangeSignal)
{
    int changes = 0;
    QObject::connect(&box, &QSpinBox::valueChanged, [&] { ++changes; });
    struct Case
    {
        int stored;
        Qt::Key key;
        int taken;
    };
    for (const Case c : {Case{0, Qt::Key_Up, 15}, Case{300, Qt::Key_Down, 255}, Case{30, Qt::Key_Up, 31}}) {
        SCOPED_TRACE(c.stored);
        ShowStoredValue(&box, c.stored);
        box.setFocus();
        QTest::keyClick(&box, c.key);
        ASSERT_FALSE(KeepsStoredValue(&box));
        changes = 0;
        EXPECT_EQ(TakeFieldValue(&box), c.taken);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(box.text(), QString::number(c.taken));
        EXPECT_EQ(box.minimum(), 15);
        EXPECT_EQ(box.maximum(), 255);
        EXPECT_EQ(box.toolTip(), "Период повторов");
        EXPECT_FALSE(KeepsStoredValue(&box));
        EXPECT_EQ(TakeFieldValue(&box), c.taken);
    }
}
