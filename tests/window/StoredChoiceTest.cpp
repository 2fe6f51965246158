// A number the device holds that no item of an editor's list stands for,
// through the real window against the simulated device: the list shows the
// device's number in an extra item, marked, with a hint naming the values the
// field takes; OK after a click on another field leaves the device's bits as
// they were; choosing an item of the list stores it.

#include "editors/AccessEditForm.h"
#include "editors/CompactTimeForm.h"
#include "editors/OutputsFormBase.h"
#include "editors/TimerForm.h"
#include "models/large/editors/SystemEditors.h"
#include "pages/StoredValue.h"
#include "window/StoredFieldSteps.h"

#include <QComboBox>

namespace {
using namespace stored_field;

struct ChoiceCase
{
    const char* name;
    int type;
    const char* top;    // the top node
    int child;          // its child opened (-1: the top node itself)
    QComboBox* (*field)(TEditForm*);
    quint8 record;
    quint8 index;
    int offset;
    const char* stored;  // the device's bytes from offset on
    const char* mask;    // the bits of them the field edits
    const char* shown;   // the field's text
    const char* values;  // as the hint names them
    bool (*other)(TEditForm*);  // the other change, a click
    const char* chosen;  // the bytes from offset on (masked) once the first item is chosen
    // Other bytes the device holds, where the editor or the page checks them.
    bool users = false;  // user 1's name, user 2 an administrator with a code
};

template <typename Editor, QComboBox* Editor::*Member>
QComboBox* Combo(TEditForm* editor)
{
    auto* e = dynamic_cast<Editor*>(editor);
    return e ? e->*Member : nullptr;
}

bool TimerActive(TEditForm* e) { return ClickCheckBox(e, "Таймер активен"); }
bool RestoreIsEvent(TEditForm* e) { return ClickCheckBox(e, "Воспринимать восстановление зоны как событие"); }
// A click on the check box of the first row of the editor's first visible list.
bool FirstListRow(TEditForm* editor)
{
    for (QListWidget* list : editor->findChildren<QListWidget*>())
        if (list->isVisible() && list->count() > 0 && (list->item(0)->flags() & Qt::ItemIsUserCheckable))
            return ClickFirstRow(list);
    return false;
}
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

struct StoredChoice : stored_field::Fixture, ::testing::WithParamInterface<ChoiceCase>
{
    QByteArray DeviceBytes(const ChoiceCase& c)
    {
        return Fixture::DeviceBytes(c.record, c.index, c.offset, int(Hex(c.stored).size()), Hex(c.mask));
    }
};
}  // namespace

TEST_P(StoredChoice, ShownMarkedKeptByAnotherChangeAndStoredOncePicked)
{
    const ChoiceCase& c = GetParam();
    ASSERT_TRUE(StartFamily(quint16(c.type)));
    if (c.users) {
        ASSERT_TRUE(sim.Device.SetRecordBytes(6, 1, 0, QByteArray("User 1").leftJustified(16, ' ')));
        ASSERT_TRUE(sim.Device.SetRecordBytes(5, 2, 0, Hex("080801000000")));
    }
    ASSERT_TRUE(sim.Device.SetRecordBytes(c.record, c.index, c.offset, Hex(c.stored)));
    UserWindow& w = OpenConnected();
    DialogWatcher dialogs;
    ASSERT_TRUE(Read());
    const QByteArray kept = DeviceBytes(c);
    ASSERT_EQ(kept.toHex(), Masked(Hex(c.stored), Hex(c.mask)).toHex());

    TEditForm* editor = OpenNode(c.top, c.child);
    ASSERT_NE(editor, nullptr);
    QComboBox* field = c.field(editor);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->currentText(), QString::fromUtf8(c.shown));
    EXPECT_TRUE(KeepsStoredChoice(field));
    const QString value = QString::fromUtf8(c.shown).section(' ', 0, 0);
    EXPECT_TRUE(field->toolTip().contains("Значение в приборе: " + value + ",")) << field->toolTip().toStdString();
    EXPECT_TRUE(field->toolTip().contains("(" + QString::fromUtf8(c.values) + ")")) << field->toolTip().toStdString();

    // Another field clicked, OK: the device keeps its bits.
    sim.Device.ClearLog();
    ASSERT_TRUE(c.other(editor));
    ASSERT_TRUE(Ok());
    EXPECT_TRUE(SaidNothing(w.Questions));
    EXPECT_TRUE(SaidNothing(w.Messages));
    EXPECT_TRUE(GotRequest(WriteOf(c.record, c.index)));
    EXPECT_EQ(DeviceBytes(c).toHex(' '), kept.toHex(' '));

    // The list's first item chosen with the keyboard: stored.
    editor = w.ShownEditor();
    ASSERT_NE(editor, nullptr);
    field = c.field(editor);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->currentText(), QString::fromUtf8(c.shown));
    ASSERT_TRUE(field->isVisibleTo(&w));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Home);
    EXPECT_FALSE(KeepsStoredChoice(field));
    EXPECT_EQ(field->count(), ListedChoices(field));
    ASSERT_TRUE(Ok());
    EXPECT_TRUE(SaidNothing(w.Messages));
    EXPECT_EQ(DeviceBytes(c).toHex(' '), Hex(c.chosen).toHex(' '));
    w.Main.ChangesUnsaved = false;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fields, StoredChoice, ::testing::Values(
    // The user editor of an older panel (record 5, user 1): the levels at
    // bytes 0 and 1, the key action at byte 12 bits 4-5 (beside a room
    // level), the key partition at byte 13 bits 0-3.
    ChoiceCase{"CodeLevel", 7, "Пользователи", 0, Combo<TAccessEditFrm, &TAccessEditFrm::AccessLevel>, 5, 1, 0,
               "09", "ff", "9 (вне списка)", "1…8", FirstListRow, "01", true},
    ChoiceCase{"KeyLevel", 7, "Пользователи", 0, Combo<TAccessEditFrm, &TAccessEditFrm::DallAccessLevel>, 5, 1, 1,
               "0c", "ff", "12 (вне списка)", "1…8", FirstListRow, "01", true},
    ChoiceCase{"KeyActionOfARoomLevel", 7, "Пользователи", 0, Combo<TAccessEditFrm, &TAccessEditFrm::KeyAction>, 5, 1,
               1, "010000000000000000000020", "000000000000000000000030", "2 (вне списка)", "0", FirstListRow,
               "000000000000000000000000", true},
    ChoiceCase{"KeyPartition", 7, "Пользователи", 0, Combo<TAccessEditFrm, &TAccessEditFrm::PartNamesCombo>, 5, 1, 13,
               "0b", "0f", "11 (вне списка)", "0", FirstListRow, "00", true},
    // An output's partition byte (record 29): bits 1-4.
    ChoiceCase{"OutputPartition", 7, "Выходы", 0, Combo<TOutputsFormBase, &TOutputsFormBase::PartNamesCombo>, 29, 0, 0,
               "17", "1e", "11 (вне списка)", "0", FirstListRow, "00"},
    // A timer's flags (record 14, byte 4): the partition at bits 2-5.
    ChoiceCase{"TimerPartition", 7, "Таймеры", 0, Combo<TTimerForm, &TTimerForm::PartNamesCombo>, 14, 0, 4,
               "2c", "3c", "11 (вне списка)", "0", TimerActive, "00"},
    // A compact panel's group number (record 97).
    ChoiceCase{"CompactGroup", 65, "Системные настройки", -1, Combo<TCompactTimeForm, &TCompactTimeForm::AddAdrEdit>,
               97, 0, 0, "05", "ff", "5 (вне списка)", "0", RestoreIsEvent, "00"},
    // The large series' GSM system settings: the group number (record 97).
    ChoiceCase{"LargeGroup", 70, "Системные настройки", -1, Combo<TLargeSystemForm, &TLargeSystemForm::AddAdrEdit>,
               97, 0, 0, "09", "ff", "9 (вне списка)", "0", RestoreIsEvent, "00"},
    // Its protocol code (record 64, byte 5 bits 2-7) other than TCP's or UDP's.
    ChoiceCase{"LargeProtocol", 70, "Системные настройки", -1, Combo<TLargeSystemForm, &TLargeSystemForm::ProtoCombo>,
               64, 0, 5, "0f", "fc", "3 (вне списка)", "TCP — 26, UDP — 37", RestoreIsEvent, "68"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });
// clang-format on
