// A key read on the compact GSM, small GSM and small radio panels through
// the real window: the user editor's read button asks the simulated device
// through the wait window, the key lands in the open editor, and OK writes
// the user's whole record.  With the remote keypad on the key interface the
// same read brings the keypad code.

#include "compact_gsm/GsmWindowSupport.h"
#include "editors/AcEditFrmXeb.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace gsm_test;

namespace {
// Reads the key into the shown editor with its read button; the message the
// window showed.
QString ReadKey(TScriptedWindow& form, TAcEditFrmXebGSM* editor)
{
    form.Messages.clear();
    QTest::mouseClick(editor->ReadKeyButton, Qt::LeftButton);
    if (!WaitUntil([&] { return !form.Messages.isEmpty(); }, 10000))
        return QString();
    WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000);
    return form.Messages.last();
}

}  // namespace

TEST(GsmKeyRead, TheKeyReachesTheOpenUserEditorAndOkWritesTheWholeRecord)
{
    for (quint16 code : {67, 73, 68, 61, 63}) {
        SCOPED_TRACE(code);
        GsmOnCom1 on(code);
        TDeviceSimulator& device = on.sim.Device;
        device.KeyBytes = QByteArray::fromHex("A1B2C3D4E5F6");
        TScriptedWindow form;
        ASSERT_TRUE(ShowAndRead(form));

        // A user with a code and a key of its own (user 3).
        QTreeWidgetItem* users = TopNode(form.TreeView1(), "Пользователи");
        ASSERT_NE(users, nullptr);
        form.TreeView1()->setCurrentItem(users->child(2));
        auto* editor = dynamic_cast<TAcEditFrmXebGSM*>(form.ShownEditor());
        ASSERT_NE(editor, nullptr);
        ASSERT_FALSE(editor->IsKeyCheckBox->isChecked());
        EXPECT_EQ(editor->ReadKeyButton->text(), "Считать электронный ключ");
        const QByteArray before = device.Record(5, 2);
        device.ClearLog();
        EXPECT_EQ(ReadKey(form, editor), "Cчитан и присвоен пользователю ключ с кодом: F6E5D4C3B2A1");
        EXPECT_EQ(editor->EKEdits[0]->text(), "A1");
        EXPECT_EQ(editor->EKEdits[5]->text(), "F6");
        EXPECT_TRUE(editor->Modified);
        // The read asked for user 3's key; nothing was written yet.
        bool asked = false;
        for (const QByteArray& r : Received(on.sim))
            asked |= ByteAt(r, 2) == 14 && ByteAt(r, 3) == 1 && ByteAt(r, 4) == 2;
        EXPECT_TRUE(asked);
        EXPECT_EQ(device.Record(5, 2), before);
        device.ClearLog();
        ASSERT_TRUE(ApplyWithOk(form));
        EXPECT_EQ(Tokens(Received(on.sim)), (QStringList{"L", "r17.0", "w5.2"}));
        QByteArray expected = before;
        expected.replace(6, 6, QByteArray::fromHex("A1B2C3D4E5F6"));
        EXPECT_EQ(device.Record(5, 2), expected);
        EXPECT_TRUE(form.Messages.size() == 1) << form.Messages.join('|').toStdString();

        // An empty user switched to the keypad on the key interface: the
        // read brings the keypad's code, which goes into the code and the key.
        form.TreeView1()->setCurrentItem(users->child(3));
        editor = dynamic_cast<TAcEditFrmXebGSM*>(form.ShownEditor());
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(device.Record(5, 3), QByteArray(14, '\0'));
        form.Answer = true;
        QTest::mouseClick(editor->IsKeyCheckBox, Qt::LeftButton);
        ASSERT_TRUE(editor->IsKeyCheckBox->isChecked());
        EXPECT_EQ(editor->ReadKeyButton->text(), "Считать код пульта");
        device.KeyBytes = QByteArray::fromHex("393000000000");
        EXPECT_EQ(ReadKey(form, editor), "Cчитан и присвоен пользователю код доступа: 12345");
        EXPECT_EQ(editor->KodeEdit->text(), "12345");
        ASSERT_TRUE(ApplyWithOk(form));
        EXPECT_EQ(device.Record(5, 3), QByteArray::fromHex("0000393000003930000000000000"));
        form.Answer = false;
    }
}
