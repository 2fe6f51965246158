// Reading a user's key through the real window: the user's editor's
// "Считать ключ" opens the modeless wait window, which asks the device once a
// second until the key is presented at the reader or "Остановить" is pressed.

#include "editors/AccessEditForm.h"
#include "pages/SmallDialogs.h"
#include "window/WindowSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
struct KeyRead : SimWindowFixture
{
    // The first user's editor, opened by clicks in the tree.
    TAccessEditFrm* OpenFirstUser()
    {
        QTreeWidgetItem* users = ChildNode(Tree(), nullptr, "Пользователи");
        if (!users || users->childCount() == 0)
            return nullptr;
        users->setExpanded(true);
        ClickNode(Tree(), users->child(0));
        return qobject_cast<TAccessEditFrm*>(form->ShownEditor());
    }
    int KeyRequests()
    {
        int n = 0;
        for (const QByteArray& f : sim.Device.Frames)
            n += f.size() > 3 && quint8(f[3]) == 14;
        return n;
    }
    bool Idle() { return form->Main.IdleFlag() == 1 && !form->Main.IsBusy(); }
};
}  // namespace

TEST_F(KeyRead, TheKeyPresentedAtTheReaderEndsTheWaitAndFillsTheEditor)
{
    ASSERT_TRUE(Start(69));
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    TAccessEditFrm* editor = OpenFirstUser();
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->ReadKeyButton, Qt::LeftButton);
    ASSERT_NE(w.ProgressForm, nullptr);
    EXPECT_TRUE(w.ProgressForm->isVisible());
    EXPECT_FALSE(Idle());
    // No key at the reader yet: the device says so, the window asks for it.
    ASSERT_TRUE(WaitUntil([&] { return w.ProgressForm->windowTitle() == "Приложите ключ к считывателю!"; }, 5000));
    ASSERT_NE(w.ProgressForm, nullptr);
    sim.Device.KeyBytes = QByteArray::fromHex("A1B2C3D4E5F6");
    ASSERT_TRUE(WaitUntil([&] { return w.ProgressForm.isNull(); }, 5000));
    EXPECT_EQ(editor->EKEdit1->text(), "A1");
    EXPECT_EQ(editor->EKEdit6->text(), "F6");
    EXPECT_TRUE(w.Messages.contains("Cчитан и присвоен пользователю ключ с кодом: F6E5D4C3B2A1"))
        << w.Messages.join("\n").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 2000));
    // The window is gone: the device is asked no more.
    const int asked = KeyRequests();
    Spin(1500);
    EXPECT_EQ(KeyRequests(), asked);
}

TEST_F(KeyRead, OstanovitEndsTheWaitAndLeavesTheWindowIdle)
{
    ASSERT_TRUE(Start(69));
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    TAccessEditFrm* editor = OpenFirstUser();
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->ReadKeyButton, Qt::LeftButton);
    ASSERT_NE(w.ProgressForm, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return KeyRequests() >= 2; }, 5000));
    EXPECT_FALSE(w.ActionSaveToDevice->isEnabled());
    QTest::mouseClick(w.ProgressForm->Button1, Qt::LeftButton);
    EXPECT_TRUE(w.ProgressForm.isNull());
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(w.ActionSaveToDevice->isEnabled());
    const int asked = KeyRequests();
    Spin(1500);
    EXPECT_EQ(KeyRequests(), asked);
    EXPECT_TRUE(Idle());
}

// Every way of ending the wait stops the asking: Escape, the title bar,
// "Стоп".  "Считать ключ" opens the window again each time, and a whole
// write afterwards runs undisturbed to its end, each request sent once.
TEST_F(KeyRead, EveryWayOfEndingTheWaitStopsTheAsking)
{
    ASSERT_TRUE(Start(69));
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    TAccessEditFrm* editor = OpenFirstUser();
    ASSERT_NE(editor, nullptr);
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Escape", [&] { QTest::keyClick(w.ProgressForm, Qt::Key_Escape); }},
        {"title bar", [&] { w.ProgressForm->close(); }},
        {"Стоп", [&] {
             ASSERT_TRUE(WaitUntil([&] { return w.ActionStop->isEnabled(); }, 2000));
             w.ActionStop->trigger();
         }},
    };
    for (const auto& [way, end] : ways) {
        SCOPED_TRACE(way);
        QTest::mouseClick(editor->ReadKeyButton, Qt::LeftButton);
        ASSERT_NE(w.ProgressForm, nullptr);
        const int before = KeyRequests();
        ASSERT_TRUE(WaitUntil([&] { return KeyRequests() >= before + 2; }, 5000));
        end();
        EXPECT_TRUE(w.ProgressForm.isNull());
        ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 2000));
        const int asked = KeyRequests();
        Spin(1500);
        EXPECT_EQ(KeyRequests(), asked);
        EXPECT_TRUE(Idle());
    }

    sim.Device.ClearLog();
    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 60000));
    Spin(1500);  // a tick left over would send again
    EXPECT_EQ(w.StatusText->text(), "Конфигурация записана в прибор.");
    const QList<QByteArray> sent = sim.Device.Requests();
    ASSERT_GT(sent.size(), 10);
    EXPECT_EQ(KeyRequests(), 0);
    for (int i = 1; i < sent.size(); ++i)
        EXPECT_NE(sent[i], sent[i - 1]) << "sent twice: " << sent[i].toHex(' ').toStdString();
}
