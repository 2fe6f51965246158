// The relay family's editors through their widgets: the system settings of
// the relay/router and of the transmitter, the users' access codes, and the
// identifier and code buttons.

#include "RelaySupport.h"
#include "app/engine/SessionEngine.h"
#include "models/relay/RelayEditors.h"
#include "support/ScriptedUi.h"
#include "support/Typing.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
struct RelayEditors : ::testing::Test, RelayPagesOnHost
{
    TSessionEngine engine;
    TScriptedUi ui;
    TRelayPage* page = nullptr;

    RelayEditors()
    {
        engine.SetUi(&ui);
        engine.Timer2.stop();
        engine.AccessCode = 1;  // a session may start; nothing is connected
    }
    ~RelayEditors() override
    {
        // The page is taken out while the engine, the scripted UI and the host still exist;
        // members and bases go only after this body.
        engine.SetPage(nullptr);
        // These hooks are static and outlive the fixture. A lambda left in them would refer to
        // locals of a finished test.
        TRelayPage::AskCodeAndId = oldAskCodeAndId;
        TRelayPage::AskRemoteCode = oldAskRemoteCode;
    }
    void Make(int code)
    {
        engine.DeviceInfo.SetTypeCode(quint16(code));
        // The cast gives both branches one type: pointers to two sibling classes have no common
        // type by themselves.
        page = code == 46 ? static_cast<TRelayPage*>(new TVarskQop(&engine)) : new TVarskTX(&engine);
        page->TypeCode = code;
        engine.SetPage(page);
        page->InitDefaults();
        page->AttachTreeEvents();
        page->BuildTree(Tree());
    }
    TVarskQop* Qop() { return static_cast<TVarskQop*>(page); }
    template <typename Form>
    Form* Open(QTreeWidgetItem* node)
    {
        // Selecting the node makes the page show its editor. Another kind of form, or none, comes
        // back as null, which the callers assert against.
        Tree()->setCurrentItem(node);
        return dynamic_cast<Form*>(host.ShownEditor());
    }
    // Typing goes through the field's input checks, unlike setText, which the tests use to put
    // refused characters in and reach the checks in Apply.
    static void Type(QLineEdit* edit, const QString& text) { TypeInto(edit, text); }
    QStringList Queue() const { return Tokens(engine.ConfigQueue); }
    // The refusal that Apply raised, empty when it stored.
    static QString ApplyError(TEditForm* form)
    {
        try {
            form->Apply();
        } catch (const TEditError& e) {
            return e.Text;
        }
        return {};
    }

    // Initialised before the constructor body runs, so these hold the hooks as they were before
    // the test replaced them.
    decltype(TRelayPage::AskCodeAndId) oldAskCodeAndId = TRelayPage::AskCodeAndId;
    decltype(TRelayPage::AskRemoteCode) oldAskRemoteCode = TRelayPage::AskRemoteCode;
};
}  // namespace

TEST_F(RelayEditors, RelaySystemSettingsCheckFrequencyInHertzAndStoreEveryField)
{
    Make(46);
    // The limits are 433000 * 1000 and (433000 + 2000) * 1000 Hz, so 435000001 below is one hertz
    // too high.
    page->DeviceInfo.SetRangeStart(433000);  // kHz
    page->DeviceInfo.SetRangeWidth(2000);
    auto* form = Open<TTimeFormQop>(Top("Системные настройки"));
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->Modified);
    Type(form->SenderEdit, "12AB");  // letters never get in
    EXPECT_EQ(form->SenderEdit->text(), "12");
    EXPECT_TRUE(form->Modified);
    Type(form->RecEdit, "300");
    Type(form->FreqEdit, "435000001");
    EXPECT_EQ(ApplyError(form), "Указано некорректное значение параметра: 'Частота приема'.\nЗначение частоты должно "
                                "находиться в диапазоне: 433000000...435000000 Гц.\n");
    // Offset 4 holds the device address. The 12 typed there was valid, yet the refused frequency
    // keeps it out too.
    EXPECT_EQ(GetLe16(Qop()->RelaySystemSettings() + 4), 0);  // nothing stored
    Type(form->FreqEdit, "434500000");
    form->TelemUpDown->setValue(60);
    form->RemoteCheckBox->click();
    EXPECT_FALSE(form->RemindEdit->isEnabled());
    form->RemindEdit->setText("");  // an empty reminder period is 0, stored while unticked
    EXPECT_EQ(ApplyError(form), "");
    // The repeat period and count were left alone: the record's 0 and 0,
    // outside their fields' ranges, stay.
    const QByteArray stored(reinterpret_cast<const char*>(Qop()->RelaySystemSettings()), 13);
    // Numbers are little-endian: 434500000 is 0x19E5F1A0, stored as a0 f1 e5 19; then come address
    // 12, receiver 300 (0x012C) and 60 from the telemetry field.
    EXPECT_EQ(stored.toHex(), "a0f1e519" "0c00" "2c01" "3c" "00" "00" "00" "04");
    EXPECT_FALSE(form->Modified);
    // One write carries the whole record, after the requests that open the session.
    EXPECT_EQ(Queue(), (QStringList{"L", "i0", "r17.0", "w88.0"}));
}

TEST_F(RelayEditors, RelayAddressesAndAnUnreportedRangeAreRefused)
{
    Make(46);
    auto* form = Open<TTimeFormQop>(Top("Системные настройки"));
    ASSERT_NE(form, nullptr);
    form->SenderEdit->setText("12AB");  // pasted
    EXPECT_EQ(ApplyError(form), "Указано некорректное значение параметра: 'Адрес прибора'.\nЗначение адреса должно "
                                "находиться в диапазоне: 1...4095.\n");
    form->SenderEdit->setText("5");
    form->RecEdit->setText("4096");
    EXPECT_TRUE(ApplyError(form).contains("'Адрес получателя'"));
    form->RecEdit->setText("6");
    form->FreqEdit->setText("1");
    // No range was reported, so start and width are 0 and only 0 Hz passes.
    EXPECT_TRUE(ApplyError(form).contains("0...0 Гц"));
    form->FreqEdit->setText("0");
    EXPECT_EQ(ApplyError(form), "");
}

TEST_F(RelayEditors, TransmitterSettingsAreAllCheckedBeforeAnyIsStored)
{
    Make(39);
    quint8* t = static_cast<TVarskTX*>(page)->TransmitterSettings();
    // The receiver is at offset 0 and the device address at 2; different values make a swap of the
    // two show in the fields.
    PutLe16(t, 10);
    PutLe16(t + 2, 20);
    auto* form = Open<TTimeFormTX>(Top("Системные настройки"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->SenderEdit->text(), "20");
    EXPECT_EQ(form->RecEdit->text(), "10");
    Type(form->SenderEdit, "33");
    form->RecEdit->setText("12AB");
    EXPECT_TRUE(ApplyError(form).contains("'Адрес получателя'"));
    EXPECT_EQ(GetLe16(t + 2), 20);  // the device address stayed
    form->RecEdit->setText("7000");
    EXPECT_FALSE(ApplyError(form).isEmpty());
    form->RecEdit->setText("11");
    form->NumRepeatUpDown->setValue(4);
    EXPECT_EQ(ApplyError(form), "");
    EXPECT_EQ(GetLe16(t + 2), 33);
    EXPECT_EQ(GetLe16(t), 11);
    // The repeat count belongs to a second record, which is why one Apply queues two writes behind
    // a single login.
    EXPECT_EQ(page->EventSendSettings()[1], 4);
    EXPECT_EQ(Queue(), (QStringList{"L", "i0", "r17.0", "w9.0", "w32.0"}));
}

TEST_F(RelayEditors, UserCodesAreDigitsAndMarkTheirNode)
{
    Make(46);
    // Relay users count from 0: child 2 is record 2 and is written as w5.2.
    QTreeWidgetItem* user = Top("Пользователи")->child(2);
    EXPECT_EQ(OverlayIndex(user), kInactiveOverlay);
    auto* form = Open<TAccCodeQop>(user);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->KodeEdit->text(), "");
    EXPECT_EQ(form->Label3->text(), "Код доступа (отключен)");
    Type(form->KodeEdit, "43E21");
    EXPECT_EQ(form->KodeEdit->text(), "4321");
    EXPECT_EQ(ApplyError(form), "");
    const quint8* record = Qop()->RelayUserRecord(2);
    // The first byte goes to 8 when a code is stored and back to 0 when it is removed; the code
    // itself is four bytes at offset 2.
    EXPECT_EQ(record[0], 8);
    EXPECT_EQ(GetLe32(record + 2), 4321u);
    EXPECT_EQ(form->Label3->text(), "Код доступа (активен)");
    EXPECT_EQ(OverlayIndex(user), -1);
    EXPECT_EQ(Queue(), (QStringList{"L", "i0", "r17.0", "w5.2"}));
    engine.ConfigQueue.Clear();

    // A text that is not a number never removes the code.
    form->KodeEdit->setText("12AB");
    EXPECT_FALSE(ApplyError(form).isEmpty());
    EXPECT_EQ(GetLe32(record + 2), 4321u);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());

    // The remove button, applied: no code, no access.
    form->Revert();
    // Revert has dropped the refused text, so the button starts from the stored code.
    QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(ApplyError(form), "");
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(GetLe32(record + 2), 0u);
    EXPECT_EQ(OverlayIndex(user), kInactiveOverlay);

    // Leaving the field with "0" empties it.
    form->KodeEdit->setText("0");
    // Called directly in place of the focus leaving the field.
    form->KodeEditExit();
    EXPECT_EQ(form->KodeEdit->text(), "");
    EXPECT_EQ(form->Label3->text(), "Код доступа (отключен)");
}

TEST_F(RelayEditors, IdentifierAndCodesMustBeNumbersInTheirRanges)
{
    Make(46);
    // One answer per prompt: an identifier above 65535, one that is no number, a code with a
    // letter, then a good pair. front() on an empty deque is undefined, so each further call needs
    // an answer of its own.
    std::deque<std::optional<std::pair<QString, QString>>> codeAndId = {
        std::make_pair(QString("70000"), QString("123")), std::make_pair(QString("abc"), QString("123")),
        std::make_pair(QString("1234"), QString("12x")), std::make_pair(QString("1234"), QString("5678"))};
    TRelayPage::AskCodeAndId = [&] {
        auto a = codeAndId.front();
        codeAndId.pop_front();
        return a;
    };
    for (int i = 0; i < 3; ++i)
        page->WriteCodeAndId();
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_EQ(ui.Messages, (QStringList{"Идентификатор системы должен быть числом\nв диапазоне '1-65535'!",
                                        "Идентификатор системы должен быть числом\nв диапазоне '1-65535'!",
                                        "Код доступа должен быть числом\nв диапазоне '1-999999999'!"}));
    page->WriteCodeAndId();
    ASSERT_EQ(Queue(), (QStringList{"L", "w54.0"}));
    // Entry 0 is the login. From byte 5 on, the request has identifier 1234 (0x04D2) in two bytes
    // and code 5678 (0x162E) in four, low byte first.
    EXPECT_EQ(engine.ConfigQueue.At(1).mid(5, 6).toHex(), "d2042e160000");

    engine.ConfigQueue.Clear();
    std::deque<std::optional<QString>> remote = {QString("2180x"), QString("218046")};
    TRelayPage::AskRemoteCode = [&] {
        auto a = remote.front();
        remote.pop_front();
        return a;
    };
    page->WriteRemoteCode();
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    page->WriteRemoteCode();
    ASSERT_EQ(Queue(), (QStringList{"L", "w55.0"}));
    // 218046 is 0x000353BE, sent low byte first. The refused 2180x left nothing in the queue, not
    // even a login.
    EXPECT_EQ(engine.ConfigQueue.At(1).mid(5, 4).toHex(), "be530300");
}
