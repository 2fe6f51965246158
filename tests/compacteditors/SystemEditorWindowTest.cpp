// In the real main window: a system settings page of the GSM panels whose
// address is refused stops the session like every other editor, with the
// window's correct-or-revert question.

#include "app/window/NetworkBar.h"
#include "connection/ConnectForm.h"
#include "editors/CompactTimeForm.h"
#include "pages/CommForm.h"
#include "protocol/Bytes.h"
#include "support/ScriptedWindow.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <array>

// Follows three attempts to start a session with a bad address typed in. The first leaves the text
// for correction, the second puts the stored value back but still returns false, and the third
// starts. OnApplied must not fire in any of them, since neither answer stores an edit.
TEST(CompactSystemEditorWindow, ARefusedAddressStopsTheSessionAndMayBeReverted)
{
    TSimOnCom1 on;
    TScriptedWindow form;
    form.Main.Timer2.stop();
    form.show();
    form.NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
    ASSERT_EQ(form.Main.PortState, TLinkState::Open);
    auto* node = new QTreeWidgetItem(QStringList{"Системные настройки"});
    form.TreeView1()->addTopLevelItem(node);
    form.TreeView1()->setCurrentItem(node);

    std::array<quint8, 3> events{15, 1, 0};
    std::array<quint8, 29> channels{};
    // Bytes 4-5 hold the receiver's address and bytes 24-25 the device's own. Both start inside
    // 1-4095, so the 0 typed later is the sole reason for the refusal.
    PutLe16(&channels[4], 100);
    PutLe16(&channels[24], 200);
    quint8 group = 0;
    std::array<quint8, 2> groups{};
    const auto before = channels;
    auto* page = new TCommForm(&form.Main);
    auto* editor = new TTimeFormXebGSM(page);
    form.ShowEditor(editor);
    // The editor keeps these raw pointers and writes through them on an apply, so the local
    // records must outlive its use.
    editor->BindSystem(events.data(), channels.data(), &group, groups.data(), false);
    int applied = 0;
    editor->OnApplied = [&](int, int) { ++applied; };
    editor->RecEdit->selectAll();
    QTest::keyClicks(editor->RecEdit, "0");
    ASSERT_TRUE(editor->Modified);

    form.Main.AccessCode = 777;
    form.Answer = true;  // "Да": correct the value
    EXPECT_FALSE(form.Main.BeginSession());
    const QString error = "Проверьте параметр 'Адрес получателя'! Его значение должно лежать в диапазоне 1-4095.";
    EXPECT_EQ(form.Questions, QStringList{TEditForm::CorrectOrRevertText(error)});
    EXPECT_TRUE(form.Main.ConfigQueue.IsEmpty());
    EXPECT_EQ(channels, before);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(editor->RecEdit->text(), "0");

    form.Answer = false;  // "Нет": the record's values come back
    // "No" restores 100 and clears Modified, yet this attempt is still called off; the session
    // needs another call.
    EXPECT_FALSE(form.Main.BeginSession());
    EXPECT_EQ(editor->RecEdit->text(), "100");
    EXPECT_FALSE(editor->Modified);
    EXPECT_TRUE(form.Main.BeginSession());
    EXPECT_EQ(applied, 0);

    // Takes the editor out of the window before the page it was built on is deleted.
    form.ShowEditor(nullptr);
    delete page;
}
