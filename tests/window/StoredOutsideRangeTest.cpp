// A device value outside an editor field's range, through the real window
// against the simulated device: the field shows the device's value, marked,
// with a hint naming the range; OK after a change of another field sends the
// device's value back unchanged; a key in the field itself stores a value
// within its range.

#include "window/StoredFieldSteps.h"

namespace {
using namespace stored_field;

struct StoredCase
{
    const char* name;
    int type;
    const char* top;      // the top node
    int child;            // its child opened (-1: the top node itself)
    const char* caption;  // the field's label
    quint8 record;
    quint8 index;
    int offset;
    const char* stored;   // the device's bytes from offset on
    const char* mask;     // the bits of them the field edits
    const char* shown;    // the field's text
    const char* range;    // as the hint names it
    bool (*other)(TEditForm*);  // the other change, as a user makes it
    Qt::Key key;          // the key in the field
    const char* changed;  // the bytes from offset on after the key and OK (masked)
    int setupOffset = 0;  // other bytes of the record the device holds, such as
    const char* setup = "";  // valid addresses where the editor checks them
};

bool RestoreIsEvent(TEditForm* e) { return ClickCheckBox(e, "Воспринимать восстановление зоны как событие"); }
bool ElectronicKey(TEditForm* e) { return ClickCheckBox(e, "Использовать эл. ключ"); }
bool EnergySaving(TEditForm* e) { return ClickCheckBox(e, "Режим энергосбережения"); }
// The first partition's box in the overview's list, as a click on it.
bool FirstPartitionCommon(TEditForm* editor) { return ClickFirstRow(editor->findChild<QListWidget*>()); }
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

struct StoredOutsideRange : stored_field::Fixture, ::testing::WithParamInterface<StoredCase>
{
    // The case's bytes the device holds, as many as in `bytes`, masked.
    QByteArray DeviceBytes(const StoredCase& c, const char* bytes)
    {
        return Fixture::DeviceBytes(c.record, c.index, c.offset, int(Hex(bytes).size()), Hex(c.mask));
    }
};
}  // namespace

TEST_P(StoredOutsideRange, ShownMarkedKeptByAnotherChangeAndRangedOnceChanged)
{
    const StoredCase& c = GetParam();
    ASSERT_TRUE(StartFamily(quint16(c.type)));
    if (*c.setup)
        ASSERT_TRUE(sim.Device.SetRecordBytes(c.record, c.index, c.setupOffset, Hex(c.setup)));
    ASSERT_TRUE(sim.Device.SetRecordBytes(c.record, c.index, c.offset, Hex(c.stored)));
    UserWindow& w = OpenConnected();
    DialogWatcher dialogs;
    ASSERT_TRUE(Read());
    const QByteArray kept = DeviceBytes(c, c.stored);

    TEditForm* editor = OpenNode(c.top, c.child);
    ASSERT_NE(editor, nullptr);
    QSpinBox* field = SpinBoxOf(editor, QString::fromUtf8(c.caption));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisibleTo(&w));
    EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
    EXPECT_TRUE(field->toolTip().contains(QString("Значение в приборе: ") + c.shown)) << field->toolTip().toStdString();
    EXPECT_TRUE(field->toolTip().contains(QString::fromUtf8(c.range))) << field->toolTip().toStdString();

    // Another field changed, OK: the device gets its own value back.
    sim.Device.ClearLog();
    ASSERT_TRUE(c.other(editor));
    ASSERT_TRUE(Ok());
    EXPECT_TRUE(SaidNothing(w.Messages));
    EXPECT_TRUE(GotRequest(WriteOf(c.record, c.index)));
    EXPECT_EQ(DeviceBytes(c, c.stored).toHex(' '), kept.toHex(' '));

    // A key in the field itself: its range holds.
    editor = w.ShownEditor();
    ASSERT_NE(editor, nullptr);
    field = SpinBoxOf(editor, QString::fromUtf8(c.caption));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
    field->setFocus();
    QTest::keyClick(field, c.key);
    ASSERT_TRUE(Ok());
    EXPECT_TRUE(SaidNothing(w.Messages));
    EXPECT_EQ(DeviceBytes(c, c.changed).toHex(' '), Hex(c.changed).toHex(' '));
    w.Main.ChangesUnsaved = false;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fields, StoredOutsideRange, ::testing::Values(
    // The older panels' system settings (event settings, record 32).
    StoredCase{"OlderRepeatPeriod", 7, "Системные настройки", -1, "Период повторов, С:", 32, 0, 0, "00", "ff", "0", "15…255",
               RestoreIsEvent, Qt::Key_Up, "0f"},
    StoredCase{"OlderRepeatCount", 7, "Системные настройки", -1, "Число повторов событий:", 32, 0, 1, "00", "ff", "0", "1…255",
               RestoreIsEvent, Qt::Key_Up, "01"},
    StoredCase{"OlderSendPeriod", 7, "Системные настройки", -1, "Период передачи, минут:", 32, 0, 3, "00", "ff", "0", "1…255",
               RestoreIsEvent, Qt::Key_Up, "01"},
    StoredCase{"VoxRepeatPeriod", 48, "Системные настройки", -1, "Период повторов, С:", 32, 0, 0, "00", "ff", "0", "1…255",
               RestoreIsEvent, Qt::Key_Up, "01"},
    // The compact panels' system settings.
    StoredCase{"XebRepeatPeriod", 65, "Системные настройки", -1, "Период повторов, С:", 32, 0, 0, "00", "ff", "0", "15…255",
               RestoreIsEvent, Qt::Key_Up, "0f"},
    StoredCase{"XebRepeatCount", 65, "Системные настройки", -1, "Число повторов событий:", 32, 0, 1, "00", "ff", "0", "1…255",
               RestoreIsEvent, Qt::Key_Up, "01"},
    // The receiver at byte 4, the device's own address at 24.
    StoredCase{"XebGsmTelemetry", 67, "Системные настройки", -1, "Период телеметрии, минут:", 9, 0, 24, "01000000",
               "0000ffff", "0", "1…255", RestoreIsEvent, Qt::Key_Up, "00000101", 4, "0100"},
    StoredCase{"ZukAddress", 64, "Системные настройки", -1, "Адрес прибора:", 9, 0, 0, "0000", "ffff", "0", "1…4095",
               ElectronicKey, Qt::Key_Up, "0100"},
    StoredCase{"ZukPeriod", 64, "Системные настройки", -1, "Период, С:", 9, 0, 2, "00", "ff", "0", "15…255",
               ElectronicKey, Qt::Key_Up, "0f"},
    StoredCase{"ZukRepeatCount", 64, "Системные настройки", -1, "Число повторов событий:", 9, 0, 3, "00", "ff", "0", "1…255",
               ElectronicKey, Qt::Key_Up, "01"},
    // The measuring panel's period and preset time (record 109, signed).
    StoredCase{"MeasuringPeriod", 14, "Режимы работы", -1, "Период измерений", 109, 0, 0, "ffff0000", "ffffffff",
               "-1", "0…10000", EnergySaving, Qt::Key_PageUp, "09000000"},
    StoredCase{"MeasuringPreset", 14, "Режимы работы", -1, "Время предустановки питания(сек)", 109, 0, 0,
               "64000080", "ffffffff", "-32768", "0…10000", EnergySaving, Qt::Key_Up, "64000000"},
    // The partitions overview: a count above the model's maximum.
    StoredCase{"PartitionCount", 7, "Разделы", -1, "Всего разделов:", 28, 0, 0, "0f", "0f", "16", "1…4", FirstPartitionCommon,
               Qt::Key_Down, "03"}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });
// clang-format on
