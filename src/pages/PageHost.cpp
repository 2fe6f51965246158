/*
 * Keeps one editor at a time without a main window: ShowEditor retires the previous one, remembers
 * the new one in a guarded pointer and passes it to the scroll area.
 */
#include "pages/PageHost.h"

#include "pages/TreeNodes.h"

#include "pages/EditForm.h"
#include "pages/EditorArea.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<QLineEdit> TPageHost::TimeDeltaEdit;

THeadlessHost::THeadlessHost()
    : panel_(new QWidget), area_(new TEditorArea(panel_)), tree_(new QTreeWidget), controlView_(new QTreeWidget)
{
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area_);
}

THeadlessHost::~THeadlessHost()
{
    // An editor destroyed elsewhere has already cleared the QPointer, and this delete then does
    // nothing.
    delete shown_.data();
    delete panel_;
    delete tree_;
    delete controlView_;
}

void THeadlessHost::ShowEditor(TEditForm* editor)
{
    if (editor == shown_)
        return;
    if (TEditForm* old = shown_) {
        // As in the main window: the editor may be inside its own handler.
        old->close();
        old->hide();
        old->deleteLater();
    }
    shown_ = editor;
    // With a null editor only the old one is retired, since Host returns at once.
    area_->Host(editor);
}

TEditForm* THeadlessHost::ShownEditor()
{
    return shown_;
}

void THeadlessHost::ListClick(QListWidget* list)
{
    SelectChildByListItem(tree_, list);
}
