/*
 * Edits the SIM card, server, SMS phone and delivery records of a GSM page directly in its image.
 * BindGprs keeps the page and calls Load; Load, Apply and Revert each look the records up through
 * Resolve, so no record pointer is held between calls. The variant given to the constructor
 * decides which fields are used and which records must exist. Stored values that a field cannot
 * take are shown as they are and kept until the user changes them.
 */
#include "models/large/editors/GprsEditors.h"

#include "models/large/editors/EditorSupport.h"
#include "models/large/editors/LargeRecords.h"
#include "pages/CommForm.h"
#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"
#include "protocol/Cp1251.h"
#include "protocol/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstring>

using namespace GsmRecords;

// Pointers into the page's image, not owned and valid for one operation only. Parts the variant
// does not use are null, and Load and Apply test for that.
struct TLargeGprsForm::TRecords
{
    quint8* Sim[2];
    quint8* Server[2];
    quint8* Phone[4];  // type 91 indexes 0 and 1, then type 92 indexes 0 and 1
    quint8* Delivery;
    quint8* System;    // only when Apply marks it
    quint8* Update;    // only with an update server
};

namespace {
QLineEdit* TextEdit(int maxLength, bool masked = false)
{
    auto* edit = new QLineEdit;
    edit->setMaxLength(maxLength);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

constexpr int kPortMin = 1, kPortMax = 32000;

// Hands back the line edit inside the spin box through edit; the box owns it.
QSpinBox* UpDown(int minimum, int maximum, QLineEdit** edit)
{
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    box->setGroupSeparatorShown(false);
    *edit = box->findChild<QLineEdit*>();
    return box;
}

// The text in code page 1251, cut to at most count bytes.
QByteArray Cp1251Cut(const QString& text, int count)
{
    QByteArray bytes = ToCp1251(text);
    // A NUL inside the text would end the stored field anyway, so everything from it on is dropped
    // before the length is cut.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    bytes.truncate(count);
    return bytes;
}

// At most size - 1 characters and a NUL; the rest of the field is cleared.
void StoreZeroPadded(quint8* field, int size, const QString& text)
{
    // One byte is held back for the NUL: a field of 10 takes 9 characters.
    const QByteArray bytes = Cp1251Cut(text, size - 1);
    CopyTextField(field, size, reinterpret_cast<const quint8*>(bytes.constData()), int(bytes.size()));
}

// At most count characters, a NUL behind them when shorter; the bytes behind
// the NUL keep their values.
void StoreKeepingTail(quint8* field, int count, const QString& text)
{
    // Storing "80" over "32000" with a count of 5 leaves 8, 0, NUL, 0, 0. A text that fills the
    // count gets no NUL, so readers must limit themselves to the field size.
    const QByteArray bytes = Cp1251Cut(text, count);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
    if (bytes.size() < count)
        field[bytes.size()] = 0;
}

// An empty or unreadable field gives 0, which Load then shows as a stored value outside the port
// range.
int FieldNumber(const quint8* field, int size)
{
    bool ok = false;
    const int value = FromCp1251Z(field, size).trimmed().toInt(&ok);
    return ok ? value : 0;
}
}  // namespace

// Builds every field the variant calls for and hides what the model lacks. The update server and
// relay fields are created only on variants that have them, so other methods must check before
// using them.
TLargeGprsForm::TLargeGprsForm(TCommForm* owner, const TVariant& variant) : TEditForm(owner), variant_(variant)
{
    setWindowTitle(variant_.Caption);
    Tag = 0;

    PageControl1 = new QTabWidget(this);
    const auto simSheet = [this](QLineEdit** apn, QLineEdit** user, QLineEdit** password, QLineEdit** sms1,
                                 QLineEdit** sms2, const QString& title) {
        auto* sheet = new QWidget;
        *apn = TextEdit(ApnSize - 1);
        *user = TextEdit(UserSize - 1);
        *password = TextEdit(PasswordSize - 1, true);
        *sms1 = TextEdit(PhoneWidth);
        *sms2 = TextEdit(PhoneWidth);
        auto* form = TEditForm::NewFormLayout(sheet);
        form->addRow("Точка доступа:", *apn);
        form->addRow("Пользователь:", *user);
        form->addRow("Пароль:", *password);
        form->addRow("Тлф. приемника SMS 1:", *sms1);
        form->addRow("Тлф. приемника SMS 2:", *sms2);
        PageControl1->addTab(sheet, title);
        return sheet;
    };
    TabSheet1 = simSheet(&AccessPointEdit, &UserNameEdit, &PasswordEdit, &SMS1PhoneEdit, &SMS2PhoneEdit,
                         "SIM карта 1");
    TabSheet2 = simSheet(&AccessPointEdit2, &UserNameEdit2, &PasswordEdit2, &SMS1PhoneEdit2, &SMS2PhoneEdit2,
                         "SIM карта 2");

    ServerGroupBox = new QGroupBox("Настройки сервера ", this);
    // Without a limit in the variant the edit takes up to 32767 characters, and Apply cuts the
    // text to the address field.
    const int addressLimit = variant_.AddressLimit > 0 ? variant_.AddressLimit : 32767;
    SocketEdit = TextEdit(addressLimit);
    SocketPortUD = UpDown(kPortMin, kPortMax, &PortEdit);
    AddSocketEdit = TextEdit(addressLimit);
    AddSocketPortUD = UpDown(kPortMin, kPortMax, &PortEdit2);
    const QString colon = variant_.ServerColons ? ":" : "";
    auto* server = TEditForm::NewFormLayout(ServerGroupBox);
    server->addRow("Адрес основного сервера" + colon, SocketEdit);
    server->addRow("Порт" + colon, SocketPortUD);
    server->addRow("Адрес резервного сервера" + colon, AddSocketEdit);
    server->addRow("Порт" + colon, AddSocketPortUD);
    if (variant_.UpdateServer) {
        UpdateServerEdit = TextEdit(addressLimit);
        UpdatePortUDown = UpDown(kPortMin, kPortMax, &UpdatePortEdit);
        server->addRow("Адреc сервера обновления" + colon, UpdateServerEdit);
        server->addRow("Порт" + colon, UpdatePortUDown);
    }

    DeliveryGroupBox = new QGroupBox("Настройки доставки данных ", this);
    SMSTelemUpDown = UpDown(1, 200, &Edit1);
    SMS_GPRS_Mode = new QComboBox;
    SMS_GPRS_Mode->addItems(
        {"Только GPRS", "И GPRS и SMS", "Только SMS", "GPRS, переход на SMS при отсутствии связи "});
    SMS_GPRS_Mode->setCurrentIndex(3);
    SMSLimit = new QCheckBox(variant_.LimitCaption ? variant_.LimitCaption : "");
    auto* delivery = TEditForm::NewFormLayout(DeliveryGroupBox);
    delivery->addRow("Период передачи SMS телеметрии (часы):", SMSTelemUpDown);
    delivery->addRow("Режим доставки данных:", SMS_GPRS_Mode);
    delivery->addRow(SMSLimit);
    if (variant_.RelayTelemetry) {
        RetrTelem = new QCheckBox("Ретранслировать телеметрию по SMS");
        delivery->addRow(RetrTelem);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addWidget(ServerGroupBox);
    layout->addWidget(DeliveryGroupBox);
    layout->addStretch();
    // A missing limit caption also means a model without phones and delivery settings; Resolve
    // applies the same test. The widgets still exist, so their pointers stay usable.
    if (!variant_.LimitCaption) {
        // No phones and no delivery settings on this model.
        DeliveryGroupBox->setVisible(false);
        for (QLineEdit* edit : {SMS1PhoneEdit, SMS2PhoneEdit, SMS1PhoneEdit2, SMS2PhoneEdit2}) {
            auto* form = static_cast<QFormLayout*>(edit->parentWidget()->layout());
            form->setRowVisible(edit, false);
        }
    }

    // Comes after all fields are created, so that they are all children of the form by then.
    WatchChanges(this);
    for (QSpinBox* box : {SocketPortUD, AddSocketPortUD, SMSTelemUpDown, UpdatePortUDown})
        if (box)
            connect(box, &QSpinBox::valueChanged, this, [this] {
                // Load sets the boxes from code, and binding_ keeps those changes from marking the
                // form as modified.
                if (!binding_)
                    Modified = true;
            });
}

// Looks up all records of the variant and returns true only when each one it needs exists with its
// full size. Apply thus writes either to the complete set or to nothing. Without a page the
// lookups give null and the result is false.
bool TLargeGprsForm::Resolve(TRecords* r) const
{
    TCommForm* page = page_;
    const bool phones = variant_.LimitCaption != nullptr;
    for (int i = 0; i < 2; ++i) {
        r->Sim[i] = PageRecord(page, SimType, i, SimSize);
        r->Server[i] = PageRecord(page, ServerType, i, ServerSize);
        r->Phone[i] = phones ? PageRecord(page, SmsPhoneType1, i, PhoneSize) : nullptr;
        r->Phone[2 + i] = phones ? PageRecord(page, SmsPhoneType2, i, PhoneSize) : nullptr;
    }
    r->Delivery = phones ? PageRecord(page, DeliveryType, 0, DeliverySize) : nullptr;
    // A mark type of 0 means that the model has no record to mark.
    r->System = variant_.MarkType ? PageRecord(page, variant_.MarkType, 0, variant_.MarkSize) : nullptr;
    r->Update = variant_.UpdateServer ? PageRecord(page, UpdateServerType, 0, ServerSize) : nullptr;
    for (quint8* p : {r->Sim[0], r->Sim[1], r->Server[0], r->Server[1]})
        if (!p)
            return false;
    if (phones)
        for (quint8* p : {r->Phone[0], r->Phone[1], r->Phone[2], r->Phone[3], r->Delivery})
            if (!p)
                return false;
    return (!variant_.MarkType || r->System) && (!variant_.UpdateServer || r->Update);
}

void TLargeGprsForm::BindGprs(QTreeWidgetItem* node, TCommForm* page)
{
    // Kept only to be reported by OnApplied; without a node it is 0.
    nodeState_ = node ? StateIndex(node) : 0;
    page_ = page;
    Load();
}

// Fills the form from the image. The records are resolved before the first field is touched, so a
// missing one raises the error with the form's contents unchanged.
void TLargeGprsForm::Load()
{
    TRecords r;
    if (!Resolve(&r))
        ThrowMissingRecord();

    binding_ = true;
    QLineEdit* const apn[2] = {AccessPointEdit, AccessPointEdit2};
    QLineEdit* const user[2] = {UserNameEdit, UserNameEdit2};
    QLineEdit* const password[2] = {PasswordEdit, PasswordEdit2};
    for (int i = 0; i < 2; ++i) {
        apn[i]->setText(ReadTrimmedField(r.Sim[i] + ApnOffset, ApnSize));
        user[i]->setText(ReadTrimmedField(r.Sim[i] + UserOffset, UserSize));
        password[i]->setText(ReadTrimmedField(r.Sim[i] + PasswordOffset, PasswordSize));
    }
    SocketEdit->setText(ReadTrimmedField(r.Server[0] + AddressOffset, AddressSize));
    AddSocketEdit->setText(ReadTrimmedField(r.Server[1] + AddressOffset, AddressSize));
    // A stored number the field would not take (a port of 0, above 32000 or
    // no number; a period outside 1-200) is shown as it is.
    ShowStoredValue(SocketPortUD, FieldNumber(r.Server[0] + PortOffset, PortSize));
    ShowStoredValue(AddSocketPortUD, FieldNumber(r.Server[1] + PortOffset, PortSize));
    if (r.Update) {
        UpdateServerEdit->setText(ReadTrimmedField(r.Update + AddressOffset, AddressSize));
        ShowStoredValue(UpdatePortUDown, FieldNumber(r.Update + PortOffset, PortSize));
    }
    if (r.Delivery) {
        QLineEdit* const phones[4] = {SMS1PhoneEdit, SMS2PhoneEdit, SMS1PhoneEdit2, SMS2PhoneEdit2};
        for (int i = 0; i < 4; ++i)
            phones[i]->setText(ReadTrimmedField(r.Phone[i], PhoneSize));
        // The byte packs three settings: 0x33 is mode 3 in the low four bits, the daily limit in
        // 0x10 and the relaying of telemetry in 0x20.
        const quint8 flags = r.Delivery[1];
        SMSLimit->setChecked(flags & 0x10);
        if (RetrTelem)
            RetrTelem->setChecked(flags & 0x20);
        const int mode = flags & 0x0F;
        // The four bits can hold up to 15 while the list ends at 3, so a higher mode needs this
        // call rather than a plain selection.
        ShowStoredIndex(SMS_GPRS_Mode, mode);
        ShowStoredValue(SMSTelemUpDown, r.Delivery[0]);
    }
    // Must be reset before the user can edit, or changes in the spin boxes would go unnoticed.
    binding_ = false;
    Modified = false;
}

// Writes all fields to the image and then reports it. Unlike Load, it returns without an error
// when a record is missing.
void TLargeGprsForm::Apply()
{
    Modified = false;
    TRecords r;
    if (!Resolve(&r))
        return;
    // Clears the whole SIM records, including bytes outside the three fields. The texts come from
    // the edits, so nothing entered is lost by clearing first.
    std::memset(r.Sim[0], 0, SimSize);
    std::memset(r.Sim[1], 0, SimSize);
    QLineEdit* const apn[2] = {AccessPointEdit, AccessPointEdit2};
    QLineEdit* const user[2] = {UserNameEdit, UserNameEdit2};
    QLineEdit* const password[2] = {PasswordEdit, PasswordEdit2};
    for (int i = 0; i < 2; ++i) {
        StoreZeroPadded(r.Sim[i] + ApnOffset, ApnSize, apn[i]->text());
        StoreZeroPadded(r.Sim[i] + UserOffset, UserSize, user[i]->text());
        StoreZeroPadded(r.Sim[i] + PasswordOffset, PasswordSize, password[i]->text());
    }
    // The server records are not cleared, so bytes behind a shorter address keep their values.
    StoreKeepingTail(r.Server[0] + AddressOffset, AddressSize, SocketEdit->text());
    StoreKeepingTail(r.Server[1] + AddressOffset, AddressSize, AddSocketEdit->text());
    // A port typed but not yet taken by its spin box counts as typed; one
    // that is no number in 1-32000 leaves the box at its last valid value.
    // A port is at most five characters and always ends with its NUL; a
    // stored port shown as it was and left alone is kept as it was.
    const auto storePort = [&](quint8* field, QSpinBox* box) {
        if (!KeepsStoredValue(box))
            StoreKeepingTail(field, PortSize, QString::number(TakeFieldValue(box)).left(PortSize - 1));
    };
    storePort(r.Server[0] + PortOffset, SocketPortUD);
    storePort(r.Server[1] + PortOffset, AddSocketPortUD);
    if (r.Update) {
        StoreKeepingTail(r.Update + AddressOffset, AddressSize, UpdateServerEdit->text());
        storePort(r.Update + PortOffset, UpdatePortUDown);
    }
    // Sets only the top bit of the mark byte and keeps the other seven. It happens on each Apply,
    // whether or not a field was changed.
    if (r.System)
        r.System[variant_.MarkByte] |= 0x80;
    if (r.Delivery) {
        QLineEdit* const phones[4] = {SMS1PhoneEdit, SMS2PhoneEdit, SMS1PhoneEdit2, SMS2PhoneEdit2};
        for (int i = 0; i < 4; ++i)
            StrCopyPadded(phones[i]->text(), r.Phone[i], PhoneWidth);
        // Starts from the stored byte so that bits without a field survive: 0xC3 with the limit
        // checked, mode 1 chosen and no relay box becomes 0xD1.
        quint8 flags = r.Delivery[1];
        flags = quint8((flags & ~0x10) | (SMSLimit->isChecked() ? 0x10 : 0));
        // A stored mode beyond the list, shown as it is and left alone, stays.
        if (!KeepsStoredChoice(SMS_GPRS_Mode) && SMS_GPRS_Mode->currentIndex() >= 0)
            flags = quint8((flags & 0xF0) | (SMS_GPRS_Mode->currentIndex() & 0x0F));
        // Without the relay box the bit stays as it was stored.
        if (RetrTelem)
            flags = quint8((flags & ~0x20) | (RetrTelem->isChecked() ? 0x20 : 0));
        r.Delivery[1] = flags;
        StoreFieldByte(&r.Delivery[0], SMSTelemUpDown);
    }
    // Called after the last write, so a listener that reads the records sees the new values. The
    // second value is 0 whichever SIM sheet is open.
    if (OnApplied)
        OnApplied(nodeState_, 0);
}

// Discards the edits by loading the records again. The check beforehand makes a missing record
// leave the form as it is, where Load would raise the error.
void TLargeGprsForm::Revert()
{
    TRecords r;
    if (Resolve(&r))
        Load();
}

// ---- the two models -----------------------------------------------------------------

namespace {
// Beyond naming the check box, a caption that is not null turns on the phone and delivery parts of
// the form.
const char* const kLimit16 = "Суточный лимит SMS (50 событий, 10 тревог на раздел)";
const char* const kLimit8 = "Суточный лимит SMS (50 событий, 10 тревог)";
}  // namespace

// Gives no mark type, so Apply leaves the system record alone on this model.
TGPRSgsmForm::TGPRSgsmForm(TCommForm* owner) : TLargeGprsForm(owner, {"GPRSgsmForm", kLimit16})
{
    setObjectName("GPRSgsmForm");
}

// Names the system record as the one to mark, so binding fails on a page whose table lacks that
// record or holds it shorter than 5 bytes.
TGPRSgsmFormJux::TGPRSgsmFormJux(TCommForm* owner)
    : TLargeGprsForm(owner, {"GPRSgsmForm8n", kLimit8, LargeSystemRecord::Type, 5, LargeSystemRecord::OptionByte})
{
    setObjectName("GPRSgsmFormJux");
}
