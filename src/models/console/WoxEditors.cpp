/*
 * Provides the console's editors for the system record, a partition, an object device and a user,
 * together with the partition check list that two of them share. A bind method stores raw pointers
 * to the caller's records and fills the fields; Apply checks the input, writes the records in
 * place, clears Modified and then calls OnApplied, through which the page can send them. Revert
 * binds again from the same pointers, which drops unsaved input. The records must therefore
 * outlive the editor's use of them. Input errors are raised before the first byte is written, so a
 * refused Apply leaves the record as it was.
 */
#include "models/console/WoxEditors.h"

#include "models/console/Wox.h"
#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"
#include "protocol/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {
// Shared by the system editor and the device editor, whose address fields have the same range and
// error text.
const char* const AddressCaption = "Адрес прибора";
const char* const AddressReason = "Адрес прибора должен находится в диапазоне 0-4095!";

// A field of digits as a number: an empty field is 0; any other character,
// or more digits than a 32-bit value holds, gives nothing.
std::optional<qint64> DigitsValue(const QLineEdit* edit)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return 0;
    // Ten digits are enough for the largest 32-bit value, 4294967295, and the limit also keeps the
    // conversion far inside 64 bits. The result can still exceed 32 bits, so callers test the
    // range themselves.
    if (text.size() > 10)
        return std::nullopt;
    for (QChar c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return text.toLongLong();
}

// A keypad code field as the code it stores: its digits as a 32-bit
// number; a text that is no such number (letters, a sign, more than 32 bits)
// is the code 0.
quint32 KeypadCode(const QLineEdit* edit)
{
    const std::optional<qint64> v = DigitsValue(edit);
    // 4294967295 is still accepted, while 4294967296 has ten digits too but becomes 0.
    return v && *v <= 0xFFFFFFFF ? quint32(*v) : 0;
}

// An address field: 0-4095, else the parameter error with its reason.
int ReadAddress(const QLineEdit* edit, const QString& caption, const QString& reason)
{
    const std::optional<qint64> v = DigitsValue(edit);
    // ParamError has to leave by an exception: the line after it reads the value, which is absent
    // when the text was not a number.
    if (!v || *v > 4095)
        TEditForm::ParamError(caption, reason);
    return int(*v);
}

// A partition record's device words and chained mask.
quint16 WordAt(const quint8* record, int k)
{
    return GetLe16(record + 2 * k);
}

// Looks at the address bits alone: a word of 0x1000 names partition 1 but has address 0, so it
// does not count as a device.
bool HasDevice(const quint8* record)
{
    for (int k = 0; k < kConsoleDevices; ++k)
        if (ConsoleDeviceAddress(WordAt(record, k)) != 0)
            return true;
    return false;
}

// The mask follows the four 2-byte device words, at bytes 8 and 9 of the 10-byte record.
constexpr int kMaskOffset = 2 * kConsoleDevices;
}  // namespace

// ---- TSysWoxForm ---------------------------------------------------------------------

TSysWoxForm::TSysWoxForm(TCommForm* owner) : TEditForm(owner)
{
    Tag = KindSystem;
    setWindowTitle("Системные настройки");
    SenderEdit = new QLineEdit(this);
    SenderEdit->setObjectName("SenderEdit");
    // Four characters hold the highest address, 4095, but also let 9999 be typed; the range itself
    // is checked in Apply.
    SenderEdit->setMaxLength(4);
    RetrEdit = new QLineEdit(this);
    RetrEdit->setObjectName("RetrEdit");
    RetrEdit->setMaxLength(4);
    MakeDigitsOnly(SenderEdit);
    MakeDigitsOnly(RetrEdit);
    AccessCodeWoxButton = new QPushButton("Изменить код доступа в меню Qab", this);
    DevAccessCodeButton = new QPushButton("Изменить код доступа в объектовые приборы", this);
    RemPasswordBut = new QPushButton("Изменить код доступа удаленного управления", this);
    IDButton = new QPushButton("Изменить идентификатор системы", this);
    auto* form = new QFormLayout;
    form->addRow("Адрес прибора:", SenderEdit);
    form->addRow("Адрес ретранслятора:", RetrEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    for (QPushButton* b : {AccessCodeWoxButton, DevAccessCodeButton, RemPasswordBut, IDButton})
        layout->addWidget(b);
    layout->addStretch();
    WatchChanges(this);
}

// The access code is not shown in a field. Binding clears a pending code, so Revert discards one
// that was entered but not applied. Modified is reset last because filling the fields may set it.
void TSysWoxForm::BindRecord(QTreeWidgetItem* node, quint8* record)
{
    node_ = node;
    record_ = record;
    pendingCode_ = 0;
    pendingSet_ = false;
    if (record_) {
        SenderEdit->setText(QString::number(GetLe16(record_)));
        RetrEdit->setText(QString::number(GetLe16(record_ + 2)));
    }
    Modified = false;
}

// The code is only held here until Apply. It comes from a dialog rather than from a field, so
// Modified is set by hand.
void TSysWoxForm::SetPendingCode(quint32 code)
{
    pendingCode_ = code;
    pendingSet_ = true;
    Modified = true;
}

void TSysWoxForm::Apply()
{
    if (!record_)
        return;
    // Both addresses are read before either is stored, so an error in the second leaves the first
    // unchanged in the record. They are kept as little-endian words: 300 becomes 2C 01.
    const int sender = ReadAddress(SenderEdit, AddressCaption, AddressReason);
    const int repeater = ReadAddress(RetrEdit, "Адрес ретранслятора",
                                     "Адрес ретранслятора должен находится в диапазоне 0-4095!");
    PutLe16(record_, quint16(sender));
    PutLe16(record_ + 2, quint16(repeater));
    // The object devices' code changes only when a new one was entered: an
    // edited address never wipes it.
    if (pendingSet_)
        PutLe32(record_ + 4, pendingCode_);
    pendingSet_ = false;
    Modified = false;
    // The callback runs last, when the record is complete, since the page queues the record from
    // inside it.
    if (OnApplied)
        OnApplied(node_ ? StateIndex(node_) : 0, 0);
}

void TSysWoxForm::Revert()
{
    BindRecord(node_, record_);
}

// ---- the partition check list ----------------------------------------------------------

void TConsolePartitionList::Fill(QListWidget* list, const quint8* names, const quint8* records, int skip,
                                 quint16 mask)
{
    // Lists just the partitions that have a device, leaving out the one given by skip; -1 leaves
    // out none. The lines are inserted before their data and check state are set, so itemChanged
    // fires during filling, and the editors hold binding_ true around this call.
    list->clear();
    for (int p = 0; p < kConsolePartitions; ++p) {
        if (p == skip || !HasDevice(records + p * kConsolePartitionSize))
            continue;
        const QString name = FromCp1251Z(names + p * kConsoleNameSize, kConsoleNameSize - 1);
        auto* line = new QListWidgetItem("<" + QString::number(p + 1) + "> " + name, list);
        // Row and partition differ once a partition is left out: with devices in 0, 2 and 5 and
        // skip 2, row 1 stands for partition 5. The index is stored with the line so that Collect
        // can find the right bit.
        line->setData(Qt::UserRole, p);
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        line->setCheckState((mask >> p) & 1 ? Qt::Checked : Qt::Unchecked);
    }
}

quint16 TConsolePartitionList::Collect(const QListWidget* list)
{
    // The mask is built from 0 out of the listed lines, so a partition without a line gets a clear
    // bit. Ticks on partitions 0 and 5 give 0x0021.
    quint16 mask = 0;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* line = list->item(i);
        const int p = line->data(Qt::UserRole).toInt();
        if (p >= 0 && p < kConsolePartitions && line->checkState() == Qt::Checked)
            mask = quint16(mask | (1u << p));
    }
    return mask;
}

// ---- TPartFormQab ------------------------------------------------------------------------

TPartFormQab::TPartFormQab(TCommForm* owner) : TEditForm(owner)
{
    Tag = KindPartition;
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName("NameEdit");
    // Sixteen characters fill the 17-byte slot up to its terminator.
    NameEdit->setMaxLength(16);
    CommonCheckBox = new QCheckBox("Этот раздел является общим", this);
    ChainedLabel = new QLabel("Связанные разделы:", this);
    ChainedList = new QListWidget(this);
    ChainedList->setObjectName("ChainedList");
    auto* form = new QFormLayout;
    form->addRow("Наименование", NameEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(CommonCheckBox);
    layout->addWidget(ChainedLabel);
    // The list takes the height when shown; the controls stay at the top
    // while it is hidden.
    layout->addWidget(ChainedList, 1);
    layout->addStretch(0);
    ChainedLabel->hide();
    ChainedList->hide();
    connect(CommonCheckBox, &QCheckBox::toggled, this, &TPartFormQab::CommonCheckBoxClick);
    connect(ChainedList, &QListWidget::itemChanged, this, [this] {
        if (!binding_)
            Modified = true;
    });
    // The check box marks the editor modified too: unticking it clears the
    // chained partitions it hides when applied.
    WatchChanges(this);
}

void TPartFormQab::BindPartition(QTreeWidgetItem* node, quint8* names, int partition, quint8* records)
{
    node_ = node;
    names_ = names;
    records_ = records;
    partition_ = partition;
    // The pointers and the index are already stored at this point, so Apply makes the same test
    // before it uses them.
    if (!names_ || !records_ || partition_ < 0 || partition_ >= kConsolePartitions)
        return;
    binding_ = true;
    const quint8* record = records_ + partition_ * kConsolePartitionSize;
    const quint16 mask = GetLe16(record + kMaskOffset);
    NameEdit->setText(FromCp1251Z(names_ + partition_ * kConsoleNameSize, kConsoleNameSize - 1).trimmed());
    TConsolePartitionList::Fill(ChainedList, names_, records_, partition_, mask);
    // A nonzero mask is what makes a partition a common one; there is no separate flag in the
    // record. The direct call below is needed because toggled is not emitted when the box already
    // has the wanted state, and the list's visibility would then stay as it was.
    CommonCheckBox->setChecked(mask != 0);
    CommonCheckBoxClick();
    // A partition without devices cannot be chained from here: the box and the list are shown but
    // cannot be changed.
    const bool hasDevice = HasDevice(record);
    CommonCheckBox->setEnabled(hasDevice);
    ChainedList->setEnabled(hasDevice);
    binding_ = false;
    Modified = false;
}

void TPartFormQab::CommonCheckBoxClick()
{
    const bool shown = CommonCheckBox->isChecked();
    ChainedLabel->setVisible(shown);
    ChainedList->setVisible(shown);
}

void TPartFormQab::Apply()
{
    if (!names_ || !records_ || partition_ < 0 || partition_ >= kConsolePartitions)
        return;
    quint8* record = records_ + partition_ * kConsolePartitionSize;
    // An unticked box stores 0 even if lines in the hidden list are still ticked. A ticked box
    // with no line chosen also stores 0, so it comes back unticked at the next bind.
    const quint16 mask = CommonCheckBox->isChecked() ? TConsolePartitionList::Collect(ChainedList) : quint16(0);
    StrCopyPadded(NameEdit->text(), names_ + partition_ * kConsoleNameSize, kConsoleNameSize - 1);
    PutLe16(record + kMaskOffset, mask);
    SetNodeText(node_, partition_, NameEdit->text());
    Modified = false;
    // The first argument is the index the page writes to on the device, the second the partition
    // whose data it takes; without a node both are the same.
    if (OnApplied)
        OnApplied(node_ ? StateIndex(node_) : partition_, partition_);
}

void TPartFormQab::Revert()
{
    BindPartition(node_, names_, partition_, records_);
}

// ---- TQabDevEdForm -----------------------------------------------------------------------

TQabDevEdForm::TQabDevEdForm(TCommForm* owner) : TEditForm(owner)
{
    Tag = KindExtDevice;
    SenderEdit = new QLineEdit(this);
    SenderEdit->setObjectName("SenderEdit");
    SenderEdit->setMaxLength(4);
    MakeDigitsOnly(SenderEdit);
    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setText("Удалить");
    SpeedButton4->setToolTip("Удалить прибор");
    PartCombo = new QComboBox(this);
    PartCombo->setObjectName("PartCombo");
    // The position in the list is the stored value, one below the number shown: entry 0 reads as
    // 1.
    for (int i = 1; i <= 4; ++i)
        PartCombo->addItem("Раздел " + QString::number(i));
    auto* address = new QHBoxLayout;
    address->addWidget(SenderEdit);
    address->addWidget(SpeedButton4);
    auto* form = new QFormLayout;
    form->addRow("Адрес прибора:", address);
    form->addRow("Раздел:", PartCombo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    connect(SpeedButton4, &QToolButton::clicked, this, &TQabDevEdForm::SpeedButton4Click);
    WatchChanges(this);
}

void TQabDevEdForm::BindDevice(QTreeWidgetItem* node, quint8* word, int partition)
{
    node_ = node;
    word_ = word;
    partition_ = partition;
    if (!word_)
        return;
    // The word splits into address and partition: 0x2005 is address 5 with partition value 2,
    // which the list shows as number 3.
    const quint16 w = GetLe16(word_);
    SenderEdit->setText(QString::number(ConsoleDeviceAddress(w)));
    const int part = ConsoleDevicePartition(w);
    // A partition beyond the list is shown as it is, marked, and kept until
    // the user picks a partition.
    ShowStoredIndex(PartCombo, part);
    if (node_)
        SetNodeActive(node_, ConsoleDeviceAddress(w) != 0);
    Modified = false;
}

void TQabDevEdForm::Apply()
{
    if (!word_)
        return;
    // The address is checked first, so an error leaves the word untouched. The old word must still
    // be there for the next step, which may take its partition from it.
    const int address = ReadAddress(SenderEdit, AddressCaption, AddressReason);
    // A stored partition beyond the list, left alone, stays; without a choice
    // the device belongs to none of the four partitions.
    const int part = KeepsStoredChoice(PartCombo)       ? ConsoleDevicePartition(GetLe16(word_))
                     : PartCombo->currentIndex() >= 0 ? PartCombo->currentIndex()
                                                      : 15;
    // The partition goes into the upper four bits and the address into the lower twelve, so
    // partition 2 and address 5 give 0x2005. The range check on the address keeps it out of the
    // partition's bits.
    PutLe16(word_, quint16((part << 12) | address));
    Modified = false;
    if (OnApplied)
        OnApplied(node_ ? StateIndex(node_) : 0, partition_);
    // This marks the device's own node; the mark of the partition above it is set by the page in
    // the callback.
    if (node_)
        SetNodeActive(node_, address != 0);
}

void TQabDevEdForm::Revert()
{
    BindDevice(node_, word_, partition_);
}

// Clears the field only. The word keeps its address until Apply, so Revert can bring it back, and
// the partition choice is left alone.
void TQabDevEdForm::SpeedButton4Click()
{
    SenderEdit->setText("0");
    Modified = true;
}

// ---- TAccessFormQab ----------------------------------------------------------------------

TAccessFormQab::TAccessFormQab(TCommForm* owner) : TEditForm(owner)
{
    Tag = KindUser;
    Label1 = new QLabel("Клавиатурный код доступа", this);
    KodeEdit = new QLineEdit("&&&&&&", this);
    KodeEdit->setObjectName("KodeEdit");
    KodeEdit->setMaxLength(6);
    KodeEdit->setEchoMode(QLineEdit::Password);
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setText("Показать");
    SpeedButton3->setToolTip("Показать код");
    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setText("Удалить");
    SpeedButton4->setToolTip("Удалить код");
    ChainedList = new QListWidget(this);
    ChainedList->setObjectName("ChainedList");
    auto* panel = new QHBoxLayout;
    panel->addWidget(KodeEdit);
    panel->addWidget(SpeedButton3);
    panel->addWidget(SpeedButton4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(panel);
    layout->addWidget(new QLabel("Доступные логические разделы:", this));
    layout->addWidget(ChainedList);
    // The code is readable only while the button is held down; releasing it hides the text again.
    connect(SpeedButton3, &QToolButton::pressed, this, [this] { KodeEdit->setEchoMode(QLineEdit::Normal); });
    connect(SpeedButton3, &QToolButton::released, this, [this] { KodeEdit->setEchoMode(QLineEdit::Password); });
    connect(SpeedButton4, &QToolButton::clicked, this, &TAccessFormQab::SpeedButton4Click);
    // textEdited reports typing but not setText, so filling the field while binding does not run
    // KodeEditChange, and the delete button has to call it itself.
    connect(KodeEdit, &QLineEdit::textEdited, this, &TAccessFormQab::KodeEditChange);
    connect(ChainedList, &QListWidget::itemChanged, this, [this] {
        if (!binding_)
            Modified = true;
    });
    WatchChanges(this);
}

void TAccessFormQab::BindUser(QTreeWidgetItem* node, quint8* codes, int user, quint8* records, quint8* names)
{
    node_ = node;
    codes_ = codes;
    user_ = user;
    records_ = records;
    names_ = names;
    if (!codes_ || !records_ || !names_ || user_ < 0 || user_ >= kConsoleUsers)
        return;
    binding_ = true;
    const quint8* code = codes_ + user_ * kConsoleUserSize;
    // No partition is left out here, hence the -1. The mask of the partitions the code opens
    // follows the 4-byte code, at byte 4 of the 6-byte record.
    TConsolePartitionList::Fill(ChainedList, names_, records_, -1, GetLe16(code + 4));
    // A longer code from the device is shown whole, never cut to the field.
    const QString text = QString::number(GetLe32(code));
    // The limit has to be raised before the text is set, because QLineEdit cuts a longer text:
    // 12345678 needs 8. A short code brings the limit back to 6 at the next bind.
    KodeEdit->setMaxLength(std::max(6, int(text.size())));
    KodeEdit->setText(text);
    ShowCodeState();
    binding_ = false;
    Modified = false;
}

// Called after binding and after Apply, when field and record agree, so the node's mark and the
// list's state follow the stored code. During typing just the label changes, through
// KodeEditChange.
void TAccessFormQab::ShowCodeState()
{
    const bool active = KeypadCode(KodeEdit) != 0;
    Label1->setText(active ? "Код доступа (активен)" : "Код доступа (отключен)");
    if (node_)
        SetNodeActive(node_, active);
    ChainedList->setEnabled(active);
}

void TAccessFormQab::KodeEditChange()
{
    Label1->setText(KeypadCode(KodeEdit) != 0 ? "Код доступа" : "Код доступа (отключен)");
}

// The stored code stays until Apply; until then the node's mark and the partition list are
// unchanged as well.
void TAccessFormQab::SpeedButton4Click()
{
    KodeEdit->setText("0");
    KodeEditChange();
    Modified = true;
}

void TAccessFormQab::Apply()
{
    if (!codes_ || !records_ || !names_ || user_ < 0 || user_ >= kConsoleUsers)
        return;
    // A text that is no number is the code 0, "no code".
    const quint32 code = KeypadCode(KodeEdit);
    // Two users may not share a code, but 0 is exempt because many users can be without one. The
    // user's own record is skipped, or saving an unchanged code would fail. The exception leaves
    // before the record is written.
    if (code != 0)
        for (int u = 0; u < kConsoleUsers; ++u)
            if (u != user_ && GetLe32(codes_ + u * kConsoleUserSize) == code)
                throw TEditError("Пользователь с таким кодом уже используется!\nВведите другой код, пожалуйста.");
    quint8* record = codes_ + user_ * kConsoleUserSize;
    PutLe32(record, code);
    // The mask is stored even with code 0, so the chosen partitions are still there if the user
    // gets a code again.
    PutLe16(record + 4, TConsolePartitionList::Collect(ChainedList));
    // The field shows the code stored, the label its state.
    if (KodeEdit->text() != QString::number(code))
        KodeEdit->setText(QString::number(code));
    // The stored code can differ from the typed text: "0042" is shown as 42 and "12a" as 0, and
    // the label and the node are then set to match.
    ShowCodeState();
    Modified = false;
    // The page expects a number from 1 here, which the node carries; without a node the zero-based
    // index is raised by one.
    if (OnApplied)
        OnApplied(node_ ? StateIndex(node_) : user_ + 1, 0);
}

// Binding again also restores the label, the node's mark and the ticks from the record.
void TAccessFormQab::Revert()
{
    BindUser(node_, codes_, user_, records_, names_);
}
