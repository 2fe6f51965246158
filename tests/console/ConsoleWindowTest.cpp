// The real main window, headless, against the simulated partition console
// on a pseudo-terminal: a whole read, every kind of node opened, each editor
// changed and applied with OK, the configuration exported and imported
// again, a whole write, and a read stopped midway.

#include "ConsoleSupport.h"
#include "support/PanelWindow.h"

#include <QAction>
#include <functional>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

namespace {
// Every question answered No, the access code 777, the file dialogs answered
// with FileName.
struct ConsoleWindow : TScriptedWindow
{
    QString FileName;
    ConsoleWindow()
    {
        AskOpenFile = [this] { return FileName; };
        AskSaveFile = [this] { return FileName; };
    }
};
}  // namespace

TEST(ConsoleWindowRoad, ReadEditExportImportWriteAndStop)
{
    TSimOnCom1 on;
    const QTemporaryDir& dir = on.dir;
    TPtySimulator& sim = on.sim;
    sim.Device.AccessCode = 777;
    FillConsole(sim.Device);
    RegisterConsolePages();
    {
        ConsoleWindow form;
        ASSERT_NO_FATAL_FAILURE(ShowOnCom1(form));
        QTreeWidget* tree = form.TreeView1();

        // ---- read: the specified requests, then the tree ----
        ASSERT_NO_FATAL_FAILURE(ReadThroughWindow(form, 20000));
        auto* page = dynamic_cast<TWox*>(form.Main.CurrentPage());
        ASSERT_NE(page, nullptr);
        const QStringList read = SentTokens(sim);
        ASSERT_GE(read.size(), 69);
        EXPECT_EQ(read.mid(read.size() - 69), ConsoleReadTokens());
        QTreeWidgetItem* parts = TopNode(tree, "Логические разделы");
        ASSERT_NE(parts, nullptr);
        ASSERT_EQ(parts->childCount(), 16);
        EXPECT_EQ(parts->child(2)->text(0), "<3> Зона3");

        // ---- every kind of node ----
        // Found when they are chosen: a partition fills its devices again
        // whenever it is expanded, so earlier pointers to them are gone.
        const QList<QPair<std::function<QTreeWidgetItem*()>, const char*>> nodes = {
            {[&] { return TopNode(tree, "Общая информация о приборе"); }, "TInfoForm"},
            {[&] { return TopNode(tree, "Системные настройки"); }, "TSysWoxForm"},
            {[&] { return parts; }, "TListFrm"},
            {[&] { return parts->child(0); }, "TPartFormQab"},
            {[&] { return parts->child(0)->child(0); }, "TListFrm"},
            {[&] { return parts->child(0)->child(0)->child(0); }, "TQabDevEdForm"},
            {[&] { return TopNode(tree, "Пользователи"); }, "TListFrm"},
            {[&] { return TopNode(tree, "Пользователи")->child(0); }, "TAccessFormQab"},
        };
        for (const auto& [find, cls] : nodes) {
            QTreeWidgetItem* node = find();
            ASSERT_NE(node, nullptr) << cls;
            tree->setCurrentItem(node);
            ASSERT_NE(form.ShownEditor(), nullptr) << cls;
            EXPECT_STREQ(form.ShownEditor()->metaObject()->className(), cls);
        }

        // ---- the system record ----
        tree->setCurrentItem(TopNode(tree, "Системные настройки"));
        auto* system = dynamic_cast<TSysWoxForm*>(form.ShownEditor());
        ASSERT_NE(system, nullptr);
        TypeInto(system->RetrEdit, "77");
        ASSERT_TRUE(ApplyWithOk(form));
        EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(9, 0)) + 2), 77);
        EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(9, 0)) + 4), 1234567u);

        // ---- a partition's name ----
        tree->setCurrentItem(parts->child(2));
        auto* part = dynamic_cast<TPartFormQab*>(form.ShownEditor());
        ASSERT_NE(part, nullptr);
        TypeInto(part->NameEdit, "Склад");
        ASSERT_TRUE(ApplyWithOk(form));
        EXPECT_EQ(sim.Device.Record(30, 2), ToCp1251(QString::fromUtf8("Склад")) + QByteArray(11, ' '));
        EXPECT_EQ(parts->child(2)->text(0), "<3> Склад");

        // ---- a device of a partition expanded on demand ----
        parts->child(5)->setExpanded(true);
        tree->setCurrentItem(parts->child(5)->child(0)->child(3));
        auto* device = dynamic_cast<TQabDevEdForm*>(form.ShownEditor());
        ASSERT_NE(device, nullptr);
        TypeInto(device->SenderEdit, "12");
        ASSERT_TRUE(ApplyWithOk(form));
        EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(28, 5)) + 6), 12);
        EXPECT_EQ(OverlayIndex(parts->child(5)), -1);

        // ---- a user's code ----
        tree->setCurrentItem(TopNode(tree, "Пользователи")->child(7));
        auto* user = dynamic_cast<TAccessFormQab*>(form.ShownEditor());
        ASSERT_NE(user, nullptr);
        TypeInto(user->KodeEdit, "2468");
        ASSERT_TRUE(ApplyWithOk(form));
        EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(49, 7))), 2468u);
        EXPECT_EQ(OverlayIndex(TopNode(tree, "Пользователи")->child(7)), -1);
        // A duplicate is refused with its message; nothing is written.
        tree->setCurrentItem(TopNode(tree, "Пользователи")->child(8));
        user = dynamic_cast<TAccessFormQab*>(form.ShownEditor());
        ASSERT_NE(user, nullptr);
        TypeInto(user->KodeEdit, "2468");
        EXPECT_THROW(user->Apply(), TEditError);
        EXPECT_EQ(sim.Device.Record(49, 8), UserBytes(0, 0));
        user->Revert();

        // ---- export and import ----
        form.FileName = dir.path() + "/console.vkf";
        form.ActionSaveToFile->trigger();
        EXPECT_EQ(QFile(form.FileName).size(), 725);
        const std::vector<quint8> saved = page->ConfigBlock;
        std::fill(page->ConfigBlock.begin(), page->ConfigBlock.end(), 0);
        form.ActionLoadFromFile->trigger();
        page = dynamic_cast<TWox*>(form.Main.CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ConfigBlock, saved);
        EXPECT_EQ(TopNode(tree, "Логические разделы")->child(2)->text(0), "<3> Склад");

        // ---- a whole write ----
        for (int p = 0; p < 16; ++p)
            sim.Device.SetRecord(28, quint8(p), QByteArray(10, '\0'));
        sim.Device.SetRecord(49, 7, QByteArray(6, '\0'));
        form.ActionSaveToDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 20000));
        Spin(10);
        EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(28, 0))), 0x1005);
        EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(28, 5)) + 6), 12);
        EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(49, 7))), 2468u);

        // ---- a read stopped midway, then a whole one ----
        sim.ReplyDelayMs = 30;
        sim.Device.ClearLog();
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return sim.Device.Frames.size() >= 8; }, 20000));
        form.ActionStop->trigger();
        EXPECT_EQ(form.Main.IdleFlag(), 1);
        EXPECT_TRUE(form.Main.ConfigQueue.IsEmpty());
        Spin(200);
        sim.ReplyDelayMs = 0;
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && tree->topLevelItemCount() > 0; }, 20000));
        page = dynamic_cast<TWox*>(form.Main.CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ConfigBlock, saved);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
    }
}
