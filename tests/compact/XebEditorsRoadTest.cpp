// The compact radio panel's editors against the simulated panel: every node
// kind opens its editor, and an input, an output's functions, a channel, the
// system settings and a user are each written with their requests.

#include "CompactSupport.h"
#include "editors/AcEditFrmXeb.h"
#include "editors/CompactInputForm.h"
#include "editors/CompactTimeForm.h"
#include "editors/InfoForm.h"
#include "editors/ListFrm.h"
#include "editors/OutputEditForm.h"
#include "editors/RadioChannelForm.h"
#include "support/Typing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

TEST_F(XebRoad, EveryNodeOpensItsEditorAndEachEditorWritesItsRecords)
{
    TVarskXeb* page = ReadAll();
    ASSERT_NE(page, nullptr);
    const auto applied = [&](const QStringList& expected) { ExpectApplied(expected); };
    const auto open = [&](QTreeWidgetItem* node) { return Select(node); };
    sim.Device.ClearLog();

    EXPECT_NE(dynamic_cast<TInfoForm*>(open(Top("Общая информация о приборе"))), nullptr);
    EXPECT_NE(dynamic_cast<TListFrm*>(open(Top("Каналы"))), nullptr);
    EXPECT_NE(dynamic_cast<TListFrm*>(open(Top("Пользователи"))), nullptr);

    // An input: in use, a threshold.
    QTreeWidgetItem* input = Top("Входы")->child(0);
    auto* inputForm = dynamic_cast<TInputsFormXeb*>(open(input));
    ASSERT_NE(inputForm, nullptr);
    inputForm->UseCheckBox->click();
    TypeInto(inputForm->TreshEdit, "55");
    inputForm->Apply();
    applied({"L", "i0", "r17.0", "w0.0"});
    EXPECT_EQ(ByteAt(sim.Device.Record(0, 0), 8), 55);
    EXPECT_NE(ByteAt(sim.Device.Record(0, 0), 9) & 0x40, 0);
    EXPECT_EQ(OverlayIndex(input), -1);

    // "<3> Индикатор 1" edits the function records 12-17.
    ASSERT_NO_FATAL_FAILURE(EditTheThirdOutput());

    // The alarm channel's receiver address.
    auto* channelForm = dynamic_cast<TChEdFrmXeb*>(open(Top("Каналы")->child(1)));
    ASSERT_NE(channelForm, nullptr);
    channelForm->TelemChBox->setChecked(true);
    channelForm->TelemChBoxClick();
    TypeInto(channelForm->ReceiverEdit, "4095");
    TypeInto(channelForm->RetransEdit, "17");
    if (channelForm->FrequencyEdit)
        TypeInto(channelForm->FrequencyEdit, "433100000");
    if (channelForm->SenderEdit)
        TypeInto(channelForm->SenderEdit, "12");
    channelForm->Apply();
    applied({"L", "i0", "r17.0", "w9.0"});
    EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(9, 0)) + 12), 4095);

    // The system settings go with the groups.
    auto* systemForm = dynamic_cast<TTimeFormXeb*>(open(Top("Системные настройки")));
    ASSERT_NE(systemForm, nullptr);
    systemForm->NumRepeatUpDown->setValue(9);
    systemForm->Apply();
    applied({"L", "i0", "r17.0", "w9.0", "w32.0", "w97.0", "w98.0"});
    EXPECT_EQ(ByteAt(sim.Device.Record(32, 0), 1), 9);

    // A user's code.
    QTreeWidgetItem* user = Top("Пользователи")->child(0);
    auto* userForm = dynamic_cast<TAcEditFrmXeb*>(open(user));
    ASSERT_NE(userForm, nullptr);
    EXPECT_EQ(userForm->NameEdit->text(), "Пользователь 1");
    TypeInto(userForm->KodeEdit, "246810");
    userForm->Apply();
    applied({"L", "i0", "r17.0", "w5.0"});
    EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(5, 0)) + 2), 246810u);
    EXPECT_EQ(OverlayIndex(user), -1);

    // A key reply of six bytes reaches the shown user editor; others not.
    QStringList shown;
    userForm->ShowMessage = [&](const QString& t) { shown << t; };
    const QByteArray key = QByteArray::fromHex("0102030405F6");
    page->OnKeyReply(UBytes(key), 5, 1, 0);
    page->OnKeyReply(UBytes(key + "7"), 7, 1, 0);
    EXPECT_TRUE(shown.isEmpty());
    page->OnKeyReply(UBytes(key), 6, 1, 0);
    EXPECT_EQ(shown, QStringList{"Cчитан и присвоен пользователю ключ: F60504030201"});
    EXPECT_EQ(host.WaitWindowClosures, 1);
    EXPECT_EQ(userForm->EKEdits[0]->text(), "01");
}
