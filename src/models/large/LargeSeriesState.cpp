// The large-series pages' device services: the live status form of the state
// view, a read key handed to the access-code editor, and the device clock and
// remote access code commands of the system settings editor.

#include "models/large/LargeSeriesPage.h"

#include "app/engine/SessionEngine.h"
#include "app/engine/Settings.h"
#include "editors/AccessEditForm.h"
#include "models/large/editors/StatusForms.h"
#include "models/large/editors/SystemEditors.h"
#include "pages/PageHost.h"
#include "pages/SmallDialogs.h"
#include "pages/TreeNodes.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace {
constexpr int kKeyBytes = 6;

// A clock exchange of the page: a session, the request, then the page's
// continuation when the queue drains.
void ClockExchange(TLargeSeriesPage* page, const std::function<void(TSessionEngine*)>& queue,
                   void (TLargeSeriesPage::*then)())
{
    TSessionEngine* main = page->Main();
    if (!main->BeginSession())
        return;
    queue(main);
    const QPointer<TLargeSeriesPage> self(page);
    main->OnQueueEmpty = [self, then] {
        if (self)
            (self.data()->*then)();
    };
    main->SendNext();
}
}  // namespace

std::function<std::optional<QString>()> TLargeSeriesPage::AskRemoteCode = []() -> std::optional<QString> {
    TUnitKyvEd2 dialog;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Edit2->text();
};

// ---- state view ----------------------------------------------------------------------

void TLargeSeriesPage::ControlViewChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    if (SiblingIndex(node) == 0 && model_.Editors.Status)
        ShowEditor(model_.Editors.Status(main_));
    else
        ShowEditor(nullptr);
}

void TLargeSeriesPage::SelectFirstStateNode()
{
    QTreeWidgetItem* first = nullptr;
    if (host_) {
        QTreeWidget* view = host_->ControlView();
        first = view->topLevelItem(0);
        // Selecting runs no handler here: the form opens once, below.
        const QSignalBlocker block(view);
        view->setCurrentItem(first);
    }
    ControlViewChange(first);
}

void TLargeSeriesPage::OnStateReply(const quint8* data, int count, quint8, quint8)
{
    auto* form = dynamic_cast<TLargeStatusForm*>(host_ ? host_->ShownEditor() : nullptr);
    if (form && form->objectName().contains(QString::fromUtf8(model_.Editors.StatusName)))
        form->TakeStateReply(data, count);
}

void TLargeSeriesPage::OnKeyReply(const quint8* data, int count, quint8, quint8)
{
    auto* form = dynamic_cast<TAccessEditFrm*>(host_ ? host_->ShownEditor() : nullptr);
    if (!data || count != kKeyBytes || !form)
        return;
    host_->CloseWaitWindow();
    form->AssignReadKey(data);
}

// ---- clock and remote code -------------------------------------------------------------

void TLargeSeriesPage::ReadClockClick()
{
    ClockExchange(this, [](TSessionEngine* main) { main->QueueReadParam(PClock, 0); },
                  &TLargeSeriesPage::EndReadClock);
}

void TLargeSeriesPage::EndReadClock()
{
    main_->StopResponseTimer();
    main_->OnQueueEmpty = nullptr;
    main_->SetIdleFlag(1);
    const std::optional<QString> text = TSessionEngine::ClockDifferenceText(main_->DeviceTime, main_->Now());
    if (text && systemEditor_)
        systemEditor_->DeltaEdit->setText(*text);
}

void TLargeSeriesPage::SetClockClick()
{
    ClockExchange(
        this,
        [](TSessionEngine* main) {
            const auto record = DeviceTimeRecord::Encode(main->Now());
            main->QueueWriteParam(record.data(), DeviceTimeRecord::WireSize, PClock, 0);
        },
        &TLargeSeriesPage::EndSetClock);
}

void TLargeSeriesPage::EndSetClock()
{
    main_->OnQueueEmpty = nullptr;
    ReadClockClick();
}

void TLargeSeriesPage::RemoteCodeClick()
{
    const std::optional<QString> text = AskRemoteCode ? AskRemoteCode() : std::nullopt;
    if (!text)
        return;
    bool ok = false;
    quint32 code = text->trimmed().toUInt(&ok);
    if (!ok) {
        // No number: the default code of the settings; there is no built-in one.
        auto settings = OpenSettings();
        code = settings->value("Config/DefaultRemoteCode").toString().toUInt(&ok);
        if (!ok || code == 0)
            return;
    }
    main_->ChangeRemoteCode(code);
}
