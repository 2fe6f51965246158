// What an editor shows is what reaches the device: through the real window
// against the simulated device, a user and outputs whose stored bytes the
// editors cannot show as they are, opened by a click in the tree, changed
// by a key and taken with OK.  The device's records are written out here by
// hand from the record tables.

#include "editors/AccessEditForm.h"
#include "editors/OutputsFormBase.h"
#include "support/Typing.h"
#include "window/FamilyWindow.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
struct AppliedAsShown : FamilyWindowFixture
{
    // A node by its texts from the top down.
    QTreeWidgetItem* Node(const QStringList& texts)
    {
        QTreeWidgetItem* node = nullptr;
        for (const QString& t : texts) {
            node = ChildNode(Tree(), node, t);
            if (!node)
                return nullptr;
            node->setExpanded(true);
        }
        return node;
    }
    template <typename Editor>
    Editor* Open(const QStringList& texts)
    {
        QTreeWidgetItem* node = Node(texts);
        if (!node) {
            ADD_FAILURE() << "no node " << texts.join(" / ").toStdString() << "\n"
                          << AllTexts(Tree()).join("\n").toStdString();
            return nullptr;
        }
        ClickNode(Tree(), node);
        if (!WaitUntil([&] { return Idle(); }, 5000))
            return nullptr;
        return dynamic_cast<Editor*>(form->ShownEditor());
    }
    bool Ok()
    {
        if (!WaitUntil([&] { return form->ActionOK->isEnabled(); }, 1000))
            return false;
        form->ActionOK->trigger();
        return WaitUntil([&] { return Idle(); }, 10000);
    }
    // The output at that path shows its partition as the device holds it;
    // a step of its polarity and OK write it, its partition byte as given.
    void ExpectOutputPartitionWritten(const QStringList& path, quint8 output, const char* shown, const char* hex)
    {
        auto* editor = Open<TOutputsFormBase>(path);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->PartNamesCombo->currentText(), QString::fromUtf8(shown));
        editor->PolarityComboBox->setFocus();
        QTest::keyClick(editor->PolarityComboBox, Qt::Key_Down);
        ASSERT_TRUE(Ok());
        EXPECT_TRUE(form->Messages.isEmpty()) << form->Messages.join("\n").toStdString();
        EXPECT_EQ(sim.Device.Record(29, output), QByteArray::fromHex(hex));
    }
    // A 17-byte name slot: the text, blanks up to 16, NUL.
    static QByteArray NameBytes(const QByteArray& cp1251)
    {
        return cp1251 + QByteArray(16 - cp1251.size(), ' ') + QByteArray(1, '\0');
    }
};
}  // namespace

// A 16-input GSM panel: a new user (all zeros) shows level 1 for the code
// and the key and reaches the device with levels 1; an output whose
// partition byte (13) lies beyond the four partitions shows 13, marked, and
// keeps it.
TEST_F(AppliedAsShown, LargeSeriesUserAndPackedOutput)
{
    ASSERT_TRUE(StartFamily(70));
    // User 1 the administrator (code 1000, level 8), user 2 new: zeros and
    // a name "Гость".
    sim.Device.SetRecord(5, 1, QByteArray::fromHex("0800e80300000000000000000000"));
    sim.Device.SetRecord(5, 2, QByteArray(14, '\0'));
    sim.Device.SetRecord(6, 2, NameBytes("\xc3\xee\xf1\xf2\xfc"));  // "Гость"
    sim.Device.SetRecord(28, 0, QByteArray::fromHex("03"));           // four partitions
    sim.Device.SetRecord(29, 2, QByteArray::fromHex("0d"));           // output 1: partition 13
    UserWindow& w = OpenConnected();
    DialogWatcher dialogs;
    ASSERT_TRUE(Read());

    auto* user = Open<TAccessEditFrm>({"Пользователи", "<2> Гость"});
    ASSERT_TRUE(user);
    EXPECT_EQ(user->AccessLevel->currentText(), "Доступ помещ.1");
    EXPECT_EQ(user->DallAccessLevel->currentText(), "Доступ помещ.1");
    TypeChars(user->NameEdit, "Гости");
    ASSERT_TRUE(Ok());
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("\n").toStdString();
    EXPECT_EQ(sim.Device.Record(5, 2), QByteArray::fromHex("0101000000000000000000000000"));
    EXPECT_EQ(sim.Device.Record(6, 2), NameBytes("\xc3\xee\xf1\xf2\xe8"));  // "Гости"

    ExpectOutputPartitionWritten({"Выходы", "<3> Выход 1"}, 2, "13 (вне списка)", "0d");
}

// An older panel's output with full records whose partition bits say 13
// (byte 0x1A, inactive): it shows 13, marked, and reaches the device as
// 0x1B, partition 13 kept and active.
TEST_F(AppliedAsShown, OlderPanelFullRecordOutput)
{
    ASSERT_TRUE(StartFamily(27));
    sim.Device.SetRecord(28, 0, QByteArray::fromHex("03"));
    sim.Device.SetRecord(29, 0, QByteArray::fromHex("1a"));
    OpenConnected();
    DialogWatcher dialogs;
    ASSERT_TRUE(Read());
    ExpectOutputPartitionWritten({"Выходы", "<1> Выход 1"}, 0, "13 (вне списка)", "1b");
}
