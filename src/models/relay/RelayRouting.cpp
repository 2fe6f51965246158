/*
 * Edits the 6-byte routing record of a relay/router directly in the caller's memory. Binding fills
 * the fields from the record, the type and compatibility controls decide which fields are shown,
 * and applying checks the input, writes the bytes back and calls OnApplied so the page can send
 * them. The form keeps only a pointer to the record, which must stay valid while the form is
 * bound. The binding_ flag separates text set by the form from text typed by the user.
 */
#include "models/relay/RelayRouting.h"

#include "models/relay/RelayDialogs.h"
#include "models/relay/RelayModel.h"
#include "pages/StoredValue.h"
#include "protocol/Bytes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
QString AddressError(const QString& caption)
{
    return "Указано некорректное значение параметра: '" + caption +
           "'.\nЗначение адреса получателя должно находиться в диапазоне: 1...4095.\n";
}

// Text that is not a number counts as 0 and so fails the lower limit of 1 wherever that limit is
// checked.
qint64 NumberOr0(const QLineEdit* edit)
{
    qint64 value = 0;
    return TRelayPropDialog::ParseInteger(edit->text(), &value) ? value : 0;
}
}  // namespace

TCompForm::TCompForm(TCommForm* owner) : TEditForm(owner)
{
    Tag = RelayKindRouting;
    setWindowTitle("Настройки маршрутизации");
    auto* form = new QFormLayout(this);
    TypeComboBox = new QComboBox(this);
    TypeComboBox->setObjectName("TypeComboBox");
    TypeComboBox->addItems({"Стационарный", "Базовый"});
    TypeComboBox->setToolTip("'Базовый' - этот режим следует включать, если прибор устанавливается на ПЦН.  "
                             "'Стационарный' - этот режим нужно включить, если прибор установлен на объекте.");
    form->addRow("Тип маршрутизатора:", TypeComboBox);
    CompatCheckBox = new QCheckBox("Режим совместимости", this);
    CompatCheckBox->setObjectName("CompatCheckBox");
    CompatCheckBox->setToolTip(
        "Режим совместимости позволяет произвести замену на ПЦН приемника на ретранслятор  без необходимости "
        "перестройки объектового оборудования. В режиме совместимости пакеты, предназначенные 'получателю', "
        "ретранслируются на конечный получатель (компьютер)");
    form->addRow(CompatCheckBox);
    ReceiverEdit = new QLineEdit("4095", this);
    ReceiverEdit->setObjectName("ReceiverEdit");
    ReceiverEdit->setMaxLength(4);
    ReceiverEdit->setToolTip("Получатель, на который отправляют данные объекты (адрес приемника)");
    ReceiverLabel = new QLabel("Получатель:", this);
    form->addRow(ReceiverLabel, ReceiverEdit);
    LastRecEdit = new QLineEdit("4095", this);
    LastRecEdit->setObjectName("LastRecEdit");
    LastRecEdit->setMaxLength(4);
    LastRecEdit->setToolTip("Конечный получатель, на который ретранслятор должен доставить пакет (адрес приемной "
                            "программы)");
    LastRecLabel = new QLabel("Конечный получатель:", this);
    form->addRow(LastRecLabel, LastRecEdit);
    for (QWidget* w : std::initializer_list<QWidget*>{CompatCheckBox, ReceiverEdit, ReceiverLabel, LastRecEdit,
                                                      LastRecLabel})
        w->setVisible(false);

    // The activated and clicked signals come only from the user, so filling in the form doesn't
    // mark it modified through them. The textChanged signal also fires on setText, which is why
    // the address fields below test binding_.
    connect(TypeComboBox, &QComboBox::activated, this, [this] {
        TypeComboBoxClick();
        Modified = true;
    });
    connect(CompatCheckBox, &QCheckBox::clicked, this, [this] {
        CompatCheckBoxClick();
        Modified = true;
    });
    for (QLineEdit* edit : {ReceiverEdit, LastRecEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!binding_)
                Modified = true;
        });
}

void TCompForm::TypeComboBoxClick()
{
    // A stored type the list lacks counts as no type chosen.
    CompatCheckBox->setVisible(TypeComboBox->currentIndex() >= 1 && !KeepsStoredChoice(TypeComboBox));
    // The address fields depend on whether the compatibility box is hidden, so they are updated
    // after it.
    CompatCheckBoxClick();
}

// isHidden tells what this form asked for, while isVisible would also be false whenever the form
// itself is not on screen.
bool TCompForm::AddressesShown() const
{
    return !CompatCheckBox->isHidden() && CompatCheckBox->isChecked();
}

void TCompForm::CompatCheckBoxClick()
{
    const bool shown = AddressesShown();
    for (QWidget* w : std::initializer_list<QWidget*>{ReceiverEdit, ReceiverLabel, LastRecEdit, LastRecLabel})
        w->setVisible(shown);
}

// Binding a null record only forgets the old one; the fields keep their contents, and Apply then
// does nothing.
void TCompForm::BindSettings(quint8* settings)
{
    settings_ = settings;
    if (!settings_)
        return;
    binding_ = true;
    // A type other than 0 or 1 is shown as it is, marked, and kept until
    // the user picks a type.
    const int type = settings_[4];
    ShowStoredChoice(TypeComboBox, type, type == 0 || type == 1 ? type : -1);
    TypeComboBoxClick();
    CompatCheckBox->setChecked(settings_[5] & 1);
    CompatCheckBoxClick();
    ReceiverEdit->setText(QString::number(GetLe16(settings_ + 2)));
    LastRecEdit->setText(QString::number(GetLe16(settings_)));
    binding_ = false;
    Modified = false;
}

void TCompForm::Revert()
{
    BindSettings(settings_);
}

// Both range errors are thrown before the first write to the record, so rejected input leaves its
// bytes unchanged.
void TCompForm::Apply()
{
    if (!settings_)
        return;
    // Taken before the index may be moved to 0 below, so that a stored type outside the list is
    // still recognised and kept.
    const bool typeKept = KeepsStoredChoice(TypeComboBox);
    if (TypeComboBox->currentIndex() < 0)
        TypeComboBox->setCurrentIndex(0);
    // A receiver is always needed; a base router needs both addresses
    // within range.  A stationary router's addresses above the largest one
    // are limited to it, unless they are the ones the device holds: those
    // go back to it as they are.
    const bool base = TypeComboBox->currentIndex() >= 1 && !typeKept;
    qint64 receiver = NumberOr0(ReceiverEdit);
    // For a base router the limits hold whether or not compatibility mode is on.
    if (receiver < 1 || (base && receiver > 4095))
        throw TEditError(AddressError("Получатель"));
    qint64 final = NumberOr0(LastRecEdit);
    if (base && (final < 1 || final > 4095))
        throw TEditError(AddressError("Конечный получатель"));
    binding_ = true;
    // If a stationary router's field says 5000 and the record holds 300, 4095 is stored; if the
    // record already holds 5000, it stays.
    if (receiver > 4095 && receiver != GetLe16(settings_ + 2)) {
        receiver = 4095;
        ReceiverEdit->setText("4095");
    }
    if (final > 4095 && final != GetLe16(settings_)) {
        final = 4095;
        LastRecEdit->setText("4095");
    }
    binding_ = false;
    // The receiver is at least 1 by now, so this matters for the final receiver, where a negative
    // number becomes 0.
    receiver = std::max<qint64>(receiver, 0);
    final = std::max<qint64>(final, 0);
    if (!typeKept)
        settings_[4] = quint8(TypeComboBox->currentIndex());
    // Only bit 0 changes: 0x84 with the box checked becomes 0x85.
    settings_[5] = quint8((settings_[5] & 0xFE) | (CompatCheckBox->isChecked() ? 1 : 0));
    PutLe16(settings_ + 2, quint16(receiver));
    PutLe16(settings_, quint16(final));
    Modified = false;
    if (OnApplied)
        OnApplied(0, 0);
}
