#pragma once
// TInfoForm: the read-only device information page (node kind 12).

#include "pages/EditForm.h"

class DeviceInfoRecord;
class QLabel;
class QLineEdit;

class TInfoForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TInfoForm(TCommForm* owner = nullptr);

    // The page passes the main window's DeviceInfoRecord.
    void ShowInfo(const DeviceInfoRecord& info);
    // Opens the page for the session's identity record in the page's host.
    static TInfoForm* Show(TCommForm* page);

    QLineEdit* DevName;
    QLineEdit* DevVersion;
    QLineEdit* SoftVersion;
    QLineEdit* Serial;
    QLineEdit* MinF;
    QLineEdit* BandW;
    QLineEdit* NumPartEdit;
    QLabel* MinFLabel;
    QLabel* BandWLabel;
};
