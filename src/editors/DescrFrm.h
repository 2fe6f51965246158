#pragma once
// TDescrFrm: the text descriptions page (node kind 11): the telephone number
// and the object name of a DescriptionRecord.

#include "pages/EditForm.h"

class QLineEdit;

class TDescrFrm : public TEditForm
{
    Q_OBJECT
public:
    explicit TDescrFrm(TCommForm* owner = nullptr);

    // record: the page's 28-byte DescriptionRecord.
    void BindTexts(quint8* record);
    // Opens the page on the page's DescriptionRecord in its host; an apply
    // ends in the page's WriteDescriptions.
    static TDescrFrm* Show(TCommForm* page, quint8* record);
    void Apply() override;
    void Revert() override;

    QLineEdit* TlfEdit;   // at most 10 characters
    QLineEdit* FirmEdit;  // at most 16 characters

private:
    quint8* record_ = nullptr;
};
