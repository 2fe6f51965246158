// The window at start: the network profile shown in "Сеть:" is the one in
// use, its port open, without choosing it again.

#include "window/WindowSupport.h"

#include <QComboBox>
#include <QLabel>

TEST_F(SimWindowFixture, TheProfileShownAtStartHasItsPortOpen)
{
    ASSERT_TRUE(Start(54));
    // The profile used last time.
    OpenSettings()->setValue("Config/PlaceFile", "Прямое COM подключение");
    UserWindow& w = Open();
    EXPECT_EQ(w.NetworkBar->ConnectionList->currentText(), "Прямое COM подключение");
    EXPECT_EQ(w.Main.PortName, "COM1");
    EXPECT_EQ(w.Main.PortState, TLinkState::Open);
    EXPECT_EQ(w.Panel7->text(), "COM1");
    // A read goes out at once.
    ASSERT_TRUE(Read());
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("\n").toStdString();
    EXPECT_NE(w.Main.CurrentPage(), nullptr);
}

// Each test's window has a places folder of its own: a network profile that
// an earlier test wrote there (one listed before the built-in one) is not
// the profile a window with fresh settings starts on.
TEST_F(WindowFixture, AWindowWithFreshSettingsStartsOnTheBuiltInProfileAlone)
{
    UserWindow& w = Open();
    EXPECT_TRUE(w.PlacesDir.startsWith(dir.path() + "/")) << w.PlacesDir.toStdString();
    ASSERT_EQ(w.NetworkBar->ConnectionList->count(), 1);
    EXPECT_EQ(w.NetworkBar->ConnectionList->currentText(), "Прямое COM подключение");
    EXPECT_EQ(w.Main.PortName, "COM1");
}
