// The Zuk page's "Настройки GPRS" and "Модем" nodes against the simulated
// panel: each opens its editor on the records read, an apply writes them, and
// modem settings made offline reach the device with the whole write.

#include "pages/StoredValue.h"
#include "ZukSupport.h"
#include "models/compact/CompactGprs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace {
// Types the text into the field as a user does.
void Type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// A text with its NUL, then stale bytes to the field's end.
QByteArray Stale(const QByteArray& text, int size)
{
    QByteArray field = text + '\0';
    return field + QByteArray(size - field.size(), 'q');
}

QByteArray Zeroed(const QByteArray& text, int size)
{
    return text + QByteArray(size - text.size(), '\0');
}
}  // namespace

TEST_F(ZukRoad, TheGprsNodeEditsAndWritesTheSimAndServerRecords)
{
    sim.Device.SetRecord(89, 0, Stale("apn.one", 32) + Stale("user1", 18) + Stale("pw1", 18));
    sim.Device.SetRecord(89, 1, Stale("apn.two", 32) + Stale("user2", 18) + Stale("pw2", 18));
    sim.Device.SetRecord(90, 0, "main.example.net" + Stale("8808", 6));
    sim.Device.SetRecord(90, 1, Stale("reserve.example", 16) + Stale("8809", 6));
    sim.Device.SetRecord(99, 0, Stale("upd.example", 16) + Stale("7000", 6));
    TVarskZuk* page = ReadAll();
    ASSERT_NE(page, nullptr);
    sim.Device.ClearLog();

    tree->setCurrentItem(Top("Настройки GPRS"));
    auto* form = dynamic_cast<TGPRSFrmZuk*>(host.ShownEditor());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->AccessPointEdit->text(), "apn.one");
    EXPECT_EQ(form->UserNameEdit2->text(), "user2");
    EXPECT_EQ(form->SocketEdit->text(), "main.example.net");
    EXPECT_EQ(form->SocketPortUD->value(), 8808);
    EXPECT_EQ(form->AddSocketEdit->text(), "reserve.example");
    ASSERT_NE(form->UpdateServerEdit, nullptr);
    EXPECT_EQ(form->UpdateServerEdit->text(), "upd.example");
    EXPECT_EQ(form->UpdatePortUDown->value(), 7000);
    EXPECT_FALSE(form->Modified);

    Type(form->AccessPointEdit2, "internet.b");
    Type(form->SocketEdit, "10.0.0.1");
    Type(form->UpdateServerEdit, "u.example.org.long.name");  // 16 characters are stored
    Type(form->UpdatePortEdit, "4000");
    EXPECT_TRUE(form->Modified);
    form->Apply();
    ASSERT_TRUE(WaitIdle(10000));
    Spin(10);
    EXPECT_EQ(engine.FailedReplies, 0);
    EXPECT_EQ(Sent(), (QStringList{"L", "i0", "r17.0", "w89.0", "w89.1", "w90.0", "w90.1", "w99.0", "w9.0"}));
    EXPECT_EQ(LastData("w9.0").size(), 30);  // the system record, both gateway slots and the pad

    // The SIM cards are cleared before their texts go in; the server texts
    // end with a NUL and the bytes behind it keep their values.
    EXPECT_EQ(sim.Device.Record(89, 0), Zeroed("apn.one", 32) + Zeroed("user1", 18) + Zeroed("pw1", 18));
    EXPECT_EQ(sim.Device.Record(89, 1), Zeroed("internet.b", 32) + Zeroed("user2", 18) + Zeroed("pw2", 18));
    EXPECT_EQ(sim.Device.Record(90, 0), QByteArray("10.0.0.1\0ple.net", 16) + Stale("8808", 6));
    EXPECT_EQ(sim.Device.Record(90, 1), Stale("reserve.example", 16) + Stale("8809", 6));
    EXPECT_EQ(sim.Device.Record(99, 0), "u.example.org.lo" + Stale("4000", 6));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sim.Device.Record(89, quint8(i)), ZukBytes(page->ConfigBlock.data() + 285 + 68 * i, 68));
        EXPECT_EQ(sim.Device.Record(90, quint8(i)), ZukBytes(page->ConfigBlock.data() + 421 + 22 * i, 22));
    }
    EXPECT_EQ(sim.Device.Record(9, 0), ZukBytes(page->ConfigBlock.data() + 256, 29));

    // The same node again shows what was written.
    tree->setCurrentItem(Top("Модем"));
    tree->setCurrentItem(Top("Настройки GPRS"));
    form = dynamic_cast<TGPRSFrmZuk*>(host.ShownEditor());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->AccessPointEdit2->text(), "internet.b");
    EXPECT_EQ(form->UpdateServerEdit->text(), "u.example.org.lo");
    EXPECT_EQ(form->UpdatePortUDown->value(), 4000);
}

TEST_F(ZukRoad, TheModemNodeShowsAStoredRateBeyondTheListAsItIsAndKeepsIt)
{
    // Period 10000 x 10 ms, rate index 6 (none of the list), mode 0, bits 1-7 set.
    sim.Device.SetRecord(94, 0, QByteArray::fromHex("102706FE"));
    TVarskZuk* page = ReadAll();
    ASSERT_NE(page, nullptr);
    sim.Device.ClearLog();

    tree->setCurrentItem(Top("Модем"));
    auto* form = dynamic_cast<TGprsModForm*>(host.ShownEditor());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Bitrate485->currentText(), "6 (вне списка)");
    EXPECT_EQ(form->PeriodUpDown->value(), 10000);
    EXPECT_EQ(form->ModeComboBox->currentIndex(), 0);
    form->ModeComboBox->setFocus();
    QTest::keyClick(form->ModeComboBox, Qt::Key_Down);
    EXPECT_EQ(form->ModeComboBox->currentText(), "Протокол Tovrin");
    QLineEdit* period = form->PeriodUpDown->findChild<QLineEdit*>();
    ASSERT_NE(period, nullptr);
    Type(period, "250");
    EXPECT_TRUE(form->Modified);
    form->Apply();
    ASSERT_TRUE(WaitIdle(10000));
    Spin(10);
    EXPECT_EQ(Sent(), (QStringList{"L", "i0", "r17.0", "w94.0"}));
    EXPECT_EQ(sim.Device.Record(94, 0), QByteArray::fromHex("FA0006FF"));
    EXPECT_EQ(ZukBytes(page->ConfigBlock.data() + 493, 4), QByteArray::fromHex("FA0006FF"));
}

TEST_F(ZukRoad, OfflineModemSettingsReachTheDeviceWithTheWholeWrite)
{
    engine.CreateDeviceItemClick(64);
    TVarskZuk* page = Page();
    ASSERT_NE(page, nullptr);
    ui.OnRebuildTree();
    tree->setCurrentItem(Top("Модем"));
    auto* form = dynamic_cast<TGprsModForm*>(host.ShownEditor());
    ASSERT_NE(form, nullptr);
    form->Bitrate485->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(form->Bitrate485, Qt::Key_Down);
    EXPECT_EQ(form->Bitrate485->currentText(), "115200");
    QTest::keyClick(form->ModeComboBox, Qt::Key_Down);
    Type(form->PeriodUpDown->findChild<QLineEdit*>(), "300");
    form->Apply();
    Spin(10);
    EXPECT_TRUE(sim.Device.Frames.isEmpty());  // no device read: nothing is sent
    EXPECT_EQ(ZukBytes(page->ConfigBlock.data() + 493, 4), QByteArray::fromHex("2C010501"));

    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle(30000));
    EXPECT_EQ(engine.FailedReplies, 0);
    EXPECT_TRUE(Sent().contains("w94.0"));
    EXPECT_EQ(sim.Device.Record(94, 0), QByteArray::fromHex("2C010501"));
}
