// What an installer's pass over the other families found, through the real
// window against the simulated device.

#include "models/compact/CompactGprs.h"
#include "window/FamilyWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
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
