// The real main window, headless, against the simulated Zuk panel (60 and
// 64): the whole read's list on the wire, every node opening its editor, the
// GPRS and modem nodes applied with OK, the live state panel in the device
// state view, the whole write (the system record
// with 5 and then 29 bytes) leaving the device holding the configuration, the
// file out and back in, the local access code from the system page.

#include "ZukSupport.h"
#include "editors/CompactTimeForm.h"
#include "editors/SmallStatusForms.h"
#include "models/compact/CompactGprs.h"
#include "support/PanelWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <deque>

namespace {
// Answers the window's text prompts from a queue, so a test must push its text before the click
// that opens the prompt. With an empty queue the prompt gets no answer, but its wording is still
// recorded.
struct TZukWindow : TScriptedWindow
{
    std::deque<QString> Texts;  // answers of the text prompts, in order
    QStringList Prompts;
    std::optional<QString> AskText(const QString& prompt, bool) override
    {
        Prompts << prompt;
        if (Texts.empty())
            return std::nullopt;
        const QString text = Texts.front();
        Texts.pop_front();
        return text;
    }
};
}  // namespace

// Each panel type gets a fresh simulator and window, so nothing carries over from one pass to the
// next. Within a pass the order matters: the edits made through the GPRS and modem nodes are part
// of the configuration that the whole write later has to give back.
TEST(ZukWindow, ReadEveryNodeWholeWriteFileAndLocalCode)
{
    for (const quint16 code : {quint16(60), quint16(64)}) {
        SCOPED_TRACE(code);
        TSimOnCom1 on;
        TPtySimulator& sim = on.sim;
        UseSimPanel(sim.Device, code);
        // The state view further down shows values from these records, which FillZuk does not set
        // up.
        sim.Device.StateRecords = SimStateRecordsFor(code);
        FillZuk(sim.Device);
        RegisterZukPages();
        TZukWindow form;
        ASSERT_NO_FATAL_FAILURE(ShowOnCom1(form));
        QTreeWidget* tree = form.TreeView1();

        // ---- whole read ----
        ASSERT_NO_FATAL_FAILURE(ReadThroughWindow(form));
        auto* page = dynamic_cast<TVarskZuk*>(form.Main.CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(form.Main.FailedReplies, 0);
        const QStringList read = SentTokens(sim);
        const QStringList expected = QStringList{"r17.0", "i1", "i2", "i3"} + ZukReadList(true);
        // The window may send requests of its own before the list, so only the tail is compared.
        // This check keeps the start position of that tail from going negative.
        ASSERT_GE(read.size(), expected.size());
        EXPECT_EQ(read.mid(read.size() - expected.size()), expected);

        // ---- every node opens its editor ----
        QList<QTreeWidgetItem*> nodes;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree->topLevelItem(i);
            nodes << top;
            for (int k = 0; k < top->childCount(); ++k)
                nodes << top->child(k);
        }
        // Nine top nodes, then three channels, two inputs, two gateways, two outputs and 24 users:
        // 42 in all.
        EXPECT_EQ(nodes.size(), 9 + 3 + 2 + 2 + 2 + 24);
        ASSERT_NO_FATAL_FAILURE(OpenEveryNode(form, nodes, QString("zuk%1").arg(code)));

        // ---- the GPRS node, applied with OK ----
        sim.Device.ClearLog();
        tree->setCurrentItem(TopNode(tree, "Настройки GPRS"));
        auto* gprs = dynamic_cast<TGPRSFrmZuk*>(form.ShownEditor());
        ASSERT_NE(gprs, nullptr);
        gprs->UpdateServerEdit->setFocus();
        gprs->UpdateServerEdit->selectAll();
        QTest::keyClicks(gprs->UpdateServerEdit, "upd.example");
        // OK becomes available only once the window has noticed the edit, so triggering it at once
        // could do nothing.
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        // Eleven characters and the closing zero byte make 12. The length is passed explicitly
        // because a QByteArray built from the bare literal would stop at the zero.
        EXPECT_EQ(sim.Device.Record(99, 0).left(12), QByteArray("upd.example\0", 12));
        EXPECT_EQ(SentTokens(sim).mid(SentTokens(sim).indexOf("w89.0")),
                  (QStringList{"w89.0", "w89.1", "w90.0", "w90.1", "w99.0", "w9.0"}));

        // ---- the modem node, applied with OK ----
        sim.Device.ClearLog();
        tree->setCurrentItem(TopNode(tree, "Модем"));
        auto* modem = dynamic_cast<TGprsModForm*>(form.ShownEditor());
        ASSERT_NE(modem, nullptr);
        modem->Bitrate485->setFocus();
        // Starting from entry 0 makes the Down key land on entry 1 whatever was read from the
        // device. The key press also counts as a user's choice: Qt emits activated for it, but not
        // for setCurrentIndex.
        modem->Bitrate485->setCurrentIndex(0);
        QTest::keyClick(modem->Bitrate485, Qt::Key_Down);
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        EXPECT_EQ(SentTokens(sim).last(), "w94.0");
        EXPECT_EQ(ByteAt(sim.Device.Record(94, 0), 2), 1);  // 9600

        // ---- the device state view: the live state panel ----
        form.SelectCombo->setCurrentIndex(2);
        // Emitted by hand, since setCurrentIndex alone does not send activated.
        Q_EMIT form.SelectCombo->activated(2);
        ASSERT_TRUE(WaitUntil(
            [&] {
                // The editor is looked up on each poll because the panel may not be shown yet, and
                // its value appears only after the device has answered.
                auto* panel = dynamic_cast<TStatistZukForm*>(form.ShownEditor());
                return panel && panel->OutV->text() == "12.40";
            },
            10000));
        EXPECT_EQ(dynamic_cast<TStatistZukForm*>(form.ShownEditor())->GSMSig->text(), "-75");
        form.SelectCombo->setCurrentIndex(0);
        Q_EMIT form.SelectCombo->activated(0);
        // The exchange of the state view has to end before the device is emptied and the whole
        // write starts.
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));

        // ---- whole write: the device forgets everything, the window gives it back ----
        const auto held = ForgetConfiguration(sim.Device);
        sim.Device.ClearLog();
        form.ActionSaveToDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 30000));
        EXPECT_EQ(form.Main.FailedReplies, 0);
        const QStringList written = SentTokens(sim);
        ASSERT_GE(written.size(), ZukWriteList().size());
        EXPECT_EQ(written.mid(written.size() - ZukWriteList().size()), ZukWriteList());
        QList<int> systemSizes;
        for (const QByteArray& f : sim.Device.Frames)
            if (Token(f.mid(1, f.size() - 3)) == "w9.0")
                systemSizes << ByteAt(f, 2) - 4;
        EXPECT_EQ(systemSizes, (QList<int>{6, 30}));  // 5 and 29 bytes with their pad
        const std::vector<quint8>& block = page->ConfigBlock;
        for (const auto& [key, bytes] : held) {
            const quint8 type = quint8(key.first), index = quint8(key.second);
            // Users are written as type 5, but the page's layout lists them under 45, the type
            // they are read with.
            const TRecordLayout* layout = page->Layout()->Find(type == 5 ? 45 : type);
            // Types 9, 10 and 98 are not plain copies of one layout entry: 9 also carries the
            // gateway slots, 10 has a 13th byte from behind its slot, and 98 is doubled on its way
            // out. 9 and 98 get their own checks below.
            if (!layout || type == 9 || type == 10 || type == 98)
                continue;
            // A record's place is its type's offset plus size times index; for user index 4 that
            // is 22 + 6 * 4 = 46.
            EXPECT_EQ(sim.Device.Record(type, index),
                      ZukBytes(block.data() + layout->Offset + layout->Size * index, bytes.size()))
                << int(type) << "." << int(index);
        }
        EXPECT_EQ(sim.Device.Record(9, 0), ZukBytes(block.data() + 256, 29));
        EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(98, 0))), GetLe16(block.data() + 498) * 2);

        // ---- the file ----
        ASSERT_NO_FATAL_FAILURE(FileOutAndIn(form, on.dir.path() + "/zuk.vkf", 593));
        // Asked of the window again, because the pointer taken after the read says nothing about
        // which page is current once a file has been loaded.
        ASSERT_NE(dynamic_cast<TVarskZuk*>(form.Main.CurrentPage()), nullptr);

        // ---- the local access code from the system page ----
        form.Main.ActionLoadFromDeviceExecute();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && tree->topLevelItemCount() > 0; }, 30000));
        tree->setCurrentItem(TopNode(tree, "Системные настройки"));
        auto* system = dynamic_cast<TTimeFormZuk*>(form.ShownEditor());
        ASSERT_NE(system, nullptr);
        ASSERT_NE(system->PasswordBut, nullptr);
        const QString refused = "Код доступа должен быть числом\nв диапазоне '1-999999'!";
        // The two values just outside the range, one below 1 and one above 999999.
        for (const QString& text : {QString("0"), QString("1000000")}) {
            form.Messages.clear();
            sim.Device.ClearLog();
            form.Texts.push_back(text);
            system->PasswordBut->click();
            Spin(20);
            EXPECT_EQ(form.Messages, QStringList{refused}) << text.toStdString();
            EXPECT_TRUE(sim.Device.Frames.isEmpty());
        }
        EXPECT_EQ(form.Prompts.last(), "Введите код доступа (число в диапазоне 1-999999)");
        form.Texts.push_back("999999");
        system->PasswordBut->click();
        // The engine can still be idle right after the click, so idleness alone could end the wait
        // too early. The last pass of the loop left the log empty, so a frame in it belongs to
        // this write.
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && !sim.Device.Frames.isEmpty(); }, 10000));
        Spin(20);
        // Both sides must agree on the new code, or the next login would fail.
        EXPECT_EQ(sim.Device.AccessCode, 999999u);
        EXPECT_EQ(form.Main.AccessCode, 999999u);
    }
}
