/*
 * Edits the phone number and object name of a record that belongs to the caller. BindTexts decodes
 * the two fixed-width CP1251 fields into the edits, and Apply writes them back and then runs
 * OnApplied. Show hosts the form first, then binds the record and sets the callback.
 */
#include "editors/DescrFrm.h"

#include "editors/ZoneFunctions.h"
#include "pages/CommForm.h"
#include "pages/TreeNodes.h"
#include "protocol/Cp1251.h"
#include "protocol/InputRecords.h"
#include "protocol/Text.h"

#include <QFormLayout>
#include <QLineEdit>

TDescrFrm::TDescrFrm(TCommForm* owner) : TEditForm(owner), TlfEdit(new QLineEdit), FirmEdit(new QLineEdit)
{
    setWindowTitle("Текстовые описания");
    Tag = KindDescriptions;
    HelpContext = 14;
    // These limits also serve as the field widths in BindTexts and Apply, so a larger value would
    // reach past the field in the record.
    TlfEdit->setMaxLength(DescriptionRecord::PhoneWidth);
    FirmEdit->setMaxLength(DescriptionRecord::NameWidth);
    auto* form = TEditForm::NewFormLayout(this);
    form->addRow("Телефон", TlfEdit);
    form->addRow("Наименование", FirmEdit);
    WatchChanges(this);
}

void TDescrFrm::BindTexts(quint8* record)
{
    record_ = record;
    const DescriptionRecord rec(record);
    TlfEdit->setText(record ? TrimRight(FromCp1251Z(rec.Phone(), TlfEdit->maxLength())) : QString());
    FirmEdit->setText(record ? TrimRight(FromCp1251Z(rec.Name(), FirmEdit->maxLength())) : QString());
    Modified = false;
}

TDescrFrm* TDescrFrm::Show(TCommForm* page, quint8* record)
{
    auto* form = new TDescrFrm(page);
    page->ShowEditor(form);
    form->BindTexts(record);
    form->OnApplied = PageCallback(page, &TCommForm::WriteDescriptions);
    return form;
}

void TDescrFrm::Apply()
{
    // Without a record nothing is stored and OnApplied does not run.
    if (!record_)
        return;
    const DescriptionRecord rec(record_);
    StrCopyPadded(TlfEdit->text(), rec.Phone(), TlfEdit->maxLength());
    StrCopyPadded(FirmEdit->text(), rec.Name(), FirmEdit->maxLength());
    Modified = false;
    if (OnApplied)
        OnApplied(0, 0);
}

void TDescrFrm::Revert()
{
    BindTexts(record_);
}
