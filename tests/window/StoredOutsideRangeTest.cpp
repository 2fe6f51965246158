// A device value outside an editor field's range, through the real window
// against the simulated device: the field shows the device's value, marked,
// with a hint naming the range; OK after a change of another field sends the
// device's value back unchanged; a key in the field itself stores a value
// within its range.

#include "support/RequestTokens.h"
#include "window/FamilyWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QListWidget>
#include <QLabel>
#include <QSpinBox>

namespace {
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

// A click on the check box of that caption.
bool Click(TEditForm* editor, const char* caption)
{
    for (QCheckBox* box : editor->findChildren<QCheckBox*>())
        if (box->text() == QString::fromUtf8(caption) && box->isVisible()) {
            const bool was = box->isChecked();
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
            return box->isChecked() != was;
        }
    return false;
}
bool RestoreIsEvent(TEditForm* e) { return Click(e, "Воспринимать восстановление зоны как событие"); }
bool ElectronicKey(TEditForm* e) { return Click(e, "Использовать эл. ключ"); }
bool EnergySaving(TEditForm* e) { return Click(e, "Режим энергосбережения"); }
// The first partition's box in the overview's list, as a click on it.
bool FirstPartitionCommon(TEditForm* editor)
{
    auto* list = editor->findChild<QListWidget*>();
    if (!list || list->count() == 0)
        return false;
    QListWidgetItem* item = list->item(0);
    const QRect r = list->visualItemRect(item);
    const Qt::CheckState was = item->checkState();
    // The check box sits at the row's left end.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
    return item->checkState() != was;
}
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

QByteArray Masked(const QByteArray& bytes, const QByteArray& mask)
{
    QByteArray out = bytes;
    for (int i = 0; i < out.size(); ++i)
        out[i] = char(out[i] & (i < mask.size() ? mask[i] : char(0xFF)));
    return out;
}

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

struct StoredOutsideRange : FamilyWindowFixture, ::testing::WithParamInterface<StoredCase>
{
    // The field of the editor's form row with that label.
    static QSpinBox* Field(QWidget* editor, const QString& caption)
    {
        for (QFormLayout* form : editor->findChildren<QFormLayout*>())
            for (int row = 0; row < form->rowCount(); ++row) {
                QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
                QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
                auto* text = label ? qobject_cast<QLabel*>(label->widget()) : nullptr;
                if (text && text->text() == caption && field)
                    return qobject_cast<QSpinBox*>(field->widget());
            }
        return nullptr;
    }
    QByteArray DeviceBytes(const StoredCase& c)
    {
        return Masked(sim.Device.Record(c.record, c.index).mid(c.offset, Hex(c.stored).size()), Hex(c.mask));
    }
    // The case's node clicked: the editor shown.
    TEditForm* OpenNode(const StoredCase& c)
    {
        QTreeWidgetItem* node = ChildNode(Tree(), nullptr, QString::fromUtf8(c.top));
        if (node && c.child >= 0) {
            node->setExpanded(true);
            Spin(5);
            node = c.child < node->childCount() ? node->child(c.child) : nullptr;
        }
        if (!node)
            return nullptr;
        ClickNode(Tree(), node);
        return WaitUntil([&] { return Idle(); }, 5000) ? form->ShownEditor() : nullptr;
    }
    bool Ok()
    {
        if (!WaitUntil([&] { return form->ActionOK->isEnabled(); }, 2000))
            return false;
        form->ActionOK->trigger();
        return WaitUntil([&] { return Idle(); }, 10000);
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
    const QByteArray kept = DeviceBytes(c);

    TEditForm* editor = OpenNode(c);
    ASSERT_NE(editor, nullptr);
    QSpinBox* field = Field(editor, QString::fromUtf8(c.caption));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisibleTo(&w));
    EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
    EXPECT_TRUE(field->toolTip().contains(QString("Значение в приборе: ") + c.shown)) << field->toolTip().toStdString();
    EXPECT_TRUE(field->toolTip().contains(QString::fromUtf8(c.range))) << field->toolTip().toStdString();

    // Another field changed, OK: the device gets its own value back.
    sim.Device.ClearLog();
    ASSERT_TRUE(c.other(editor));
    ASSERT_TRUE(Ok());
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
    const QString write = QString("w%1.%2").arg(c.record).arg(c.index);
    EXPECT_TRUE(Tokens(sim.Device.Requests()).contains(write)) << Tokens(sim.Device.Requests()).join(' ').toStdString();
    EXPECT_EQ(DeviceBytes(c).toHex(' '), kept.toHex(' '));

    // A key in the field itself: its range holds.
    editor = w.ShownEditor();
    ASSERT_NE(editor, nullptr);
    field = Field(editor, QString::fromUtf8(c.caption));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
    field->setFocus();
    QTest::keyClick(field, c.key);
    ASSERT_TRUE(Ok());
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
    EXPECT_EQ(Masked(sim.Device.Record(c.record, c.index).mid(c.offset, Hex(c.changed).size()), Hex(c.mask)).toHex(' '),
              Hex(c.changed).toHex(' '));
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
