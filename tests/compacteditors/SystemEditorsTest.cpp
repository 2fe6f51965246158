// The system settings pages of the compact panels through their widgets:
// the address checks of the GSM and small panels (a refusal is raised like
// every editor's), the bits each member edits or forces, the network groups,
// the Zuk panel's protocol and Revert.

#include "compacteditors/CompactEditorsSupport.h"
#include "editors/CompactTimeForm.h"
#include "protocol/Bytes.h"
#include "pages/StoredValue.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <array>
#include <gtest/gtest.h>

namespace {
struct Records
{
    std::array<quint8, 3> events{};
    std::array<quint8, 30> channels{};
    quint8 group = 0;
    std::array<quint8, 2> groups{};
};

// Channel block with every field set and every option bit on.
Records Filled()
{
    Records r;
    r.events = {30, 3, 0x00};
    for (int i = 0; i < 30; ++i)
        r.channels[size_t(i)] = quint8(0x11 + i);
    PutLe16(&r.channels[4], 100);
    PutLe16(&r.channels[24], 200);
    r.channels[26] = 9;
    r.channels[28] = 0xFF;
    r.channels[29] = 0x00;
    return r;
}

void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Chooses an item of a drop-down list as a user would.
void Choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

const char* const kReceiverError =
    "Проверьте параметр 'Адрес получателя'! Его значение должно лежать в диапазоне 1-4095.";
const char* const kSenderError = "Проверьте параметр 'Адрес прибора'! Его значение должно лежать в диапазоне 1-4095.";
const char* const kGroupReset = "Внимание, номер группы установлен в значение 0";
}  // namespace

TEST(CompactSystemEditors, FamilyAChecksTheAddressesAndRaisesTheRefusal)
{
    struct Case
    {
        const char* Receiver;
        const char* Sender;
        const char* Error;
    };
    const Case cases[] = {
        {"0", "1", kReceiverError},
        {"4096", "1", kReceiverError},
        {"", "1", kReceiverError},
        {"0", "0", kReceiverError},  // with both wrong only the receiver is named
        {"1", "4096", kSenderError},
        {"4095", "4095", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.Receiver, c.Sender).toStdString());
        TEditorBench bench;
        auto* form = new TTimeFormXebGSM(bench.page);
        Records r = Filled();
        const Records before = r;
        int applied = -1;
        form->OnApplied = [&](int index, int) { applied = index; };
        form->BindSystem(r.events.data(), r.channels.data(), &r.group, r.groups.data(), false);
        EXPECT_EQ(form->RecEdit->text(), "100");
        EXPECT_EQ(form->SenderEdit->text(), "200");
        Type(form->RecEdit, c.Receiver);
        Type(form->SenderEdit, c.Sender);
        EXPECT_EQ(ApplyText(*form), QString::fromUtf8(c.Error));
        if (*c.Error) {
            EXPECT_EQ(r.channels, before.channels);
            EXPECT_EQ(r.events, before.events);
            EXPECT_EQ(applied, -1);
            EXPECT_TRUE(form->Modified);
        } else {
            EXPECT_EQ(applied, 0);
            EXPECT_FALSE(form->Modified);
        }
    }
}

TEST(CompactSystemEditors, TheSmallRadioPanelChecksOnlyItsOwnAddress)
{
    TEditorBench bench;
    auto* form = new TTimeFormQad(bench.page);
    EXPECT_EQ(form->RecEdit, nullptr);
    EXPECT_EQ(form->TelemUpDown, nullptr);
    EXPECT_EQ(form->PasswordBut, nullptr);
    Records r = Filled();
    const Records before = r;
    form->BindSystem(r.events.data(), r.channels.data(), &r.group, r.groups.data(), true);
    Type(form->SenderEdit, "0");
    EXPECT_EQ(ApplyText(*form), QString::fromUtf8(kSenderError));
    EXPECT_EQ(r.channels, before.channels);
    Type(form->SenderEdit, "4095");
    QTest::mouseClick(form->CheckFireError, Qt::LeftButton);
    form->NumRepeatUpDown->setValue(7);
    EXPECT_EQ(ApplyText(*form), "");
    Records expected = before;
    PutLe16(&expected.channels[24], 4095);
    expected.channels[29] = 0x01;
    expected.events[1] = 7;
    // Frequencies, receivers, periods and bits 0, 1, 6 and 7 of byte 28 stay.
    EXPECT_EQ(r.channels, expected.channels);
    EXPECT_EQ(r.events, expected.events);
}

TEST(CompactSystemEditors, TheGsmPagesCopyTheReceiverAndThePeriodIntoEveryChannel)
{
    for (const bool wyv : {false, true}) {
        SCOPED_TRACE(wyv ? "WyvGSM" : "XebGSM");
        TEditorBench bench;
        TCompactTimeForm* form = wyv ? static_cast<TCompactTimeForm*>(new TTimeFormWyvGSM(bench.page))
                                     : new TTimeFormXebGSM(bench.page);
        Records r = Filled();
        form->BindSystem(r.events.data(), r.channels.data(), &r.group, r.groups.data(), false);
        EXPECT_EQ(form->TelemUpDown->value(), 9);
        form->TelemUpDown->setValue(44);
        Type(form->RecEdit, "321");
        QTest::mouseClick(form->Disable_armed_tamper_alarm, Qt::LeftButton);
        EXPECT_EQ(ApplyText(*form), "");
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(GetLe32(&r.channels[size_t(8 * ch)]), 0u);
            EXPECT_EQ(GetLe16(&r.channels[size_t(8 * ch + 4)]), 321);
        }
        EXPECT_EQ(r.channels[26], 44);
        EXPECT_EQ(r.channels[27], 44);
        EXPECT_EQ(r.events[2], 0x40);
        // Channel switches cleared; traffic saving in its own place.
        if (wyv) {
            EXPECT_EQ(r.channels[28], 0xCC);  // bits 0, 1, 4, 5 cleared
            QTest::mouseClick(form->Disable_keep_connection, Qt::LeftButton);
            EXPECT_EQ(ApplyText(*form), "");
            EXPECT_EQ(r.channels[29], 0x02);
            EXPECT_EQ(form->Econome, nullptr);
            EXPECT_EQ(form->CheckFireOut, nullptr);
        } else {
            EXPECT_EQ(r.channels[28], 0xEC);  // bits 0, 1 and (type not 73) 4 cleared
            EXPECT_EQ(r.channels[29], 0x00);
        }
    }
}

TEST(CompactSystemEditors, TheFireSirenBoxOnlyForItsDeviceType)
{
    for (const quint16 type : {quint16(73), quint16(49)}) {
        SCOPED_TRACE(type);
        TEditorBench bench;
        bench.SetDeviceType(type);
        auto* form = new TTimeFormXebGSM(bench.page);
        Records r = Filled();
        form->BindSystem(r.events.data(), r.channels.data(), &r.group, r.groups.data(), false);
        EXPECT_EQ(form->CheckFireOut->isHidden(), type != 73);
        EXPECT_TRUE(form->CheckFireOut->isChecked());
        EXPECT_EQ(ApplyText(*form), "");
        EXPECT_EQ((r.channels[28] >> 4) & 1, type == 73 ? 1 : 0);
    }
}

TEST(CompactSystemEditors, GroupListsFollowTheNumberOfGroups)
{
    TEditorBench bench;
    auto* form = new TTimeFormXeb(bench.page);
    Records r = Filled();
    r.group = 1;
    PutLe16(r.groups.data(), 1);  // 2 groups
    form->BindSystem(r.events.data(), r.channels.data(), &r.group, r.groups.data());
    EXPECT_EQ(form->AddAdrEdit->count(), 2);
    EXPECT_EQ(form->AddAdrEdit->currentIndex(), 1);
    // 4 groups keep group 1; 0 groups reset it with the notice.
    Choose(form->NumGroupsComboBox, 2);
    EXPECT_EQ(form->AddAdrEdit->count(), 4);
    EXPECT_EQ(form->AddAdrEdit->currentIndex(), 1);
    EXPECT_TRUE(bench.hosted.ui.Messages.isEmpty());
    Choose(form->AddAdrEdit, 2);
    Choose(form->NumGroupsComboBox, 1);
    EXPECT_EQ(bench.hosted.ui.Messages, QStringList{kGroupReset});
    EXPECT_EQ(form->AddAdrEdit->currentIndex(), 0);
    Choose(form->NumGroupsComboBox, 0);
    EXPECT_EQ(form->AddAdrEdit->count(), 1);
    EXPECT_EQ(ApplyText(*form), "");
    EXPECT_EQ(r.group, 0);
    EXPECT_EQ(GetLe16(r.groups.data()), 0);

    // A stored group the stored number of groups lacks: the notice while the
    // page opens; a group of 4 or more, which no list offers: shown as it is
    // without the notice and kept by an apply.
    bench.hosted.ui.Messages.clear();
    r.group = 3;
    PutLe16(r.groups.data(), 1);
    form->BindSystem(r.events.data(), r.channels.data(), &r.group, r.groups.data());
    EXPECT_EQ(bench.hosted.ui.Messages, QStringList{kGroupReset});
    EXPECT_FALSE(form->Modified);
    bench.hosted.ui.Messages.clear();
    r.group = 7;
    PutLe16(r.groups.data(), 2);
    form->BindSystem(r.events.data(), r.channels.data(), &r.group, r.groups.data());
    EXPECT_TRUE(bench.hosted.ui.Messages.isEmpty());
    EXPECT_EQ(form->AddAdrEdit->currentText(), "7 (вне списка)");
    EXPECT_TRUE(KeepsStoredChoice(form->AddAdrEdit));
    EXPECT_EQ(ApplyText(*form), "");
    EXPECT_EQ(r.group, 7);
    EXPECT_EQ(GetLe16(r.groups.data()), 2);
    // A number of groups chosen: the notice and group 0.
    Choose(form->NumGroupsComboBox, 1);
    EXPECT_EQ(bench.hosted.ui.Messages, QStringList{kGroupReset});
    EXPECT_EQ(form->AddAdrEdit->currentIndex(), 0);
    EXPECT_EQ(form->AddAdrEdit->count(), 2);
    EXPECT_FALSE(KeepsStoredChoice(form->AddAdrEdit));

    // A stored number of groups the list does not offer: nothing to choose,
    // and both group records stay.
    r.group = 1;
    PutLe16(r.groups.data(), 9);
    form->BindSystem(r.events.data(), r.channels.data(), &r.group, r.groups.data());
    EXPECT_EQ(form->NumGroupsComboBox->currentIndex(), -1);
    EXPECT_EQ(form->AddAdrEdit->count(), 0);
    EXPECT_EQ(ApplyText(*form), "");
    EXPECT_EQ(r.group, 1);
    EXPECT_EQ(GetLe16(r.groups.data()), 9);
}

TEST(CompactSystemEditors, FamilyCKeepsWhatItDoesNotEdit)
{
    TEditorBench bench;
    auto* xeb = new TTimeFormXeb(bench.page);
    Records r = Filled();
    r.events = {0, 0, 0xF4};  // a period and count outside the spin boxes
    xeb->BindSystem(r.events.data(), r.channels.data(), &r.group, r.groups.data());
    EXPECT_EQ(xeb->RepeatPeriodUpDown->value(), 0);
    EXPECT_EQ(xeb->NumRepeatUpDown->value(), 0);
    QTest::mouseClick(xeb->EnableLobby, Qt::LeftButton);
    QTest::mouseClick(xeb->Enable_short_pack, Qt::LeftButton);
    EXPECT_TRUE(xeb->Modified);
    EXPECT_EQ(ApplyText(*xeb), "");
    EXPECT_EQ(r.events[0], 0);
    EXPECT_EQ(r.events[1], 0);
    EXPECT_EQ(r.events[2], 0xFC);
    EXPECT_EQ(r.channels[28], 0xEF);

    // The radio device's page clears bit 4 and sets bit 6 on every apply.
    auto* kyv = new TTimeFormKyv(bench.page);
    EXPECT_EQ(kyv->AddAdrEdit, nullptr);
    EXPECT_EQ(kyv->EnableLobby, nullptr);
    EXPECT_EQ(kyv->IDButton->text(), "Задать идентификатор системы  и код доступа");
    r.channels[28] = 0x10;
    kyv->BindSystem(r.events.data(), r.channels.data());
    EXPECT_EQ(ApplyText(*kyv), "");
    EXPECT_EQ(r.channels[28], 0x40);
}

TEST(CompactSystemEditors, ZukSystemRecordProtocolAndGroups)
{
    TEditorBench bench;
    auto* form = new TTimeFormZuk(bench.page);
    EXPECT_EQ(form->RemPasswordBut->text(), "Изменить код удаленного доступа");
    std::array<quint8, 5> system{0x34, 0x02, 60, 5, 0xC5};
    std::array<quint8, 6> settings{1, 2, 3, 4, 5, quint8((99 << 2) | 0x02)};
    quint8 group = 0;
    std::array<quint8, 2> groups{};
    form->BindSystem(system.data(), settings.data(), &group, groups.data(), false);
    EXPECT_EQ(form->AdrUpDown->value(), 0x234);
    EXPECT_EQ(form->RepeatPeriodUpDown->value(), 60);
    EXPECT_EQ(form->NumRepeatUpDown->value(), 5);
    EXPECT_TRUE(form->Enable_short_pack->isChecked());
    EXPECT_TRUE(form->ResetAlert->isChecked());
    EXPECT_FALSE(form->ResetIsEventCheckBox->isChecked());
    // An unknown transport code is shown as it is and kept.
    EXPECT_EQ(form->ProtoCombo->currentText(), "35 (вне списка)");
    EXPECT_TRUE(KeepsStoredChoice(form->ProtoCombo));
    // A typed address goes into the spin box when the field is left.
    Type(form->AdrEdit, "4000");
    form->AdrEditExit();
    QTest::mouseClick(form->TouchMemory, Qt::LeftButton);
    Choose(form->NumGroupsComboBox, 2);
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(ApplyText(*form), "");
    EXPECT_EQ(GetLe16(system.data()), 4000);
    EXPECT_EQ(system[4], 0xC5 | 0x10);
    EXPECT_EQ(settings[5], quint8((99 << 2) | 0x02));
    EXPECT_EQ(GetLe16(groups.data()), 2);
    Choose(form->ProtoCombo, 0);
    EXPECT_EQ(ApplyText(*form), "");
    EXPECT_EQ(settings[5], (26 << 2) | 0x02);
    Choose(form->ProtoCombo, 1);
    EXPECT_EQ(ApplyText(*form), "");
    EXPECT_EQ(settings[5], 0x94 | 0x02);
    // The popup hides and shows the group controls; Revert keeps them so.
    form->N2->trigger();
    EXPECT_TRUE(form->NumGroupsComboBox->isHidden());
    form->Revert();
    EXPECT_TRUE(form->NumGroupsComboBox->isHidden());
    form->N1->trigger();
    EXPECT_FALSE(form->AddAdrEdit->isHidden());
    EXPECT_FALSE(form->Modified);
}
