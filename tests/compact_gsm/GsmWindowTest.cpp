// The real main window, headless, against the simulated compact GSM, small
// GSM and small radio panels: a whole read with its list on the wire, every
// node opened, the GPRS node edited through its fields and applied with OK,
// a whole write that leaves the device holding the configuration, the file
// out and back in, "Стоп" midway.

#include "compact_gsm/GsmWindowSupport.h"
#include "editors/CompactTimeForm.h"
#include "models/compact/CompactGprs.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace gsm_test;

namespace {
// Types text into a field as a user does: selected whole, then typed over.
void TypeInto(QWidget* field, const QString& text)
{
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    QTest::keyClicks(field, text);
}
}  // namespace

TEST(GsmWindow, ReadEveryNodeGprsEditWriteFileAndStop)
{
    struct Case
    {
        int Code, FileSize;
    };
    for (const Case& c : {Case{67, 1045}, Case{73, 1045}, Case{68, 689}, Case{61, 689}, Case{63, 687}}) {
        SCOPED_TRACE(c.Code);
        GsmOnCom1 on(quint16(c.Code));
        TPtySimulator& sim = on.sim;
        TGsmWindow form;
        ASSERT_NO_FATAL_FAILURE(ShowAndRead(form));
        EXPECT_EQ(form.Main.FailedReplies, 0);
        // The whole read's list behind the session's prologue.
        const QStringList read = SentTokens(sim);
        const QStringList expectedRead = ReadList(c.Code);
        ASSERT_GE(read.size(), expectedRead.size());
        EXPECT_EQ(read.mid(read.size() - expectedRead.size()), expectedRead);

        // The state node shows its own picture.
        if (c.Code != 63) {
            QTreeWidgetItem* state = TopNode(form.TreeView1(), "Состояние прибора");
            ASSERT_NE(state, nullptr);
            const QImage picture = state->icon(0).pixmap(16, 16).toImage();
            EXPECT_FALSE(picture.isNull());
            EXPECT_NE(picture, TopNode(form.TreeView1(), "Настройки GPRS")->icon(0).pixmap(16, 16).toImage());
        }

        // Every node opens its page (the state node its panel).
        QList<QTreeWidgetItem*> nodes;
        for (int i = 0; i < form.TreeView1()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = form.TreeView1()->topLevelItem(i);
            nodes << top;
            for (int k = 0; k < top->childCount(); ++k)
                nodes << top->child(k);
        }
        for (QTreeWidgetItem* node : nodes) {
            form.TreeView1()->setCurrentItem(node);
            Spin(5);
            ASSERT_NE(form.ShownEditor(), nullptr) << node->text(0).toStdString();
        }
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

        if (c.Code != 63) {
            // The remote access code through the system settings' button: a
            // refused text writes nothing, a number in range goes out as 55.
            form.TreeView1()->setCurrentItem(TopNode(form.TreeView1(), "Системные настройки"));
            auto* system = dynamic_cast<TCompactTimeForm*>(form.ShownEditor());
            ASSERT_NE(system, nullptr);
            ASSERT_NE(system->PasswordBut, nullptr);
            const QByteArray remote = sim.Device.Record(55, 0);
            form.Texts = {"12ab", "4242"};
            QTest::mouseClick(system->PasswordBut, Qt::LeftButton);
            ASSERT_FALSE(form.Messages.isEmpty());
            EXPECT_EQ(form.Messages.last(), c.Code == 67 || c.Code == 73
                                                ? "Код доступа должен быть числом\nв диапазоне '1-999999999'!"
                                                : "Код удаленного доступа должен быть числом\nв диапазоне '1-999999999'!");
            EXPECT_EQ(sim.Device.Record(55, 0), remote);
            form.Messages.clear();
            QTest::mouseClick(system->PasswordBut, Qt::LeftButton);
            ASSERT_TRUE(WaitUntil([&] { return sim.Device.Record(55, 0) == QByteArray::fromHex("92100000"); }, 10000));
            ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
            EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

            // The SIM, server and phone records through the GPRS node's fields.
            form.TreeView1()->setCurrentItem(TopNode(form.TreeView1(), "Настройки GPRS"));
            auto* gprs = dynamic_cast<TLargeGprsForm*>(form.ShownEditor());
            ASSERT_NE(gprs, nullptr);
            TypeInto(gprs->AccessPointEdit, "internet");
            TypeInto(gprs->SocketEdit, "10.1.2.3");
            TypeInto(gprs->SocketPortUD, "9000");
            TypeInto(gprs->SMS1PhoneEdit, "+79001234567");
            if (gprs->SMS2PhoneEdit2->isEnabled())
                TypeInto(gprs->SMS2PhoneEdit2, "112");
            const QByteArray server = sim.Device.Record(90, 0);
            ASSERT_EQ(server.size(), 22);
            sim.Device.ClearLog();
            ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
            form.ActionOK->trigger();
            ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
            QStringList written;
            for (const QString& t : SentTokens(sim))
                if (t.startsWith('w'))
                    written << t;
            QStringList expected = Steps('w', {{89, 2}, {90, 2}, {91, 2}});
            if (c.Code == 67 || c.Code == 73)
                expected += Steps('w', {{92, 2}, {9, 1}, {101, 1}});
            else if (c.Code == 68)
                expected += Steps('w', {{92, 2}, {101, 1}, {9, 1}});
            else
                expected += Steps('w', {{9, 1}});
            EXPECT_EQ(written, expected);
            EXPECT_EQ(sim.Device.Record(89, 0).left(9), QByteArray("internet\0", 9));
            // The bytes behind the texts' NULs are the device's own.
            EXPECT_EQ(sim.Device.Record(90, 0), QByteArray("10.1.2.3\0", 9) + server.mid(9, 7) +
                                                    QByteArray("9000\0", 5) + server.mid(21, 1));
            EXPECT_EQ(sim.Device.Record(91, 0), QByteArray("+79001234567\0", 13));
            if (c.Code != 61)
                EXPECT_EQ(sim.Device.Record(92, 1).left(4), QByteArray("112 ", 4));
        }

        // The device forgets everything; the whole write gives it back.
        const auto held = Held(sim.Device);
        Blank(sim.Device);
        sim.Device.ClearLog();
        form.ActionSaveToDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 30000));
        const QStringList write = SentTokens(sim);
        const QStringList expectedWrite = WriteList(c.Code);
        ASSERT_GE(write.size(), expectedWrite.size());
        EXPECT_EQ(write.mid(write.size() - expectedWrite.size()), expectedWrite);
        EXPECT_TRUE(Held(sim.Device) == held);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

        const QString path = on.dir.path() + "/gsm.vkf";
        ASSERT_TRUE(form.ExportFile(path));
        EXPECT_EQ(QFileInfo(path).size(), c.FileSize);
        const std::vector<quint8> block = dynamic_cast<TCompactPage*>(form.Main.CurrentPage())->ConfigBlock;
        ASSERT_TRUE(form.ImportFile(path));
        EXPECT_EQ(dynamic_cast<TCompactPage*>(form.Main.CurrentPage())->ConfigBlock, block);

        // The text report: the compact GSM panel's shows the addresses and
        // the telemetry period as its system settings page shows them; the
        // small panels have none, say so and write nothing.
        const QString report = on.dir.path() + "/gsm.TXT";
        form.Messages.clear();
        if (c.Code == 67 || c.Code == 73) {
            TCompactTimeForm* system = OpenSystemSettings(form);
            ASSERT_NE(system, nullptr);
            TypeInto(system->SenderEdit, "77");
            TypeInto(system->RecEdit, "300");
            TypeInto(system->TelemUpDown, "30");
            ASSERT_TRUE(ApplyWithOk(form));
            system = OpenSystemSettings(form);
            ASSERT_NE(system, nullptr);
            ASSERT_TRUE(form.ExportFile(report));
            const QStringList lines = ReportFileLines(report);
            EXPECT_EQ(system->SenderEdit->text(), "77");
            for (int channel = 1; channel <= 3; ++channel) {
                EXPECT_TRUE(lines.contains(QString("    3.%1.3 Адрес отправителя = ").arg(channel) +
                                           system->SenderEdit->text()));
                EXPECT_TRUE(
                    lines.contains(QString("    3.%1.4 Адрес получателя = ").arg(channel) + system->RecEdit->text()));
            }
            EXPECT_TRUE(lines.contains("    3.1.6 Период телеметрии (день),мин. = " + system->TelemUpDown->text()));
            EXPECT_FALSE(lines.join('\n').contains("\n  2.6 "));
            EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
        } else {
            EXPECT_FALSE(form.ExportFile(report));
            EXPECT_FALSE(QFileInfo::exists(report));
            EXPECT_EQ(form.Messages, QStringList{"Текстовый отчет для этого прибора не предусмотрен.\n"
                                                 "Сохраните конфигурацию в файл конфигурации (*.vkf)."});
        }

        sim.Device.ClearLog();
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return sim.Device.Frames.size() > 20; }, 10000));
        form.ActionStop->trigger();
        Spin(100);
        EXPECT_EQ(form.Main.IdleFlag(), 1);
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; },
                              30000));
    }
}
