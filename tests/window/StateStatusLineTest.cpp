// The status line while the device's state is read: it says so, and leaving
// the state view is not reported as a failed read.

#include "window/WindowSupport.h"

#include <QComboBox>
#include <QLabel>

TEST_F(SimWindowFixture, TheStatusLineFollowsAStateReadAndItsEnd)
{
    ASSERT_TRUE(Start(70));
    UserWindow& w = OpenConnected();
    w.SelectCombo->setCurrentIndex(2);
    w.SelectComboClick();
    Spin(50);
    w.ActionLoadFromDevice->trigger();
    EXPECT_EQ(w.StatusText->text(), "Чтение состояния прибора...");
    ASSERT_TRUE(WaitUntil([&] { return w.ShownEditor() && w.ShownEditor()->IsStatusPage(); }, 20000));
    Spin(300);
    EXPECT_FALSE(w.StatusText->text().contains("конфигурации")) << w.StatusText->text().toStdString();

    // Back to the configuration: the polling ends, and no read has failed.
    w.SelectCombo->setCurrentIndex(0);
    w.SelectComboClick();
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1; }, 5000));
    Spin(300);
    EXPECT_FALSE(w.StatusText->text().contains("не выполнено")) << w.StatusText->text().toStdString();
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
}
