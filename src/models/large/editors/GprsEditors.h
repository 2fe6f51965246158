#pragma once
// The GPRS and SMS settings pages of the GSM panels: the two SIM cards (type
// 89), the main and reserve server (type 90), the SMS receivers of both SIM
// cards (types 91 and 92) and the SMS delivery settings (type 101); on some
// models an update server (type 99) instead of phones and delivery.  The
// large series and the compact family share this form; their variants differ
// by data.  The application owns these pages, so they keep their page only as a
// guarded pointer and find the records in its image whenever they use them:
// a page that is gone leaves nothing to read or write.

#include "pages/EditForm.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;

class TLargeGprsForm : public TEditForm
{
    Q_OBJECT
public:
    // node: its state index is the first OnApplied value.  page: the GSM page
    // whose image holds the records; a missing record raises
    // "Параметр конфигурации отсутствует.".
    void BindGprs(QTreeWidgetItem* node, TCommForm* page);
    // Never fails.
    void Apply() override;
    void Revert() override;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;  // "SIM карта 1"
    QLineEdit* AccessPointEdit;
    QLineEdit* UserNameEdit;
    QLineEdit* PasswordEdit;
    QLineEdit* SMS1PhoneEdit;
    QLineEdit* SMS2PhoneEdit;
    QWidget* TabSheet2;  // "SIM карта 2"
    QLineEdit* AccessPointEdit2;
    QLineEdit* UserNameEdit2;
    QLineEdit* PasswordEdit2;
    QLineEdit* SMS1PhoneEdit2;
    QLineEdit* SMS2PhoneEdit2;
    QGroupBox* ServerGroupBox;  // "Настройки сервера "
    QLineEdit* SocketEdit;
    QSpinBox* SocketPortUD;
    QLineEdit* PortEdit;
    QLineEdit* AddSocketEdit;
    QSpinBox* AddSocketPortUD;
    QLineEdit* PortEdit2;
    QGroupBox* DeliveryGroupBox;  // "Настройки доставки данных "
    QSpinBox* SMSTelemUpDown;
    QLineEdit* Edit1;
    QComboBox* SMS_GPRS_Mode;
    QCheckBox* SMSLimit;
    QCheckBox* RetrTelem = nullptr;          // null where the model has none
    QLineEdit* UpdateServerEdit = nullptr;  // update server (null where none)
    QSpinBox* UpdatePortUDown = nullptr;
    QLineEdit* UpdatePortEdit = nullptr;

protected:
    struct TVariant
    {
        const char* Caption;
        const char* LimitCaption;  // null: no phones and no delivery group
        // Apply sets bit 7 of byte MarkByte of record (MarkType, 0) of at
        // least MarkSize bytes; MarkType 0: no such mark.
        quint8 MarkType = 0;
        int MarkSize = 0;
        int MarkByte = 0;
        bool RelayTelemetry = true;  // the "relay telemetry by SMS" box (bit 5)
        bool ServerColons = false;   // "Адрес основного сервера:" ...
        bool UpdateServer = false;   // type 99 behind the two servers
        int AddressLimit = 16;       // characters typed in an address (0: any)
    };
    TLargeGprsForm(TCommForm* owner, const TVariant& variant);

private:
    struct TRecords;
    // The records in the page's image; false when one is missing.
    bool Resolve(TRecords* records) const;
    void Load();

    const TVariant variant_;
    QPointer<TCommForm> page_;
    int nodeState_ = 0;
    bool binding_ = false;
};

// 16-input GSM page.
class TGPRSgsmForm : public TLargeGprsForm
{
    Q_OBJECT
public:
    explicit TGPRSgsmForm(TCommForm* owner = nullptr);
};

// 8-input GSM page.
class TGPRSgsmFormJux : public TLargeGprsForm
{
    Q_OBJECT
public:
    explicit TGPRSgsmFormJux(TCommForm* owner = nullptr);
};
