/*
 * Keeps a device page's configuration image and moves it between the session, the editors, the
 * tree and files. Replies enter the image through StoreRecord and StoreName, and QueueWrite sends
 * records out of it; these go through Record, which turns a type and index into a checked address.
 * Editors point straight into the image, so its buffer must keep its address and size while they
 * live. Exchanges with the device begin a session, queue their requests, set OnQueueEmpty and only
 * then send. Tree handlers and write callbacks are empty here for model pages to override.
 */
#include "pages/CommForm.h"

#include "app/engine/SessionEngine.h"
#include "pages/EditForm.h"
#include "pages/SmallDialogs.h"
#include "pages/TreeNodes.h"
#include "pages/PageHost.h"
#include "protocol/Bytes.h"
#include "protocol/Records.h"
#include "protocol/Scrambler.h"
#include "protocol/Text.h"
#include "protocol/WholeFile.h"

#include <QFileDevice>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QLineEdit>
#include <QSaveFile>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <cstring>

TPageHost* TCommForm::DefaultHost = nullptr;

// Returns the first entry of that type. The pointer leads into Records, so it holds only while
// that vector is left unchanged.
const TRecordLayout* TConfigLayout::Find(quint8 type) const
{
    for (const TRecordLayout& r : Records)
        if (r.Type == type)
            return &r;
    return nullptr;
}

TCommForm::TCommForm(TSessionEngine* main, const TConfigLayout* layout)
    : TDevicePage(main), layout_(layout), host_(DefaultHost)
{
    // Without a layout the image stays empty and Record answers null for every type.
    if (layout_)
        ConfigBlock.assign(size_t(layout_->ImageSize), 0);
}

QString TCommForm::TreeItemName(quint8 type, int index) const
{
    const TRecordLayout* table = layout_ ? layout_->Find(type) : nullptr;
    if (!table || index < 0 || index >= table->Count)
        return {};
    for (const TTreeItem& item : treeItems_) {
        if (item.Type != type || item.PerItem < 1)
            continue;
        // With PerItem 4 and First 1, index 9 gives item 2, shown as "<3>", and part 9 % 4 + 1 =
        // 2.
        const int number = index / item.PerItem;
        if (number < item.Hidden)
            return {};
        const QString shown = QString::number(number + item.First);
        QString name = QString::fromUtf8(item.Word) + " " + (item.Bracketed ? "<" + shown + ">" : shown);
        if (item.PartWord)
            name += ", " + QString::fromUtf8(item.PartWord) + " " + QString::number(index % item.PerItem + 1);
        return name;
    }
    return {};
}

TCommForm::~TCommForm()
{
    // Handlers go first, so that tree signals raised while the editors close cannot reach a page
    // half destroyed.
    DetachTreeEvents();
    // The editors hold pointers into this page's image: none outlives it.
    for (const QPointer<TEditForm>& e : editors_) {
        // An editor destroyed elsewhere has already turned its QPointer null.
        if (!e)
            continue;
        // The host lets go of the editor before it is deleted, so it is not left showing a dead
        // one.
        if (host_ && host_->ShownEditor() == e)
            host_->ShowEditor(nullptr);
        delete e.data();
    }
}

// ---- tree ---------------------------------------------------------------------

void TCommForm::BuildTree(QTreeWidget*) {}
void TCommForm::TreeChange(QTreeWidgetItem*) {}
void TCommForm::ControlViewChange(QTreeWidgetItem*) {}
void TCommForm::TreeExpanding(QTreeWidgetItem*) {}
int TCommForm::FillSetTypeNodes(QTreeWidgetItem*, int) { return 0; }

void TCommForm::AttachTreeEvents()
{
    // Dropping earlier connections first keeps a second call from running each handler twice.
    DetachTreeEvents();
    if (!host_)
        return;
    QTreeWidget* tree = host_->TreeView1();
    // The node is null when the tree loses its current item, so overrides of TreeChange must
    // accept null.
    treeConnections_.push_back(connect(tree, &QTreeWidget::currentItemChanged, this,
                                       [this](QTreeWidgetItem* node) { TreeChange(node); }));
    treeConnections_.push_back(
        connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { TreeExpanding(node); }));
    treeConnections_.push_back(connect(host_->ControlView(), &QTreeWidget::currentItemChanged, this,
                                       [this](QTreeWidgetItem* node) { ControlViewChange(node); }));
}

void TCommForm::DetachTreeEvents()
{
    for (const auto& c : treeConnections_)
        disconnect(c);
    treeConnections_.clear();
}

// ---- write callbacks (pages override what their editors use) ---------------------

void TCommForm::WriteOutput(int, int) {}
void TCommForm::WriteChannels(int, int) {}
void TCommForm::WriteSystemSettings(int, int) {}
void TCommForm::WriteInput(int, int) {}
void TCommForm::WriteSetType(int, int) {}
void TCommForm::WriteDescriptions(int, int) {}
void TCommForm::WriteGateway(int, int) {}
void TCommForm::WriteUser(int, int) {}
void TCommForm::WriteExtDevice(int, int) {}
void TCommForm::WriteTimer(int, int) {}
void TCommForm::WriteAdditional(int, int) {}

// ---- image -----------------------------------------------------------------------

quint8* TCommForm::Record(quint8 type, int index)
{
    if (!layout_)
        return nullptr;
    const TRecordLayout* r = layout_->Find(type);
    // The record's end is checked, not just its start: with Offset 100 and Size 16, index 2 starts
    // at 132 and needs an image of at least 148 bytes.
    if (!r || index < 0 || index >= r->Count || r->Offset + (index + 1) * r->Size > int(ConfigBlock.size()))
        return nullptr;
    return ConfigBlock.data() + r->Offset + index * r->Size;
}

int TCommForm::StoreRecord(quint8 type, int index, const quint8* data, int count, ShortReply whenShort)
{
    quint8* record = Record(type, index);
    if (!record || !data)
        return -1;
    const int size = layout_->Find(type)->Size;
    // This runs before the test for an empty reply, so that a count of 0 is reported too. Usual
    // skips the report altogether, and StoreReceived goes on to copy after it.
    if (whenShort != ShortReply::Usual && NoteIfShort(type, index, count, size) && whenShort == ShortReply::Refuse)
        return -1;
    if (count <= 0)
        return -1;
    // For a record of 16 bytes, a reply of 20 stores 16; a reply of 10 stores 10 and leaves the
    // last 6 as they were.
    const int n = std::min(count, size);
    std::memcpy(record, data, size_t(n));
    return n;
}

void TCommForm::NoteEmptyReply(quint8 type, int index)
{
    // Record doubles as the guard for Find: when it is not null, the type has a layout entry.
    if (Record(type, index))
        NoteIfShort(type, index, 0, layout_->Find(type)->Size);
}

void TCommForm::StoreName(quint8 type, int index, const quint8* data, int count)
{
    quint8* slot = Record(type, index);
    if (!slot)
        return;
    // Zeroed first, so a reply shorter than the slot ends in NULs instead of stray bytes.
    std::array<quint8, NameSlot::Size> text{};
    std::memcpy(text.data(), data, size_t(std::min(count, NameSlot::Width)));
    StrLCopyPad(slot, text.data(), NameSlot::Width);
}

void TCommForm::QueueRead(quint8 type, int index)
{
    main_->QueueReadParam(type, quint8(index));
}

void TCommForm::QueueReadRange(quint8 type, int count)
{
    const TRecordLayout* r = layout_ ? layout_->Find(type) : nullptr;
    // A count of 40 against a table of 32 queues indexes 0 to 31; an unknown type queues nothing.
    const int n = r ? std::min(count, r->Count) : 0;
    for (int i = 0; i < n; ++i)
        QueueRead(type, i);
}

bool TCommForm::QueueWrite(quint8 type, int index)
{
    quint8* record = Record(type, index);
    if (!record)
        return false;
    const int wire = layout_->Find(type)->BytesOnWire();
    // Record vouches only for Size bytes. WireSize may be larger, and then the last record of the
    // image could run past its end.
    if (record + wire > ConfigBlock.data() + ConfigBlock.size())
        return false;
    return main_->QueueWriteParam(record, wire, type, quint8(index));
}

QTreeWidgetItem* TCommForm::TopNode(int image, int kind) const
{
    if (!host_)
        return nullptr;
    QTreeWidget* tree = host_->TreeView1();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        if (ImageIndex(node) == image && NodeKind(node) == kind)
            return node;
    }
    return nullptr;
}

bool TCommForm::BeginGuardedWrite()
{
    // The order matters: KeptWithoutDevice also tells the session to keep the change offline, so
    // it must run only for pages that wait for a device.
    if (SingleWritesNeedDevice && KeptWithoutDevice())
        return false;
    return main_->BeginSingleWrite();
}

bool TCommForm::KeptWithoutDevice()
{
    // A serial number of 0 stands for no device read.
    if (main_->DeviceInfo.Serial() != 0)
        return false;
    main_->KeepChangeOffline();
    return true;
}

// ---- files -------------------------------------------------------------------------

void TCommForm::SaveToFile(const QString& fileName)
{
    SaveConfigFile(fileName, ConfigBlock);
}

// The body is taken by value because it is scrambled in place; the caller's ConfigBlock stays
// readable for the editors.
void TCommForm::SaveConfigFile(const QString& fileName, std::vector<quint8> body)
{
    const QString failed = "Не удалось записать конфигурацию в файл:\n'" + fileName + "'!";
    CfgFileHeader header;
    header.InitCfgHeader();
    header.SetVersion(2);
    TScrambler scrambler;
    // The seed goes into the header, since DescrambleBody needs the same one to restore the body.
    header.SetSeed(scrambler.InitScrambler(TScrambler::kFileFactor));
    header.SetTypeCode(main_->DeviceInfo.TypeCode());
    // The length is counted in 16-bit words, so the last byte of an odd-sized body is left as it
    // is.
    scrambler.Scramble(body.data(), unsigned(body.size() / 2));

    QSaveFile file(fileName);
    if (!OpenWholeFile(file))
        throw TFileError(failed);
    // The file carries access codes: readable by its owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto write = [&](const quint8* p, qint64 n) {
        return file.write(reinterpret_cast<const char*>(p), n) == n;
    };
    // LoadFromStream relies on this order. commit() comes last, so any short write skips it and
    // ends in the exception.
    if (!write(header.Bytes.data(), CfgFileHeader::Size) || !write(body.data(), qint64(body.size())) ||
        !write(main_->DeviceInfo.Data(), DeviceInfoRecord::Size) || !file.commit())
        throw TFileError(failed);
}

void TCommForm::DescrambleBody(quint8* body, int size, quint16 seed)
{
    TScrambler scrambler;
    scrambler.ScramblerAddend = TScrambler::AddendFor(TScrambler::kFileFactor);
    scrambler.ScrambleWithSeed(seed, body, unsigned(size / 2));
}

// The stream must already stand behind the header. Both parts are read in full before either is
// copied, so a truncated file throws with the page unchanged.
void TCommForm::LoadFromStream(QIODevice& stream, bool format2, quint16 seed)
{
    const qint64 size = qint64(ConfigBlock.size());
    const QByteArray image = stream.read(size);
    if (image.size() < size)
        throw TFileError("BadFormat4");
    const QByteArray info = stream.read(DeviceInfoRecord::Size);
    if (info.size() < DeviceInfoRecord::Size)
        throw TFileError("BadFormat5");
    std::vector<quint8> block(ConfigBlock.size());
    std::memcpy(block.data(), image.constData(), block.size());
    // Other formats carry the body unscrambled, and it is copied as read.
    if (format2)
        DescrambleBody(block.data(), int(block.size()), seed);
    // Editors hold pointers into the image: it is overwritten, never replaced.
    std::memcpy(ConfigBlock.data(), block.data(), block.size());
    std::memcpy(main_->DeviceInfo.Data(), info.constData(), DeviceInfoRecord::Size);
}

// ---- editors ---------------------------------------------------------------------

void TCommForm::AdoptEditor(TEditForm* editor)
{
    // Entries of editors already destroyed are dropped here, so the list does not grow with each
    // one opened.
    editors_.erase(std::remove_if(editors_.begin(), editors_.end(), [](const auto& p) { return p.isNull(); }),
                   editors_.end());
    editors_.emplace_back(editor);
}

void TCommForm::ShowEditor(TEditForm* editor)
{
    if (host_)
        host_->ShowEditor(editor);
}

// ---- short exchanges -------------------------------------------------------------------

bool TCommForm::ShortExchange(const std::function<void()>& queue, std::function<void()> then)
{
    if (!main_->BeginShortExchange())
        return false;
    queue();
    const QPointer<TCommForm> self(this);
    // Set before sending, so the continuation is in place by the time the queue can drain. The
    // session may outlive the page, hence the check of self.
    main_->OnQueueEmpty = [self, then = std::move(then)] {
        if (self)
            then();
    };
    main_->SendShortExchange();
    return true;
}

std::optional<QString> TCommForm::EndClockRead()
{
    main_->StopResponseTimer();
    // Cleared so that the next drained queue does not run this exchange's continuation again.
    main_->OnQueueEmpty = nullptr;
    main_->SetIdleFlag(1);
    return TSessionEngine::ClockDifferenceText(main_->DeviceTime, main_->Now());
}

// ---- the remote access code ----------------------------------------------------------

std::function<std::optional<QString>()> TCommForm::AskRemoteCode = []() -> std::optional<QString> {
    TUnitKyvEd2 dialog;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Edit2->text();
};

void TCommForm::ChangeRemoteCode()
{
    // An unset AskRemoteCode counts as a cancelled dialog.
    const std::optional<QString> text = AskRemoteCode ? AskRemoteCode() : std::nullopt;
    if (!text)
        return;
    bool ok = false;
    const uint code = text->trimmed().toUInt(&ok);
    // toUInt clears ok for empty, negative or non-numeric text, while blanks around the number are
    // trimmed: " 123 " passes as 123.
    if (!ok || code < 1 || code > 999999999) {
        main_->Ui->Beep();
        main_->Ui->ShowMessage("Код удаленного доступа должен быть числом\nв диапазоне '1-999999999'!");
        return;
    }
    main_->ChangeRemoteCode(code);
}

// ---- the system identifier with the access code -------------------------------------

std::function<std::optional<std::pair<QString, QString>>()> TCommForm::AskCodeAndId =
    []() -> std::optional<std::pair<QString, QString>> {
    TUnitKyvEd dialog;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(dialog.Edit1->text(), dialog.Edit2->text());
};

void TCommForm::WriteIdAndCode()
{
    const auto texts = AskCodeAndId ? AskCodeAndId() : std::nullopt;
    if (texts)
        WriteIdAndCode(texts->first, texts->second);
}

void TCommForm::WriteIdAndCode(const QString& id, const QString& code)
{
    // A text that is no number stands for no value: it is refused.
    bool idOk = false;
    bool codeOk = false;
    const qint64 idValue = id.trimmed().toLongLong(&idOk);
    const qint64 codeValue = code.trimmed().toLongLong(&codeOk);
    // -1 lies outside both ranges, so "12a" gets the same message as a number out of range.
    WriteIdAndCode(idOk ? idValue : -1, codeOk ? codeValue : -1);
}

void TCommForm::WriteIdAndCode(qint64 id, qint64 code)
{
    // The checks work on 64-bit values, before the casts below: 65536 cut to 16 bits would go out
    // as 0.
    if (id < 1 || id > 65535) {
        main_->Ui->Beep();
        main_->Ui->ShowMessage("Идентификатор системы должен быть числом\nв диапазоне '1-65535'!");
        return;
    }
    if (code < 1 || code > 999999999) {
        main_->Ui->Beep();
        main_->Ui->ShowMessage("Код доступа должен быть числом\nв диапазоне '1-999999999'!");
        return;
    }
    if (!main_->BeginShortExchange())
        return;
    quint8 bytes[6];
    // Low bytes come first: identifier 300 becomes 2C 01, and code 1000 becomes E8 03 00 00 behind
    // it.
    PutLe16(bytes, quint16(id));
    PutLe32(bytes + 2, quint32(code));
    main_->QueueWriteParam(bytes, 6, 54, 0);
    // Captures the session instead of the page, so the exchange is finished even if the page
    // closes meanwhile.
    main_->OnQueueEmpty = [main = main_] { main->EndWriteID(54); };
    main_->SendShortExchange();
}

void TCommForm::SelectFirstControlNode()
{
    QTreeWidgetItem* first = nullptr;
    if (host_) {
        QTreeWidget* view = host_->ControlView();
        first = view->topLevelItem(0);
        const QSignalBlocker block(view);
        view->setCurrentItem(first);
    }
    // Called even without a host or with an empty view, so overrides must accept a null node.
    ControlViewChange(first);
}
