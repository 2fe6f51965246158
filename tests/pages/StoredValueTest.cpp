#include "pages/StoredValue.h"

#include <QComboBox>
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
    const QSpinBox untouched;
    const QColor plain = untouched.findChild<QLineEdit*>()->palette().color(QPalette::Base);
    ShowStoredValue(&box, 0);
    EXPECT_EQ(box.value(), 0);
    EXPECT_EQ(box.text(), "0");
    EXPECT_NE(Edit()->palette().color(QPalette::Base), plain); // the field itself is marked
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
    EXPECT_EQ(Edit()->palette().color(QPalette::Base), plain);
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

namespace {
// An access level list as the user editor builds it: stored value = position + 1.
struct LevelList : ::testing::Test
{
    QComboBox combo;
    LevelList()
    {
        combo.addItems({"Доступ помещ.1", "Доступ помещ.2", "Пользователь", "Администратор"});
        combo.setToolTip("Уровень доступа");
    }
    static int IndexOf(int level) { return level >= 1 && level <= 4 ? level - 1 : -1; }
    // The user picks an item from the open list with the keyboard.
    void Pick(int row)
    {
        combo.setFocus();
        QTest::keyClick(&combo, Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(&combo, Qt::Key_Down);
    }
};
} // namespace

TEST_F(LevelList, AStoredValueNoItemStandsForIsShownAsItIsMarkedAndKept)
{
    struct Case
    {
        int stored;
        const char* values; // as the caller names them ("" for the default)
        const char* hint;
    };
    for (const Case c : {Case{0, "1…4", "(1…4)"}, Case{9, "1…4", "(1…4)"}, Case{200, "", "(0…3)"}}) {
        SCOPED_TRACE(c.stored);
        if (*c.values)
            ShowStoredChoice(&combo, c.stored, IndexOf(c.stored), QString::fromUtf8(c.values));
        else
            ShowStoredChoice(&combo, c.stored, -1);
        EXPECT_EQ(combo.count(), 5);
        EXPECT_EQ(ListedChoices(&combo), 4);
        EXPECT_EQ(combo.currentIndex(), 4);
        EXPECT_EQ(combo.currentText(), QString::number(c.stored) + " (вне списка)");
        EXPECT_TRUE(KeepsStoredChoice(&combo));
        EXPECT_TRUE(combo.toolTip().startsWith("Уровень доступа\n")) << combo.toolTip().toStdString();
        EXPECT_TRUE(combo.toolTip().contains(QString("Значение в приборе: %1,").arg(c.stored)));
        EXPECT_TRUE(combo.toolTip().contains(QString::fromUtf8(c.hint))) << combo.toolTip().toStdString();
    }

    // Bound again to a listed value: the extra item goes, plain.
    ShowStoredChoice(&combo, 2, IndexOf(2), "1…4");
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_FALSE(KeepsStoredChoice(&combo));
    EXPECT_EQ(combo.toolTip(), "Уровень доступа");
    EXPECT_EQ(combo.palette(), QPalette());
}

TEST_F(LevelList, OnceTheUserPicksAListedItemTheExtraItemGoesAndTheListHolds)
{
    for (int row : {0, 3}) {
        SCOPED_TRACE(row);
        ShowStoredChoice(&combo, 7, -1, "1…4");
        ASSERT_TRUE(KeepsStoredChoice(&combo));
        int activated = -1;
        const QMetaObject::Connection watch =
            QObject::connect(&combo, &QComboBox::activated, [&](int index) { activated = index; });
        Pick(row);
        QObject::disconnect(watch);
        EXPECT_EQ(combo.currentIndex(), row);
        EXPECT_EQ(activated, row); // the editor's handler sees the item picked
        EXPECT_FALSE(KeepsStoredChoice(&combo));
        EXPECT_EQ(combo.count(), 4);
        EXPECT_EQ(ListedChoices(&combo), 4);
        EXPECT_EQ(combo.toolTip(), "Уровень доступа");
        // Down at the list's end stays on its last item: nothing brings the value back.
        QTest::keyClick(&combo, Qt::Key_End);
        QTest::keyClick(&combo, Qt::Key_Down);
        EXPECT_EQ(combo.currentIndex(), 3);
    }
}

TEST_F(LevelList, AListRebuiltByItsEditorLosesTheStoredItemWithItsMark)
{
    ShowStoredChoice(&combo, 7, -1, "1…4");
    combo.clear();
    combo.addItems({"Раздел 1", "Раздел 2"});
    combo.setCurrentIndex(0);
    EXPECT_FALSE(KeepsStoredChoice(&combo));
    EXPECT_EQ(ListedChoices(&combo), 2);
    EXPECT_EQ(combo.toolTip(), "Уровень доступа");
}
