// The routing settings page through its widgets: the fields shown per mode,
// the values stored (a stationary router's addresses limited), the refusals
// (a receiver of 0 in either mode, addresses out of range on a base router),
// and the write of type 87 against the simulated relay/router.

#include "RelayListSupport.h"
#include "models/relay/RelayRouting.h"

#include <QLabel>

namespace {
struct Routing : RelayListRoad
{
    TCompForm* form = nullptr;
    quint8* record = nullptr;

    void OpenWith(const char* hex)
    {
        Device(46);
        sim.Device.SetRecord(87, 0, Hex(hex));
        Read();
        form = Open<TCompForm>("Настройки маршрутизации");
        ASSERT_NE(form, nullptr);
        record = dynamic_cast<TVarskQop*>(Page())->RoutingSettings();
    }
    QString Shown() const
    {
        QString s;
        s += form->CompatCheckBox->isVisibleTo(form) ? "C" : "-";
        s += form->ReceiverEdit->isVisibleTo(form) && form->ReceiverLabel->isVisibleTo(form) ? "R" : "-";
        s += form->LastRecEdit->isVisibleTo(form) && form->LastRecLabel->isVisibleTo(form) ? "F" : "-";
        return s;
    }
    QByteArray Record() const { return QByteArray(reinterpret_cast<const char*>(record), 6); }
};
}  // namespace

TEST_F(Routing, FieldsFollowTheModeAndOpeningDoesNotModify)
{
    OpenWith("e803" "0a00" "01" "01");
    EXPECT_EQ(form->TypeComboBox->currentText(), "Базовый");
    EXPECT_TRUE(form->CompatCheckBox->isChecked());
    EXPECT_EQ(Shown(), "CRF");
    EXPECT_EQ(form->ReceiverEdit->text(), "10");
    EXPECT_EQ(form->LastRecEdit->text(), "1000");
    EXPECT_FALSE(form->Modified);
    Tick(form->CompatCheckBox);
    EXPECT_EQ(Shown(), "C--");
    EXPECT_TRUE(form->Modified);
    Choose(form->TypeComboBox, 0);
    EXPECT_EQ(Shown(), "---");
    Choose(form->TypeComboBox, 1);
    Tick(form->CompatCheckBox);
    EXPECT_EQ(Shown(), "CRF");
    form->Revert();
    EXPECT_EQ(Shown(), "CRF");
    EXPECT_FALSE(form->Modified);
}

TEST_F(Routing, StoredValuesPerMode)
{
    const struct
    {
        const char* before;
        int type;  // -1: leave the choice
        bool untickCompat;
        const char* after;
        QString receiverShown;
    } cases[] = {
        // Stationary: the hidden addresses the device holds go back as they
        // are, above 4095 too; a final receiver of 0 is stored as 0.
        {"0000" "8813" "00" "00", -1, false, "0000" "8813" "00" "00", "5000"},
        {"0f27" "0100" "00" "00", -1, false, "0f27" "0100" "00" "00", "1"},
        // Compatibility mode switched off keeps bits 1-7.
        {"0100" "0200" "01" "81", -1, true, "0100" "0200" "01" "80", "2"},
        // A type the choice does not know is kept as the device holds it.
        {"0100" "0200" "02" "00", -1, false, "0100" "0200" "02" "00", "2"},
        {"0100" "0200" "00" "00", 1, false, "0100" "0200" "01" "00", "2"},
    };
    for (const auto& c : cases) {
        OpenWith(c.before);
        if (c.untickCompat)
            Tick(form->CompatCheckBox);
        if (c.type >= 0)
            Choose(form->TypeComboBox, c.type);
        EXPECT_EQ(Shown().mid(1), "--") << c.before;
        const qsizetype before = Requests().size();
        ASSERT_TRUE(Apply(form)) << c.before;
        EXPECT_EQ(Record().toHex(), QByteArray(c.after)) << c.before;
        EXPECT_EQ(form->ReceiverEdit->text(), c.receiverShown) << c.before;
        EXPECT_EQ(Received(before), (QStringList{"L", "i0", "r17.0", "w87.0"})) << c.before;
        EXPECT_EQ(sim.Device.Record(87, 0), Record()) << c.before;
    }
    // Shown in compatibility mode, the addresses are stored as typed.
    OpenWith("0100" "0200" "01" "01");
    Type(form->ReceiverEdit, "4095");
    Type(form->LastRecEdit, "1");
    ASSERT_TRUE(Apply(form));
    EXPECT_EQ(Record().toHex(), QByteArray("0100" "ff0f" "01" "01"));
}

TEST_F(Routing, AddressesOutOfRangeAreRefused)
{
    const QString receiverMessage = "Указано некорректное значение параметра: 'Получатель'.\n"
                                    "Значение адреса получателя должно находиться в диапазоне: 1...4095.\n";
    // A receiver of 0 also where the field is hidden; a base router's
    // addresses also without compatibility mode.
    const struct
    {
        const char* record;
        QString message;
    } hidden[] = {
        {"0500" "0000" "00" "00", receiverMessage},
        {"0500" "0000" "02" "00", receiverMessage},
        {"0500" "0010" "01" "00", receiverMessage},
        {"0000" "0500" "01" "00", "Указано некорректное значение параметра: 'Конечный получатель'.\n"
                                  "Значение адреса получателя должно находиться в диапазоне: 1...4095.\n"},
    };
    for (const auto& c : hidden) {
        OpenWith(c.record);
        EXPECT_EQ(Shown().mid(1), "--") << c.record;
        const qsizetype before = Requests().size();
        try {
            form->Apply();
            ADD_FAILURE() << "accepted " << c.record;
        } catch (const TEditError& e) {
            EXPECT_EQ(e.Text, c.message) << c.record;
        }
        EXPECT_EQ(Record().toHex(), QByteArray(c.record)) << c.record;
        Spin(20);
        EXPECT_EQ(Requests().size(), before) << c.record;
    }

    const struct
    {
        QString receiver, final, message;
    } cases[] = {
        {"0", "5", "Указано некорректное значение параметра: 'Получатель'.\n"
                   "Значение адреса получателя должно находиться в диапазоне: 1...4095.\n"},
        {"4096", "5", "Указано некорректное значение параметра: 'Получатель'.\n"
                      "Значение адреса получателя должно находиться в диапазоне: 1...4095.\n"},
        {"5", "0", "Указано некорректное значение параметра: 'Конечный получатель'.\n"
                   "Значение адреса получателя должно находиться в диапазоне: 1...4095.\n"},
        {"5", "4096", "Указано некорректное значение параметра: 'Конечный получатель'.\n"
                      "Значение адреса получателя должно находиться в диапазоне: 1...4095.\n"},
    };
    OpenWith("0100" "0200" "01" "01");
    for (const auto& c : cases) {
        Type(form->ReceiverEdit, c.receiver);
        Type(form->LastRecEdit, c.final);
        const qsizetype before = Requests().size();
        try {
            form->Apply();
            ADD_FAILURE() << "accepted " << c.receiver.toStdString() << "/" << c.final.toStdString();
        } catch (const TEditError& e) {
            EXPECT_EQ(e.Text, c.message);
        }
        EXPECT_TRUE(form->Modified);
        EXPECT_EQ(Record().toHex(), QByteArray("0100" "0200" "01" "01"));
        Spin(20);
        EXPECT_EQ(Requests().size(), before);
    }
}
