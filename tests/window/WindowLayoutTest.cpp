// The window as an installer sees it at 800×600: every editor of the large
// series in turn, then the dialogs, with no control squeezed below its
// minimum and no two controls on top of each other.  With FYX_SCREENSHOT_DIR
// set (e.g. under xvfb-run) each one is also saved as a picture.

#include "app/window/Application.h"
#include "connection/ConnectForm.h"
#include "connection/ProfPropForm.h"
#include "connection/ProfilesForm.h"
#include "connection/RemEdForm.h"
#include "connection/RemoteProfile.h"
#include "pages/EditorArea.h"
#include "pages/SmallDialogs.h"
#include "support/LayoutCheck.h"
#include "window/WindowSupport.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>

using LayoutCheck::ExpectNoFaults;

TEST_F(WindowFixture, EveryLargeSeriesEditorIsComposedAt800x600)
{
    InstallStandardDialogTexts();
    DialogWatcher watcher;
    UserWindow& w = Open();
    w.resize(800, 600);
    Spin(30);
    ExpectNoFaults(&w, "the empty window");
    int editors = 0;
    for (int code : {52, 54, 56, 57}) {
        SCOPED_TRACE(code);
        w.Main.CreateDeviceItemClick(code);
        ASSERT_GT(Tree()->topLevelItemCount(), 0);
        QSet<QString> seen;
        LayoutCheck::ClickEveryNode(Tree(), [&](QTreeWidgetItem* node) {
            TEditForm* editor = w.ShownEditor();
            if (!editor)
                return;
            // One of each kind of editor (the 64 inputs share one).
            const QString kind = LayoutCheck::EditorKind(editor, node);
            if (seen.contains(kind))
                return;
            seen.insert(kind);
            ++editors;
            Spin(20);
            LayoutCheck::WaitForLayout(w.EditorArea, editor, true);
            const QString what = QString::number(code) + " " + LayoutCheck::NodePath(node) + " (" + kind + ")";
            LayoutCheck::ExpectEditorComposed(w.EditorArea, editor, what);
            // The fields of one column of captions start at one x, across
            // the editor's groups.
            LayoutCheck::ExpectFieldsAligned(editor, what);
            // Nothing to scroll sideways for at 800×600.
            LayoutCheck::ExpectFitsThePaneWidth(w.EditorArea, editor, what);
            LayoutCheck::Screenshot(&w, QString::number(code) + "-" + LayoutCheck::NodePath(node));
        });
        // Nothing unsaved is asked about between models.
        w.Main.ChangesUnsaved = false;
        if (w.ShownEditor())
            w.ShownEditor()->Modified = false;
    }
    EXPECT_GT(editors, 40);
}

TEST_F(WindowFixture, TheEditorHostScrollsAnEditorTallerThanTheWindow)
{
    DialogWatcher watcher;
    UserWindow& w = Open();
    w.resize(640, 480);
    TEditForm* editor = ShowNewNode(w, 54, "Системные настройки");
    ASSERT_TRUE(editor);
    Spin(30);
    QScrollBar* bar = w.EditorArea->verticalScrollBar();
    // Taller than the room: the editor keeps its height and the area scrolls.
    ASSERT_GT(editor->minimumSizeHint().height(), w.EditorArea->viewport()->height());
    EXPECT_GE(editor->height(), editor->minimumSizeHint().height());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    const int top = editor->mapTo(w.EditorArea->viewport(), QPoint(0, 0)).y();
    bar->setValue(bar->maximum());
    Spin(10);
    EXPECT_LT(editor->mapTo(w.EditorArea->viewport(), QPoint(0, 0)).y(), top);
    ExpectNoFaults(w.EditorArea->widget(), "at 640x480");

    // The window made large again: no bar; the editor takes a width read
    // at a glance (its fields do not run across the screen), at the left.
    w.resize(1600, 1200);
    Spin(30);
    EXPECT_EQ(bar->maximum(), 0);
    const int comfortable = std::max(int(TEditorArea::ComfortableWidth), editor->minimumSizeHint().width());
    ASSERT_GT(w.EditorArea->viewport()->width(), comfortable);
    EXPECT_GE(editor->width(), comfortable - 8);
    EXPECT_LE(editor->width(), comfortable);
    EXPECT_LE(editor->mapTo(w.EditorArea->viewport(), QPoint(0, 0)).x(), 8);
    // Made narrower than that again, it fills the room.
    w.resize(900, 700);
    Spin(30);
    EXPECT_GE(editor->width(), std::min(w.EditorArea->viewport()->width(), comfortable) - 8);
}

TEST(EditorHost, TheHeadlessHostScrollsToo)
{
    THeadlessHost host;
    host.Panel()->resize(300, 200);
    host.Panel()->show();
    auto* editor = new TEditForm;
    auto* form = TEditForm::NewFormLayout(editor);
    for (int i = 0; i < 12; ++i)
        form->addRow("Поле " + QString::number(i + 1) + ":", new QLineEdit);
    host.ShowEditor(editor);
    Spin(20);
    EXPECT_TRUE(editor->isVisibleTo(host.Panel()));
    EXPECT_GE(editor->height(), editor->minimumSizeHint().height());
    EXPECT_GT(host.Area()->verticalScrollBar()->maximum(), 0);
    ExpectNoFaults(host.Area()->widget(), "headless");
}

TEST_F(WindowFixture, TheDialogsAreSizedByTheirContent)
{
    InstallStandardDialogTexts();
    UserWindow& w = Open();
    const auto look = [](QDialog& dialog, const QString& name) {
        dialog.show();
        Spin(30);
        ExpectNoFaults(&dialog, name);
        LayoutCheck::Screenshot(&dialog, "dialog-" + name);
        dialog.reject();
    };
    {
        TAboutBox box(&w);
        look(box, "about");
    }
    {
        TRegForm form(&w);
        look(form, "code");
    }
    {
        TProfilesForm profiles(&w, *w.NetworkBar->ConnectForm());
        look(profiles, "networks");
        // The columns are wide enough for their captions and names.
        QTreeWidget* list = profiles.findChild<QTreeWidget*>();
        ASSERT_TRUE(list);
        QHeaderView* header = list->header();
        for (int c = 0; c < header->count(); ++c) {
            const int wanted = header->fontMetrics().horizontalAdvance(list->headerItem()->text(c));
            EXPECT_GE(header->sectionSize(c), wanted) << c;
            for (int r = 0; r < list->topLevelItemCount(); ++r)
                EXPECT_GE(header->sectionSize(c),
                          list->fontMetrics().horizontalAdvance(list->topLevelItem(r)->text(c)))
                    << c << " " << r;
        }
        EXPECT_NE(header->sectionResizeMode(0), QHeaderView::Fixed);
    }
    {
        TProfPropForm form(&w, QString(), {"Прямое COM подключение"});
        look(form, "network");
    }
    {
        TRemoteInfo info = NetworkProfile::BuiltInHeader();
        TRemEdForm form(&w, info, false, w.PlacesDir, "Прямое COM подключение");
        look(form, "devices");
    }
}
