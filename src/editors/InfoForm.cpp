/*
 * Shows a device information record in line edits whose text can be selected and copied but not
 * changed. Show creates the form, hands it to the page as its editor and then fills it through
 * ShowInfo from the main window's record; nothing is written back.
 */
#include "editors/InfoForm.h"

#include "app/engine/SessionEngine.h"
#include "pages/CommForm.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TInfoForm::TInfoForm(TCommForm* owner)
    : TEditForm(owner),
      DevName(new QLineEdit),
      DevVersion(new QLineEdit),
      SoftVersion(new QLineEdit),
      Serial(new QLineEdit),
      MinF(new QLineEdit),
      BandW(new QLineEdit),
      NumPartEdit(new QLineEdit),
      MinFLabel(new QLabel("Мин. частота, кГц:")),
      BandWLabel(new QLabel("Ширина диапазона, кГц:"))
{
    setWindowTitle("Общие свойства");
    Tag = KindInfo;
    HelpContext = 12;
    auto* form = TEditForm::NewFormLayout(this);
    form->addRow("Наименование:", DevName);
    form->addRow("Версия аппаратуры:", DevVersion);
    form->addRow("Версия программы:", SoftVersion);
    form->addRow("Серийный номер:", Serial);
    form->addRow(MinFLabel, MinF);
    form->addRow(BandWLabel, BandW);
    form->addRow("Макс. кол-во разделов", NumPartEdit);
    for (QLineEdit* e : {DevName, DevVersion, SoftVersion, Serial, MinF, BandW, NumPartEdit})
        e->setReadOnly(true);
}

void TInfoForm::ShowInfo(const DeviceInfoRecord& info)
{
    DevName->setText(info.Name().trimmed());
    SoftVersion->setText(info.SoftwareVersion().trimmed());
    QString hardware = info.HardwareVersion().trimmed();
    // The version follows the first separator (codes 30-39, the blank among
    // them) that is not the text's last character.
    for (qsizetype i = 0; i + 1 < hardware.size(); ++i) {
        // In "HW 2.1" the blank at index 2 matches and "2.1" is left. A text without a separator
        // is shown whole.
        const ushort c = hardware.at(i).unicode();
        if (c >= 30 && c <= 39) {
            hardware = hardware.mid(i + 1).trimmed();
            break;
        }
    }
    DevVersion->setText(hardware);
    // A serial number of 0 leaves the field empty, while a partition count of 0 is shown as 1.
    Serial->setText(info.Serial() ? QString::number(info.Serial()) : QString());
    NumPartEdit->setText(QString::number(info.PartitionCount() ? info.PartitionCount() : 1));
    // A range start of 0 hides both range edits and their captions, though the edits are still
    // filled.
    const bool range = info.RangeStart() != 0;
    MinF->setText(QString::number(info.RangeStart()));
    BandW->setText(QString::number(info.RangeWidth()));
    for (QWidget* w : {static_cast<QWidget*>(MinF), static_cast<QWidget*>(MinFLabel), static_cast<QWidget*>(BandW),
                       static_cast<QWidget*>(BandWLabel)})
        w->setVisible(range);
}

// The page must not be null: it is the form's owner, opens it and leads to the record through
// Main().
TInfoForm* TInfoForm::Show(TCommForm* page)
{
    auto* form = new TInfoForm(page);
    page->ShowEditor(form);
    form->ShowInfo(page->Main()->DeviceInfo);
    return form;
}
