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
#include <QTreeWidget>

namespace {
constexpr int kKeyBytes = 6;
}  // namespace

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
    SelectFirstControlNode();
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
    // Said before the access code may be asked for: the device connected is
    // read, whatever the configuration came from.
    main_->Announce("Чтение времени подключенного прибора...");
    if (!ShortExchange([this] { main_->QueueReadParam(PClock, 0); }, [this] { EndReadClock(); }))
        main_->Announce("Время прибора не прочитано.");
}

void TLargeSeriesPage::EndReadClock()
{
    const std::optional<QString> text = EndClockRead();
    main_->Announce(text ? "Время прибора прочитано." : "Время прибора не прочитано.");
    if (text && systemEditor_)
        systemEditor_->DeltaEdit->setText(*text);
}

void TLargeSeriesPage::SetClockClick()
{
    ShortExchange([this] { main_->QueueClockWrite(); }, [this] { EndSetClock(); });
}

void TLargeSeriesPage::EndSetClock()
{
    main_->OnQueueEmpty = nullptr;
    main_->ClockWriteTaken();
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
