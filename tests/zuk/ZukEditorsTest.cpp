// The Zuk channel and key editors through their widgets, bound to records.

#include "pages/StoredValue.h"
#include "editors/AcEditFrmXar.h"
#include "editors/ChanEditFrm.h"
#include "pages/TreeNodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <array>
#include <gtest/gtest.h>

namespace {
// A gateway byte in a channel record is an index into this list, so 0 and 1 are listed and 2 is
// the first value outside it.
const QStringList kNames = {"Шлюз 1 (gsm)", "Шлюз 2 (485)"};

// An empty result means the apply was accepted. Only TEditError is caught; another exception would
// leave the helper and fail the test.
QString ApplyError(TEditForm& form)
{
    try {
        form.Apply();
    } catch (const TEditError& e) {
        return e.Text;
    }
    return {};
}

// The text goes in as key events, so the field can refuse characters, which setText would not let
// it do. The Backspace is needed for an empty text: keyClicks then sends nothing and the old
// selection would stay.
void Type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}
}  // namespace

TEST(ChanEditFrmZuk, TelemetryPeriodsAreCheckedBeforeAnythingIsStored)
{
    const QString night = "Ошибка параметра 'Период телеметрии, ночь':\nПериод задается целым числом в диапазоне 0-255 минут!";
    const QString day = "Ошибка параметра 'Период телеметрии, день':\nПериод задается целым числом в диапазоне 0-255 минут!";
    const struct
    {
        // With both periods wrong, as in 256 and 300, the night one is reported. In the second
        // case the night value 10 is valid and the day value 256 is refused.
        QString night, day, error;
    } cases[] = {{"256", "300", night}, {"10", "256", day}, {"999", "1", night}};
    for (const auto& c : cases) {
        // Byte 0 is the day period and byte 1 the night period; bytes 2 and 3 are the telemetry
        // and alarm gateways, and byte 5 holds the flags.
        std::array<quint8, 6> record{5, 6, 0, 1, 1, 0xFC};
        TChanEditFrmZuk form;
        form.BindChannel(record.data(), 0, kNames, 0);
        EXPECT_EQ(form.NigthTMEdit->text(), "6");
        EXPECT_EQ(form.DayTMEdit->text(), "5");
        Type(form.NigthTMEdit, c.night);
        Type(form.DayTMEdit, c.day);
        EXPECT_EQ(ApplyError(form), c.error);
        // Even the valid night value 10 of the second case must not be stored, so both periods
        // have to be checked before the first write.
        EXPECT_EQ(record, (std::array<quint8, 6>{5, 6, 0, 1, 1, 0xFC}));
    }
    // Letters never reach the field; an empty field is stored as 0.
    std::array<quint8, 6> record{5, 6, 0, 1, 1, 0xFC};
    TChanEditFrmZuk form;
    // Both start at -1 because the expected values are 0; otherwise a callback that never ran
    // would pass.
    int applied = -1, tab = -1;
    form.OnApplied = [&](int index, int kind) { applied = index, tab = kind; };
    form.BindChannel(record.data(), 0, kNames, 0);
    Type(form.NigthTMEdit, "");
    Type(form.DayTMEdit, "2x5");
    EXPECT_EQ(form.DayTMEdit->text(), "25");
    form.TGateCBox->setCurrentIndex(1);
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(ApplyError(form), QString());
    // Day 25 goes to byte 0, the empty night field to byte 1 as 0, and gateway 1 to byte 2. The
    // alarm and duplicate bytes and the flags 0xFC stay.
    EXPECT_EQ(record, (std::array<quint8, 6>{25, 0, 1, 1, 1, 0xFC}));
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(tab, 0);
    EXPECT_FALSE(form.Modified);
}

TEST(ChanEditFrmZuk, AlarmAndDuplicateChangeOnlyTheirBitAndGateway)
{
    // 0xA4 has bits 0 and 1 clear and bits 2, 5 and 7 set; the set ones show whether an apply
    // disturbs flags it does not edit.
    std::array<quint8, 6> record{1, 2, 0, 0, 0, 0xA4};
    {
        TChanEditFrmZuk form;
        form.BindChannel(record.data(), 1, kNames, 1);
        EXPECT_EQ(form.PageControl1->currentIndex(), 1);
        EXPECT_FALSE(form.AlertCUsedCheckBox->isChecked());
        // The form is never shown, so isVisible() would be false in any case; isVisibleTo tells
        // whether the panel itself is hidden within the form.
        EXPECT_FALSE(form.AlertPanel->isVisibleTo(&form));
        // The click is aimed near the left edge, where the check mark is, since the widget's
        // centre can lie outside the part that reacts.
        QTest::mouseClick(form.AlertCUsedCheckBox, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(form.AlertPanel->isVisibleTo(&form));
        form.AGateCBox->setCurrentIndex(1);
        form.Apply();
        // The alarm tab sets bit 0, 0xA4 to 0xA5, and its gateway in byte 3; the periods in bytes
        // 0 and 1 stay.
        EXPECT_EQ(record, (std::array<quint8, 6>{1, 2, 0, 1, 0, 0xA5}));
    }
    {
        // A new form on the same record starts from 0xA5, so this step also shows that the alarm
        // bit survives the duplicate tab's apply, which adds bit 1 and gives 0xA7.
        TChanEditFrmZuk form;
        form.BindChannel(record.data(), 2, kNames, 2);
        form.DoubleCheckBox->setChecked(true);
        form.RGateCBox->setCurrentIndex(0);
        form.Apply();
        EXPECT_EQ(record, (std::array<quint8, 6>{1, 2, 0, 1, 0, 0xA7}));
    }
}

TEST(ChanEditFrmZuk, AGatewayIndexOutsideTheListIsShownAndKept)
{
    // Index 2 (and 255) is shown as it is and kept by an apply of that tab
    // until a gateway is picked.
    for (quint8 stored : {quint8(2), quint8(255)}) {
        std::array<quint8, 6> record{0, 0, stored, stored, stored, 0};
        TChanEditFrmZuk form;
        form.BindChannel(record.data(), 0, kNames, 0);
        EXPECT_TRUE(KeepsStoredChoice(form.TGateCBox));
        EXPECT_EQ(form.TGateCBox->currentText(), QString("%1 (вне списка)").arg(stored));
        // No gateway was picked, so the stored number must go back and not the position of the
        // extra entry in the combo box.
        form.Apply();
        EXPECT_EQ(record, (std::array<quint8, 6>{0, 0, stored, stored, stored, 0}));
        form.BindChannel(record.data(), 1, kNames, 1);
        form.AlertCUsedCheckBox->setChecked(true);
        form.Apply();
        // The alarm flag is a real change on this tab, yet the gateway byte beside it still keeps
        // its unlisted value.
        EXPECT_EQ(record, (std::array<quint8, 6>{0, 0, stored, stored, stored, 1}));
        form.AGateCBox->setCurrentIndex(1);
        // Once a listed gateway is picked the extra entry is gone, so the unlisted value cannot be
        // chosen again.
        EXPECT_EQ(ListedChoices(form.AGateCBox), form.AGateCBox->count());
        form.Apply();
        EXPECT_EQ(record, (std::array<quint8, 6>{0, 0, stored, 1, stored, 1}));
    }
}

TEST(AcEditFrmZuk, TitlesKeysAndTheActiveMark)
{
    // Declared before the forms so that the tree, which owns the nodes, is destroyed after the
    // forms bound to them.
    QTreeWidget tree;
    const struct
    {
        int user;
        QString title;
    } titles[] = {{0, "Пользователь 1"},
                  {19, "Пользователь 20"},
                  {20, "Пользователь 21 (снятие-постановка 24х часовых зон)"},
                  {21, "Пользователь 22 (ключ отметки)"},
                  {22, "Пользователь 23 (администратор)"},
                  {23, "Пользователь 24 (администратор)"}};
    for (const auto& t : titles) {
        // The node's own text is just "u", so the title has to come from the user index, which
        // counts from 0 while the title counts from 1.
        auto* node = AddNode(&tree, nullptr, "u", KindUser, 10, t.user);
        std::array<quint8, 6> key{};
        TAcEditFrmZuk form;
        form.BindUser(node, key.data());
        EXPECT_EQ(form.NameEdit->text(), t.title);
    }

    auto* node = AddNode(&tree, nullptr, "u", KindUser, 10, 4);
    std::array<quint8, 6> key{};
    TAcEditFrmZuk form;
    EXPECT_EQ(form.objectName(), "AcEditFrmZuk");
    EXPECT_EQ(form.ReadKeyButton->text(), "Считать ключ");
    int appliedUser = -1;
    form.OnApplied = [&](int user, int) { appliedUser = user; };
    form.BindUser(node, key.data());
    // A key of six zero bytes means no code; binding alone already sets the label and the node's
    // overlay.
    EXPECT_EQ(form.Label3->text(), "Код доступа (отключен)");
    EXPECT_EQ(OverlayIndex(node), kInactiveOverlay);
    EXPECT_EQ(form.EKEdits[0]->echoMode(), QLineEdit::Password);

    // Typing 1 into the rightmost field (byte 0).
    form.EKEdits[0]->setFocus();
    form.EKEdits[0]->selectAll();
    QTest::keyClicks(form.EKEdits[0], "1");
    EXPECT_TRUE(form.Modified);
    form.Apply();
    // One non-zero byte is enough to make the user active, and a single typed digit is taken as
    // the byte 0x01.
    EXPECT_EQ(key, (std::array<quint8, 6>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(form.Label3->text(), "Код доступа (активен)");
    EXPECT_EQ(OverlayIndex(node), -1);
    EXPECT_EQ(appliedUser, 4);
    EXPECT_TRUE(form.HasCode());

    // A key is stored whole or not at all: an empty field refuses the apply.
    form.EKEdits[3]->setText("");
    form.EKEdits[5]->setText("FF");
    // setText does not emit textEdited as typing does, so the change handler is called by hand.
    form.EKEdit1Change();
    EXPECT_FALSE(ApplyError(form).isEmpty());
    EXPECT_EQ(key, (std::array<quint8, 6>{1, 0, 0, 0, 0, 0}));

    // Clearing the key makes the user inactive.
    form.Revert();
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    form.Apply();
    EXPECT_EQ(key, (std::array<quint8, 6>{}));
    EXPECT_EQ(form.Label3->text(), "Код доступа (отключен)");
    EXPECT_EQ(OverlayIndex(node), kInactiveOverlay);

    // Showing the key does not mark it changed.
    form.Revert();
    form.SpeedButton2->pressed();
    EXPECT_EQ(form.EKEdits[0]->echoMode(), QLineEdit::Normal);
    form.SpeedButton2->released();
    // KeyEditTag still at 0 shows that switching the echo mode was not taken for an edit of the
    // key.
    EXPECT_EQ(form.KeyEditTag, 0);
}
