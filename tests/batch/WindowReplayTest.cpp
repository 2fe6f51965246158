// Recording in the real window and replaying through the batch page: a
// partition's name changed on object 5 while recording, "Завершить" writes
// record.sc, and the batch page sends it to object 6, which then holds the
// new name; the recorded file holds no login.  Recording through the
// receiver takes a system settings apply too.

#include "app/engine/Settings.h"
#include "app/window/MainForm.h"
#include "app/window/NetworkBar.h"
#include "batch/BatchForm.h"
#include "batch/BatchRunner.h"
#include "batch/BatchScript.h"
#include "connection/RemoteProfile.h"
#include "models/LargeSupport.h"
#include "models/large/editors/SystemEditors.h"
#include "support/ReceiverWindow.h"
#include "support/Wait.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "editors/PartForm.h"

namespace {
// The text prompts answered from a list (none left: cancelled).
struct ReplayWindow : TNetWindow
{
    QStringList Texts;
    std::optional<QString> AskText(const QString&, bool) override
    {
        if (Texts.isEmpty())
            return std::nullopt;
        return Texts.takeFirst();
    }
};

QTreeWidgetItem* Top(QTreeWidget* tree, const QString& text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0).startsWith(text))
            return tree->topLevelItem(i);
    return nullptr;
}

void TypeText(QWidget* field, const QString& text)
{
    field->setFocus();
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
// A receiver ("IP") profile in the window's places folder with these
// objects (number, access code, remote access code); its path.
QString WriteIpProfile(const QString& name, const QList<std::tuple<int, quint32, quint32>>& objects)
{
    TRemoteInfo head = NetworkProfile::BuiltInHeader();
    head.LinkKind = LinkIp;
    head.Port = NetworkProfile::kDefaultIpPort;
    head.ConfiguratorAddress = 3001;
    QList<TRemoteDeviceRow> rows;
    for (const auto& [number, code, remote] : objects) {
        TRemoteDeviceRow row;
        row.NumberText = QString::number(number);
        row.Name = "Object " + row.NumberText;
        row.AccessCode = code;
        row.RemoteAccessCode = remote;
        rows << row;
    }
    const QString profile = NetworkProfile::ProfilePath(TIpProfileFile::PlacesDir(), name);
    NetworkProfile::Write(profile, NetworkProfile::Build(head, rows, false));
    return profile;
}
}  // namespace

TEST(WindowReplay, RecordedChangeReachesAnotherObject)
{
    TReceiverHere here;
    TReceiverSimulator& receiver = here.receiver;
    ASSERT_TRUE(here.Listening);
    const QTemporaryDir& dir = here.dir;
    TSimObject& first = receiver.AddObject(5, 70, 777, 4242);
    TSimObject& second = receiver.AddObject(6, 70, 888, 5353);
    for (TSimObject* o : {&first, &second}) {
        o->Device.SetModel(SimModelFor(70));
        FillDistinctive(o->Device, 16);
    }
    RegisterLargeSeriesPages();
    const QString name = "Batch " + QString::number(QCoreApplication::applicationPid());
    const QString profile = WriteIpProfile(name, {{5, 777u, 4242u}, {6, 888u, 5353u}});
    {
        ReplayWindow form;
        here.Prepare(form);
        form.show();
        ASSERT_TRUE(ChooseProfile(form, name));
        ASSERT_EQ(form.Main.RemoteInfo.ObjectNumber, 5);
        ASSERT_TRUE(WaitUntil([&] { return form.Main.PortState == TLinkState::Open; }, 5000));
        // The script files of this run go to a folder of its own.
        form.PlacesDir = dir.path();

        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; },
                              60000));

        form.ActionBeginRecord->trigger();
        EXPECT_TRUE(form.RecordLabel->isVisible());
        QTreeWidgetItem* partitions = Top(form.TreeView1(), "Разделы");
        ASSERT_NE(partitions, nullptr);
        form.TreeView1()->setCurrentItem(partitions->child(1));
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        auto* editor = dynamic_cast<TPartForm*>(form.ShownEditor());
        ASSERT_NE(editor, nullptr);
        editor->NameEdit->selectAll();
        TypeText(editor->NameEdit, "Склад");
        ASSERT_TRUE(editor->Modified);
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }, 3000));
        form.ActionOK->trigger();
        EXPECT_EQ(form.RecordLabel->text(), "Идет запись 5");  // login, type code, serial, two writes
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 20000));
        EXPECT_EQ(first.Device.Record(30, 1), DeviceName("Склад"));
        EXPECT_NE(second.Device.Record(30, 1), DeviceName("Склад"));
        // A click on the marker ends the recording.
        QTest::mouseClick(form.RecordLabel, Qt::LeftButton);
        EXPECT_FALSE(form.RecordLabel->isVisible());
        QFile file(dir.filePath("record.sc"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray recorded = file.readAll();
        EXPECT_FALSE(recorded.contains("D00804")) << recorded.constData();
        EXPECT_EQ(recorded.count("\r\n"), 5) << recorded.constData();

        // The batch page replays it to object 6.
        form.ActionExecuteScript->trigger();
        TBatchForm* page = form.BatchPage;
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(form.ShownEditor(), page);
        EXPECT_FALSE(page->ActionGoAll->isEnabled());
        form.Texts << "6";
        page->ActionAddObject->trigger();
        ASSERT_EQ(page->ObjectsListBox->count(), 1);
        page->AskScriptFile = [&](bool) { return dir.filePath("record.sc"); };
        page->ActionLoadFile->trigger();
        EXPECT_EQ(page->CommandList->count(), 5);
        EXPECT_EQ(page->WriteCommandList->count(), 4);
        EXPECT_EQ(page->WriteCommandList->item(0)->text(), "Чтение идентификатора прибора");
        EXPECT_EQ(page->WriteCommandList->item(1)->text(), "Запись параметра 'Наименования разделов' [1]");
        ASSERT_TRUE(page->ActionGoAll->isEnabled());
        page->ActionGoAll->trigger();
        EXPECT_FALSE(page->ObjectsListBox->isEnabled());
        ASSERT_TRUE(WaitUntil([&] { return page->ObjectsListBox->isEnabled(); }, 30000));
        EXPECT_EQ(page->ObjectsListBox->item(0)->checkState(), Qt::Checked);
        // The line says what happened; nothing is awaited any more.
        EXPECT_EQ(page->ObjectsListBox->item(0)->text(), "6 - выполнено");
        EXPECT_TRUE(page->StateLabel->isHidden());
        EXPECT_EQ(form.Messages, QStringList{"Запись скрипта завершена!"});
        EXPECT_EQ(second.Device.Record(30, 1), DeviceName("Склад"));
        EXPECT_EQ(form.Main.RemoteInfo.ObjectNumber, 5);

        // Another editor closes the page; its object list is kept.
        form.ShowEditor(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(form.BatchPage, nullptr);
        QFile objects(dir.filePath("Objects.txt"));
        ASSERT_TRUE(objects.open(QIODevice::ReadOnly));
        EXPECT_EQ(objects.readAll(), "6\r\n");
    }
    QFile::remove(profile);
}

// Recording through the receiver: the 16-input GSM panel's system settings
// applied with OK add their writes to the script; an apply that sends
// nothing (a configuration made offline has no device to write to) says
// that nothing was added.
TEST(WindowReplay, RecordingOnTheReceiverLink)
{
    TReceiverHere here;
    TReceiverSimulator& receiver = here.receiver;
    ASSERT_TRUE(here.Listening);
    TSimObject& first = receiver.AddObject(5, 70, 777, 4242);
    first.Device.SetModel(SimModelFor(70));
    FillDistinctive(first.Device, 16);
    RegisterLargeSeriesPages();
    const QString name = "Record " + QString::number(QCoreApplication::applicationPid());
    const QString profile = WriteIpProfile(name, {{5, 777u, 4242u}});
    {
        ReplayWindow form;
        here.Prepare(form);
        form.show();
        ASSERT_TRUE(ChooseProfile(form, name));
        ASSERT_TRUE(WaitUntil([&] { return form.Main.PortState == TLinkState::Open; }, 5000));
        form.PlacesDir = here.dir.path();
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; },
                              60000));
        form.ActionBeginRecord->trigger();
        const auto applySystem = [&] {
            QTreeWidgetItem* system = Top(form.TreeView1(), "Системные настройки");
            ASSERT_NE(system, nullptr);
            form.TreeView1()->setCurrentItem(system);
            auto* editor = dynamic_cast<TLargeSystemForm*>(form.ShownEditor());
            ASSERT_NE(editor, nullptr);
            // The editor reads the device clock as it opens (a configuration
            // made offline too): that read is over before the edit, so that
            // what is recorded is the edit's alone.
            ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.Main.ConfigQueue.IsEmpty(); }, 20000));
            editor->NumRepeatUpDown->setValue(editor->NumRepeatUpDown->value() == 3 ? 4 : 3);
            ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }, 3000));
            form.ActionOK->trigger();
        };
        applySystem();
        EXPECT_NE(form.RecordLabel->text(), "Идет запись 0");
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 20000));
        TRequestQueue writes;
        BatchScript::PrepareWriteScript(form.Main.ScriptQueue, writes);
        ASSERT_GE(writes.Count(), 1);
        // The system record is among what was recorded (the type check read
        // ahead of a single write may come first).
        bool system = false;
        for (const QByteArray& r : writes)
            system = system || (r.size() > 3 && quint8(r.at(3)) == 63);
        EXPECT_TRUE(system) << writes.Head().toHex().constData();

        // The same edit on a configuration made offline writes nothing.
        const QString before = form.RecordLabel->text();
        form.Main.CreateDeviceItemClick(70);
        applySystem();
        EXPECT_EQ(form.RecordLabel->text(), before);
        EXPECT_EQ(form.StatusText->text(), "В скрипт ничего не добавлено: изменение не дало запросов к прибору");
    }
    QFile::remove(profile);
}
