// What an installer's pass over the other families found, through the real
// window against the simulated device.

#include "models/compact/CompactGprs.h"
#include "models/relay/RelayEditors.h"
#include "window/FamilyWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>

namespace {
struct FamilyPass : FamilyWindowFixture
{
};
struct SmallGsmGprs : FamilyWindowFixture, ::testing::WithParamInterface<int>
{
};
}  // namespace

// The small GSM panel of type code 61 keeps no SMS phones of its second SIM
// card and no delivery settings: neither a read nor a write carries them, so
// their fields take no edits there; type 68 has them.
TEST_P(SmallGsmGprs, TheEditorTakesOnlyWhatThePanelKeeps)
{
    const int type = GetParam();
    {
        ASSERT_TRUE(StartFamily(quint16(type)));
        UserWindow& w = OpenConnected();
        DialogWatcher dialogs;
        ASSERT_TRUE(Read());
        QTreeWidgetItem* node = ChildNode(Tree(), nullptr, "Настройки GPRS");
        ASSERT_TRUE(node);
        ClickNode(Tree(), node);
        auto* editor = qobject_cast<TGPRSFrmWyv*>(w.ShownEditor());
        ASSERT_TRUE(editor);
        const bool kept = type == 68;
        for (QWidget* field : {static_cast<QWidget*>(editor->SMSLimit), static_cast<QWidget*>(editor->SMS_GPRS_Mode),
                               static_cast<QWidget*>(editor->SMSTelemUpDown),
                               static_cast<QWidget*>(editor->SMS1PhoneEdit2),
                               static_cast<QWidget*>(editor->SMS2PhoneEdit2)})
            EXPECT_EQ(field->isEnabledTo(&w), kept) << field->metaObject()->className();
        // What both keep stays open to edits.
        EXPECT_TRUE(editor->SMS1PhoneEdit->isEnabledTo(&w));
        EXPECT_TRUE(editor->AccessPointEdit2->isEnabledTo(&w));
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, SmallGsmGprs, ::testing::Values(61, 68));

namespace {
struct NewConfiguration : FamilyWindowFixture, ::testing::WithParamInterface<int>
{
};
}  // namespace

// A new configuration of the type, made offline, written to the device and
// read back: the write ends idle with its success line (or, for the older
// panels, their specified refusal without an administrator's code), and
// the read gives the tree again.
TEST_P(NewConfiguration, IsWrittenAndReadBack)
{
    const int type = GetParam();
    ASSERT_TRUE(StartFamily(quint16(type)));
    UserWindow& w = OpenConnected();
    DialogWatcher dialogs;
    w.Main.CreateDeviceItemClick(type);
    ASSERT_NE(w.Main.CurrentPage(), nullptr);
    const int nodes = Tree()->topLevelItemCount();
    ASSERT_GT(nodes, 0);
    w.Answers.assign(5, true);
    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 60000));
    const bool refused = !w.Messages.isEmpty();
    for (const QString& m : w.Messages)
        EXPECT_TRUE(m.contains("нет ни одного")) << m.toStdString();
    if (!refused)
        EXPECT_EQ(w.StatusText->text(), "Конфигурация записана в прибор.");
    w.Messages.clear();
    w.Answers.assign(5, true);
    ASSERT_TRUE(Read());
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("\n").toStdString();
    EXPECT_EQ(Tree()->topLevelItemCount(), nodes);
    w.Main.ChangesUnsaved = false;
}

INSTANTIATE_TEST_SUITE_P(OtherFamilies, NewConfiguration,
                         ::testing::Values(5, 7, 9, 22, 48, 26, 14, 32, 34, 39, 46, 65, 67, 61, 63, 64, 55));

// The router's user code editor updates its node when its code field loses
// the focus.  A whole write rebuilds the tree at its end: the field must
// lose the focus while the node still exists, not when the closing editor
// hands the focus on after the node is gone.
TEST_F(FamilyPass, AWriteWithTheCodeFieldFocusedLeavesTheEditorNoFreedNode)
{
    ASSERT_TRUE(StartFamily(46));
    UserWindow& w = OpenConnected();
    DialogWatcher dialogs;
    ASSERT_TRUE(Read());
    QTreeWidgetItem* users = ChildNode(Tree(), nullptr, "Пользователи");
    ASSERT_TRUE(users);
    users->setExpanded(true);
    ASSERT_GT(users->childCount(), 0);
    ClickNode(Tree(), users->child(0));
    QPointer<TAccCodeQop> editor = qobject_cast<TAccCodeQop*>(w.ShownEditor());
    ASSERT_TRUE(editor);
    QTest::mouseClick(editor->KodeEdit, Qt::LeftButton, {}, editor->KodeEdit->rect().center());
    ASSERT_TRUE(editor->KodeEdit->hasFocus());
    // The field still has the focus when the write's end rebuilds the tree:
    // its focus-out is seen while the old nodes exist.
    bool focusLostWithFreedNode = false;
    QObject::connect(Tree()->model(), &QAbstractItemModel::modelReset, &w, [&] {
        focusLostWithFreedNode = focusLostWithFreedNode || (editor && editor->KodeEdit->hasFocus());
    });
    w.Answers.assign(3, true);
    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 30000));
    Spin(20);
    EXPECT_FALSE(focusLostWithFreedNode);
    EXPECT_EQ(w.StatusText->text(), "Конфигурация записана в прибор.");
    EXPECT_GT(Tree()->topLevelItemCount(), 0);
}
