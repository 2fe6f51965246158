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
        QStringList log;  // the protocol log as "-DEBUG" shows it; outlives the window
        TScriptedWindow form;
        form.Main.LogShown = true;
        QObject::connect(&form.Main, &TSessionEngine::logLine, [&](const QString& l) { log << l; });
        ASSERT_NO_FATAL_FAILURE(ShowAndRead(form));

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
        for (const QByteArray& r : on.sim.Device.Requests())
            asked |= ByteAt(r, 2) == 14 && ByteAt(r, 3) == 1 && ByteAt(r, 4) == 2;
        EXPECT_TRUE(asked);
        EXPECT_EQ(device.Record(5, 2), before);
        device.ClearLog();
        ASSERT_TRUE(ApplyWithOk(form));
        EXPECT_EQ(SentTokens(on.sim), (QStringList{"L", "i0", "r17.0", "w5.2"}));
        QByteArray expected = before;
        expected.replace(6, 6, QByteArray::fromHex("A1B2C3D4E5F6"));
        EXPECT_EQ(device.Record(5, 2), expected);
        EXPECT_TRUE(form.Messages.size() == 1) << form.Messages.join('|').toStdString();

        // An empty user: its zero code reads as its zero key, so the
        // keypad on the key interface is on and the read brings the keypad's
        // code into the code and the key, longer than six digits uncut.
        form.TreeView1()->setCurrentItem(users->child(3));
        editor = dynamic_cast<TAcEditFrmXebGSM*>(form.ShownEditor());
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(device.Record(5, 3), QByteArray(14, '\0'));
        ASSERT_TRUE(editor->IsKeyCheckBox->isChecked());
        EXPECT_EQ(editor->ReadKeyButton->text(), "Считать код пульта");
        // A key that no 32-bit code can be changes nothing.
        device.KeyBytes = QByteArray::fromHex("A1B2C3D4E5F6");
        EXPECT_EQ(ReadKey(form, editor), "Считанный код 271466977538721 не может быть кодом доступа пульта");
        EXPECT_EQ(editor->KodeEdit->text(), "0");
        EXPECT_FALSE(editor->Modified);
        device.KeyBytes = QByteArray::fromHex("87D612000000");
        EXPECT_EQ(ReadKey(form, editor), "Cчитан и присвоен пользователю код доступа: 1234567");
        EXPECT_EQ(editor->KodeEdit->text(), "1234567");
        device.ClearLog();
        ASSERT_TRUE(ApplyWithOk(form));
        EXPECT_EQ(SentTokens(on.sim), (QStringList{"L", "i0", "r17.0", "w5.3"}));
        EXPECT_EQ(device.Record(5, 3), QByteArray::fromHex("000087D6120087D6120000000000"));

        // Neither key nor keypad code reached the log in the clear, read,
        // read at the reader or written.
        const QString text = log.join('\n');
        EXPECT_TRUE(text.contains("** ** ** ** ** **"));
        for (const char* run : {"A1 B2 C3", "D4 E5 F6", "87 D6 12"})
            EXPECT_FALSE(text.contains(run)) << run << "\n" << text.toStdString();
    }
}
