// The window at 800×600 with every editor of the other families in turn: the
// older panels and the measuring panel, the small radio panel, the relays,
// the Ethernet module, the compact panels and the partition console.  No
// control is squeezed below its minimum and no two overlap; at 640×480 the
// editor host scrolls instead.  With FYX_SCREENSHOT_DIR set (e.g. under
// xvfb-run) one picture of each kind of editor is saved.

#include "app/engine/ModelTable.h"
#include "app/window/Application.h"
#include "pages/EditorArea.h"
#include "support/LayoutCheck.h"
#include "window/WindowSupport.h"

#include <QScrollBar>
#include <QSet>

namespace {

struct FamilyLayout : WindowFixture, ::testing::WithParamInterface<std::tuple<int, QSize>>
{
    FamilyLayout() { RegisterAllPages(); }
};

// A new configuration of the type, every node of its tree clicked in turn.
TEST_P(FamilyLayout, EveryEditorIsComposed)
{
    const auto [code, size] = GetParam();
    ASSERT_TRUE(TModelTable::IsRegistered(TModelTable::ClassForCode(code))) << code;
    InstallStandardDialogTexts();
    DialogWatcher watcher;
    UserWindow& w = Open();
    w.resize(size);
    Spin(30);
    w.Main.CreateDeviceItemClick(code);
    ASSERT_GT(Tree()->topLevelItemCount(), 0);
    const bool small = size.height() < 600;
    int editors = 0;
    QSet<QString> pictured;
    LayoutCheck::ClickEveryNode(Tree(), [&](QTreeWidgetItem* node) {
        TEditForm* editor = w.ShownEditor();
        if (!editor)
            return;
        ++editors;
        Spin(20);
        const QString path = LayoutCheck::NodePath(node);
        const QString kind = LayoutCheck::EditorKind(editor, node);
        const QString what = QString::number(code) + " " + path + " (" + kind + ")";
        LayoutCheck::ExpectEditorComposed(w.EditorArea, editor, what);
        // Taller or wider than the room: the host scrolls to show the rest.
        QWidget* room = w.EditorArea->viewport();
        if (editor->minimumSizeHint().height() > room->height()) {
            EXPECT_GT(w.EditorArea->verticalScrollBar()->maximum(), 0) << what.toStdString();
        }
        if (editor->minimumSizeHint().width() > room->width()) {
            EXPECT_GT(w.EditorArea->horizontalScrollBar()->maximum(), 0) << what.toStdString();
        }
        if (!small && !pictured.contains(kind)) {
            pictured.insert(kind);
            LayoutCheck::Screenshot(&w, QString::number(code) + "-" + path);
        }
        if (auto* shown = w.ShownEditor())
            shown->Modified = false;
    });
    EXPECT_GT(editors, 0);
    w.Main.ChangesUnsaved = false;
}

std::string Name(const ::testing::TestParamInfo<FamilyLayout::ParamType>& info)
{
    const auto [code, size] = info.param;
    return "type" + std::to_string(code) + "_" + std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The older panels (5, 11, 7, 27, 47, 9, 29, 22, 23, 48, 26), the measuring
// panel (14, 21), the small radio panel (32), the relays (39, 41, 42, 46),
// the Ethernet module (51), the compact radio (65), compact GSM (67, 73),
// small GSM (61, 68) and small radio (63) panels, Zuk (60, 64) and the
// partition console (55).
INSTANTIATE_TEST_SUITE_P(At800x600, FamilyLayout,
                         ::testing::Combine(::testing::Values(5, 11, 7, 27, 47, 9, 29, 22, 23, 48, 26, 14, 21, 32,
                                                              39, 41, 42, 46, 51, 65, 67, 73, 61, 68, 63, 60, 64, 55),
                                            ::testing::Values(QSize(800, 600), QSize(640, 480))),
                         Name);

}  // namespace
