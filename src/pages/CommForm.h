#pragma once
// The base of every device page.  A page holds one device model's
// configuration image (ConfigBlock), described by a layout table: where each
// parameter type's records lie, how large they are and how many bytes go on
// the wire.  The base stores replies, queues reads and writes, writes and reads
// the file body and hosts the page's editors from that table; a model class
// keeps its table and only what truly differs.

#include "app/engine/DevicePage.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TEditForm;
class TPageHost;

// One parameter type in a configuration image.
struct TRecordLayout
{
    quint8 Type = 0;
    int Count = 1;       // records in the table
    int Size = 0;        // bytes per record in the image
    int Offset = 0;      // first byte of the table in the image
    int WireSize = -1;   // bytes sent on a write (-1: Size)

    int BytesOnWire() const { return WireSize < 0 ? Size : WireSize; }
    int End() const { return Offset + Count * Size; }
};

struct TConfigLayout
{
    int ImageSize = 0;
    std::vector<TRecordLayout> Records;

    const TRecordLayout* Find(quint8 type) const;
};

// The item of the configuration tree that the records of one parameter type
// belong to: how the tree's folder calls one item and how it numbers them.
// Record index i belongs to item i / PerItem, which the tree shows as
// "<" + (item + First) + ">" (or the bare number).
struct TTreeItem
{
    quint8 Type = 0;
    const char* Word = "";           // one item of the folder: "вход"
    int First = 1;                   // the tree's number of item 0
    int PerItem = 1;                 // records per item
    // Names the record within its item, numbered from 1 ("функция 2").
    const char* PartWord = nullptr;
    int Hidden = 0;                  // the first items, which the tree does not show
    bool Bracketed = true;           // "<4>" (else "4")
};
// The item of that shape for the records of one type.
inline TTreeItem ItemOf(quint8 type, TTreeItem shape)
{
    shape.Type = type;
    return shape;
}

// An editor's continuation bound to a page member: it does nothing once the
// page is gone (forms such as the status and GPRS pages may outlive it).
template <class Page>
std::function<void(int, int)> PageCallback(Page* page, void (Page::*method)(int, int))
{
    const QPointer<Page> self(page);
    return [self, method](int first, int second) {
        if (self)
            (self.data()->*method)(first, second);
    };
}

class TCommForm : public TDevicePage
{
    Q_OBJECT
public:
    // The host that pages show their trees and editors in; set by the main
    // window (tests set a THeadlessHost).
    static TPageHost* DefaultHost;

    TCommForm(TSessionEngine* main, const TConfigLayout* layout = nullptr);
    ~TCommForm() override;

    TPageHost* Host() const { return host_; }

    // ---- the tree (node conventions in TreeNodes.h) ------------------------
    virtual void BuildTree(QTreeWidget* tree);
    virtual void TreeChange(QTreeWidgetItem* node);
    virtual void ControlViewChange(QTreeWidgetItem* node);
    virtual void TreeExpanding(QTreeWidgetItem* node);
    virtual int FillSetTypeNodes(QTreeWidgetItem* parent, int partition);
    // Installs TreeChange, TreeExpanding and ControlViewChange on the host's trees.
    void AttachTreeEvents() override;
    void DetachTreeEvents() override;

    // ---- write callbacks of the editors (record index, second value) --------
    virtual void WriteOutput(int index, int value);
    virtual void WriteChannels(int index, int value);
    virtual void WriteSystemSettings(int index, int value);
    virtual void WriteInput(int index, int value);
    virtual void WriteSetType(int index, int value);
    virtual void WriteDescriptions(int index, int value);
    virtual void WriteGateway(int index, int value);
    virtual void WriteUser(int index, int value);
    virtual void WriteExtDevice(int index, int value);
    virtual void WriteTimer(int index, int value);
    virtual void WriteAdditional(int index, int value);

    // ---- the configuration image -----------------------------------------
    const TConfigLayout* Layout() const { return layout_; }
    // The tree's item of a record of the image, from the page's table of
    // items (TreeItems); empty for a record outside the image or of no item.
    QString TreeItemName(quint8 type, int index) const override;
    const std::vector<TTreeItem>& TreeItems() const { return treeItems_; }
    std::vector<quint8> ConfigBlock;
    // The record (type, index) inside the image, or null when the table has
    // no such record.
    quint8* Record(quint8 type, int index = 0);
    // What becomes of a reply shorter than its record.
    enum class ShortReply {
        Refuse,         // reported; the record keeps what it held
        StoreReceived,  // reported; the bytes received replace its first bytes
        Usual,          // the record's length varies: the bytes received, unreported
    };
    // Copies a reply into its record: only the bytes that fit the record and
    // that the reply carries; nothing when the index lies outside the table.
    // A reply shorter than the record goes as whenShort says.  Returns the
    // number of bytes stored, -1 when nothing was stored.
    int StoreRecord(quint8 type, int index, const quint8* data, int count,
                    ShortReply whenShort = ShortReply::StoreReceived);
    // A reply with no data bytes for a record of the table: reported as one
    // that came short.
    void NoteEmptyReply(quint8 type, int index);
    // Copies a name reply into its slot: the text up to its NUL, at most 16
    // characters, blank-padded; nothing when the index lies outside the table.
    void StoreName(quint8 type, int index, const quint8* data, int count);
    void QueueRead(quint8 type, int index = 0);
    // Reads indexes 0 .. count - 1 (count clamped to the table).
    void QueueReadRange(quint8 type, int count);
    // Writes the record's bytes on the wire; false when the record or its
    // wire bytes do not lie inside the image.
    bool QueueWrite(quint8 type, int index = 0);
    // Begins the writes that follow an editor's apply, on every page: the
    // session begins with the reads of the device's type code and serial
    // number that refuse another device (TSessionEngine::BeginSingleWrite).
    // False when nothing is to be queued: the session did not start, or the
    // page writes only into a device it has read (SingleWritesNeedDevice)
    // and none has been read yet.
    bool BeginGuardedWrite();

    // The first top-level node of the host's tree with that image and node
    // kind, or null.
    QTreeWidgetItem* TopNode(int image, int kind) const;
    // No device has been read (a configuration made offline or loaded from
    // a file without a serial number): the change stays in the
    // configuration, unsaved, for the next whole write, and the window says
    // so.  True then.
    bool KeptWithoutDevice();

    // ---- configuration files -----------------------------------------------
    // Header, scrambled image, identity record; written whole or not at all,
    // readable by the owner only.  Throws TFileError with the message to show.
    void SaveToFile(const QString& fileName) override;
    // Reads the image and the identity record behind the header; nothing of
    // the page or the identity changes unless both are complete.
    void LoadFromStream(QIODevice& stream, bool format2, quint16 seed) override;

    // ---- editors ---------------------------------------------------------
    // The page owns every editor it opens; they are destroyed with it.
    void AdoptEditor(TEditForm* editor);
    void ShowEditor(TEditForm* editor);

    // ---- the remote access code ------------------------------------------------
    // The dialog "Введите код доступа" (TUnitKyvEd2): the text entered,
    // nothing when cancelled.  Tests replace it.
    static std::function<std::optional<QString>()> AskRemoteCode;
    // Asks for the code and sends it (type 55, four bytes); a value outside
    // 1-999999999 is refused with its message and nothing is sent.
    void ChangeRemoteCode();

    // ---- the system identifier with the access code ------------------------------
    // The dialog "Введите параметры" (TUnitKyvEd): the identifier and the code
    // as entered, nothing when cancelled.  Tests replace it.
    static std::function<std::optional<std::pair<QString, QString>>()> AskCodeAndId;
    // Asks for both and writes them (type 54: the identifier as 16 bits, the
    // code as 32).  The identifier goes out as 16 bits, so one outside
    // 1-65535 is refused, as is a code outside 1-999999999, each with its
    // message; nothing is sent then.  The session's own code stays.
    void WriteIdAndCode();
    void WriteIdAndCode(const QString& id, const QString& code);
    void WriteIdAndCode(qint64 id, qint64 code);

protected:
    // A short exchange of the page's own (clock, codes): a session, the
    // requests, then the continuation once the queue has drained (not when the
    // page is gone).  Nothing is queued when the login is cancelled: false.
    bool ShortExchange(const std::function<void()>& queue, std::function<void()> then);
    // The end of a clock read: the exchange ends, and the text of the device
    // clock's difference from the computer's (nothing for a clock that is no
    // date).
    std::optional<QString> EndClockRead();
    // Opens the state view's first node, selected without running the tree's
    // handler, so that its form opens once.
    void SelectFirstControlNode();

    // Writes header, scrambled body and identity record to the file, whole
    // or not at all, readable by the owner only.  Throws TFileError.
    void SaveConfigFile(const QString& fileName, std::vector<quint8> body);
    // Descrambles the first whole words of a file body read with that seed.
    static void DescrambleBody(quint8* body, int size, quint16 seed);

    // The page's single writes wait until a device has been read; a change
    // applied before goes with the next whole write.
    bool SingleWritesNeedDevice = false;

    const TConfigLayout* layout_;
    // Which records belong to which item of the tree (set by the family).
    std::vector<TTreeItem> treeItems_;
    TPageHost* host_;
    std::vector<QPointer<TEditForm>> editors_;
    std::vector<QMetaObject::Connection> treeConnections_;
};
