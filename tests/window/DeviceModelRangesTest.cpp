// A number the device holds outside an editor field's range, through the
// real window against the simulated device: the field shows the device's
// number, marked, with a hint naming the range; OK after a change of another
// field leaves the device's bytes as they were; a key in the field itself
// brings it into its range, and OK stores that.

#include "pages/StoredValue.h"
#include "window/StoredFieldSteps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>

namespace {
using namespace stored_field;

// Bytes the device holds besides the field's, at a record's offset.
struct Bytes
{
    int RecordType = 0, RecordIndex = 0, Offset = 0;
    const char* Hex = "";
};

struct Field
{
    quint16 TypeCode;
    const char* Node;     // the editor's node, anywhere in the tree
    const char* Caption;  // the field's label
    int Occurrence;       // the field's place among those of that label
    int RecordType, RecordIndex, Offset;
    const char* Stored;   // hex, at Offset
    const char* Shown;
    Qt::Key Key;          // pressed in the field
    const char* Keyed;    // hex, at Offset, after the key and OK
    Bytes Also = {};      // where the rest of the form would be refused
};

// The relay's and transmitter's addresses, which Apply checks first: 12 and 300.
constexpr Bytes kRelayAddresses = {88, 0, 4, "0c002c01"};
constexpr Bytes kTransmitterAddresses = {9, 0, 0, "2c010c00"};

// A 6-byte port field: the text, a NUL, the rest as it was (NULs here).
const Field kFields[] = {
    // The large series' system settings (record 63) and GPRS settings.
    {70, "Системные настройки", "Адрес прибора:", 0, 63, 0, 0, "0000", "0", Qt::Key_Up, "0100"},
    {70, "Системные настройки", "Период, С:", 0, 63, 0, 2, "00", "0", Qt::Key_Up, "0f"},
    {70, "Системные настройки", "Число повторов событий:", 0, 63, 0, 3, "00", "0", Qt::Key_Up, "01"},
    {57, "Системные настройки", "Адрес прибора:", 0, 63, 0, 0, "8813", "5000", Qt::Key_Down, "ff0f"},
    {57, "Системные настройки", "Период повторов, С:", 0, 63, 0, 2, "05", "5", Qt::Key_Up, "0f"},
    {70, "Настройки GPRS", "Период передачи SMS телеметрии (часы):", 0, 101, 0, 0, "00", "0", Qt::Key_Up, "01"},
    {70, "Настройки GPRS", "Период передачи SMS телеметрии (часы):", 0, 101, 0, 0, "fa", "250", Qt::Key_Down,
     "c8"},
    {70, "Настройки GPRS", "Порт", 1, 90, 1, 16, "300000000000", "0", Qt::Key_Up, "310000000000"},
    {70, "Настройки GPRS", "Порт", 0, 90, 0, 16, "343030303000", "40000", Qt::Key_Down, "333230303000"},
    // A compact GSM panel's GPRS settings, the Zuk modem.
    {67, "Настройки GPRS", "Период передачи SMS телеметрии (часы):", 0, 101, 0, 0, "00", "0", Qt::Key_Up, "01"},
    {64, "Модем", "Период накопления данных *10 мс", 0, 94, 0, 0, "0000", "0", Qt::Key_Up, "0100"},
    {64, "Модем", "Период накопления данных *10 мс", 0, 94, 0, 0, "204e", "20000", Qt::Key_Down, "1027"},
    // The relay/router (record 88) and the transmitter (records 32 and 9).
    {46, "Системные настройки", "Число повторов событий:", 0, 88, 0, 10, "00", "0", Qt::Key_Up, "01", kRelayAddresses},
    {46, "Системные настройки", "Период повторов, секунд:", 0, 88, 0, 9, "00", "0", Qt::Key_Up, "0f", kRelayAddresses},
    {46, "Системные настройки", "Период телеметрии, минут:", 0, 88, 0, 8, "00", "0", Qt::Key_Up, "01", kRelayAddresses},
    {39, "Системные настройки", "Число повторов событий:", 0, 32, 0, 1, "00", "0", Qt::Key_Up, "01", kTransmitterAddresses},
    {39, "Системные настройки", "Период повторов, секунд:", 0, 32, 0, 0, "0a", "10", Qt::Key_Up, "0f", kTransmitterAddresses},
    {39, "Системные настройки", "Период телеметрии, минут:", 0, 9, 0, 4, "00", "0", Qt::Key_Up, "01", kTransmitterAddresses},
};

struct DeviceModelRanges : stored_field::Fixture
{
    // Another field changed as a user does: a check box clicked, or where
    // the form has none, the next item of a list.
    static bool ChangeAnotherField(QWidget* editor)
    {
        for (QCheckBox* box : editor->findChildren<QCheckBox*>())
            if (box->isVisibleTo(editor) && box->isEnabled()) {
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
                return true;
            }
        for (QComboBox* list : editor->findChildren<QComboBox*>())
            if (list->isVisibleTo(editor) && list->isEnabled() && list->count() > 1) {
                list->setFocus();
                QTest::keyClick(list, list->currentIndex() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
                return true;
            }
        return false;
    }
    QByteArray DeviceBytes(const Field& f, int size)
    {
        return Fixture::DeviceBytes(f.RecordType, f.RecordIndex, f.Offset, size);
    }
};
}  // namespace

TEST_F(DeviceModelRanges, AStoredNumberOutsideTheFieldsRangeIsShownKeptAndChangedOnlyByTheUser)
{
    for (const Field& f : kFields) {
        SCOPED_TRACE(testing::Message() << f.TypeCode << " " << f.Node << " / " << f.Caption << " #" << f.Occurrence
                                        << " " << f.Stored);
        ASSERT_TRUE(StartFamily(f.TypeCode));
        const QByteArray stored = Hex(f.Stored);
        ASSERT_TRUE(sim.Device.SetRecordBytes(quint8(f.RecordType), quint8(f.RecordIndex), f.Offset, stored));
        if (f.Also.RecordType)
            ASSERT_TRUE(sim.Device.SetRecordBytes(quint8(f.Also.RecordType), quint8(f.Also.RecordIndex),
                                                  f.Also.Offset, Hex(f.Also.Hex)));
        UserWindow& w = OpenConnected();
        DialogWatcher dialogs;
        ASSERT_TRUE(Read());

        TEditForm* editor = OpenNodeNamed(QString::fromUtf8(f.Node));
        ASSERT_TRUE(editor);
        const QPointer<QSpinBox> box = SpinBoxOf(editor, QString::fromUtf8(f.Caption), f.Occurrence);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), f.Shown);
        EXPECT_TRUE(box->toolTip().contains(QString("Значение в приборе: %1").arg(f.Shown)))
            << box->toolTip().toStdString();

        // Another field changed and OK: the device keeps its number.
        const QString written = WriteOf(f.RecordType, f.RecordIndex);
        ASSERT_TRUE(ChangeAnotherField(editor));
        sim.Device.ClearLog();
        ASSERT_TRUE(Ok());
        EXPECT_TRUE(GotRequest(written));
        EXPECT_TRUE(SaidNothing(w.Messages + w.Questions));
        EXPECT_EQ(DeviceBytes(f, int(stored.size())).toHex(), QByteArray(f.Stored));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), f.Shown);

        // A key in the field: its range holds, and OK stores the number
        // the field then shows, plain.
        EXPECT_EQ(form->ShownEditor(), editor);
        box->setFocus();
        QTest::keyClick(box, f.Key);
        sim.Device.ClearLog();
        ASSERT_TRUE(Ok());
        EXPECT_TRUE(GotRequest(written));
        EXPECT_TRUE(SaidNothing(w.Messages + w.Questions));
        EXPECT_EQ(DeviceBytes(f, int(stored.size())).toHex(), QByteArray(f.Keyed));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->minimum(), FieldMinimum(box));
        EXPECT_EQ(box->maximum(), FieldMaximum(box));
        EXPECT_FALSE(box->toolTip().contains("Значение в приборе"));
        form.reset();
    }
}
