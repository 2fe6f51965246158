/*
 * Builds the compact family's GPRS editors and implements the RS-485 modem editor. The three GPRS
 * forms only pass a parameter list to the shared form's constructor and set an object name. The
 * modem form edits a four-byte record that belongs to the caller: BindModem fills the fields from
 * it, Apply writes them back into the same bytes and reports through OnApplied, and Revert binds
 * again.
 */
#include "models/compact/CompactGprs.h"

#include "pages/StoredValue.h"
#include "protocol/Bytes.h"
#include "protocol/CompactRecords.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr quint8 kChannelsType = 9;
const char* const kLimit = "Суточный лимит SMS (50 событий, 10 тревог)";
}  // namespace

TGPRSForm::TGPRSForm(TCommForm* owner)
    : TLargeGprsForm(owner, {"Настройки GPRS", kLimit, kChannelsType, RadioChannelBlock::Size,
                             RadioChannelBlock::FlagsByte, false, true})
{
    setObjectName("GPRSForm");
}

TGPRSFrmWyv::TGPRSFrmWyv(TCommForm* owner)
    : TLargeGprsForm(owner, {"Настройки GPRS", kLimit, kChannelsType, RadioChannelBlock::Size,
                             RadioChannelBlock::FlagsByte, false, false})
{
    setObjectName("GPRSFrmWyv");
}

void TGPRSFrmWyv::SetWithoutDelivery(bool without)
{
    // The casts give the braced list one element type, which the loop needs. Passing false enables
    // the fields again.
    for (QWidget* field : {static_cast<QWidget*>(SMS1PhoneEdit2), static_cast<QWidget*>(SMS2PhoneEdit2),
                           static_cast<QWidget*>(DeliveryGroupBox)})
        field->setEnabled(!without);
}

TGPRSFrmZuk::TGPRSFrmZuk(TCommForm* owner)
    : TLargeGprsForm(owner, {"Настройки GPRS", nullptr, 0, 0, 0, false, false, true, 0})
{
    setObjectName("GPRSFrmZuk");
}

// ---- the modem ------------------------------------------------------------------------

TGprsModForm::TGprsModForm(TCommForm* owner) : TEditForm(owner)
{
    setObjectName("GprsModForm");
    setWindowTitle("Модем");
    Bitrate485 = new QComboBox;
    Bitrate485->addItems({"4800      ", "9600", "19200", "38400", "57600", "115200"});
    ModeComboBox = new QComboBox;
    ModeComboBox->addItems({"Неструктурированный", "Протокол Tovrin"});
    PeriodUpDown = new QSpinBox;
    PeriodUpDown->setRange(1, 10000);
    PeriodUpDown->setGroupSeparatorShown(false);
    auto* form = new QFormLayout;
    form->addRow("Скорость передачи RS485", Bitrate485);
    form->addRow("Режим работы", ModeComboBox);
    form->addRow("Период накопления данных *10 мс", PeriodUpDown);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    WatchChanges(this);
    // Filling the fields emits the same signals as a user's edit; binding_ keeps BindModem from
    // passing for one.
    const auto modified = [this] {
        if (!binding_)
            Modified = true;
    };
    connect(PeriodUpDown, &QSpinBox::valueChanged, this, modified);
    connect(Bitrate485, &QComboBox::currentIndexChanged, this, modified);
    connect(ModeComboBox, &QComboBox::currentIndexChanged, this, modified);
}

void TGprsModForm::BindModem(quint8* record, int stateIndex)
{
    // The pointer is kept, so the record must outlive the binding. With null the fields stay as
    // they are and Apply writes nothing.
    record_ = record;
    stateIndex_ = stateIndex;
    if (!record_)
        return;
    binding_ = true;
    ShowStoredIndex(Bitrate485, record_[2]);
    // Low byte first: bytes 2C 01 show 300, which is 3 s.
    ShowStoredValue(PeriodUpDown, GetLe16(record_));
    ModeComboBox->setCurrentIndex(record_[3] & 1);
    binding_ = false;
    Modified = false;
}

void TGprsModForm::Apply()
{
    Modified = false;
    if (!record_)
        return;
    // A stored rate beyond the list, shown as it is and left alone, stays.
    StoreChosenIndex(&record_[2], Bitrate485);
    // A stored period outside 1-10000 and left alone stays.
    if (!KeepsStoredValue(PeriodUpDown))
        PutLe16(record_, quint16(TakeFieldValue(PeriodUpDown)));
    // Only bit 0 changes: a stored A4 with index 1 becomes A5.
    if (ModeComboBox->currentIndex() >= 0)
        record_[3] = quint8((record_[3] & 0xFE) | (ModeComboBox->currentIndex() & 1));
    if (OnApplied)
        OnApplied(stateIndex_, 0);
}

void TGprsModForm::Revert()
{
    // This returns to the last applied bytes, not to those first bound. For a null record
    // BindModem leaves early, so Modified is cleared again below.
    BindModem(record_, stateIndex_);
    Modified = false;
}
