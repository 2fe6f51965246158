#pragma once
// "Параметры шлюза": the editors of one GatewayRecord.  The three editors
// share one form and one way of working; they differ only in the data of
// TGatewayVariant (kinds offered, which fields exist, the frequency unit and
// grid, how the shown kind is chosen).  The editor changes the record only in
// Apply; a field the user did not change keeps its bytes, hidden fields
// (power, frequency bit 31, subnet mask where hidden) included.

#include "pages/EditForm.h"

#include <QStringList>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QWidget;

struct TGatewayVariant
{
    QStringList KindItems;     // items of the kind selector
    bool HasSender = false;    // sender address edits
    bool HasFrequency = false; // frequency edit on the first sheet
    bool FixedHz = false;      // Hz on the 12.5 kHz grid whatever the device type
    bool ShowsPower = false;   // power controls by device type
    bool ShowsSubnetMask = false;
    bool SelectorByDeviceType = false;  // the selector is enabled on some device types
    // -1: the page's kind is shown; otherwise sheet 1 is shown when the
    // gateway index is above this value, else sheet 0.
    int SheetAboveIndex = -1;
};

class TGatewayEditBase : public TEditForm
{
    Q_OBJECT
public:
    enum Sheet : int { RadioSheet = 0, Rs485Sheet = 1, PhoneSheet = 2 };

    // Binds the editor to one gateway: the record inside the page's image,
    // the device type code, the gateway index (reported to OnApplied), the
    // band width and minimum frequency of the device information, and the
    // gateway kind (0 radio or GSM, 1 RS-485, 2 telephone).  A null record
    // leaves the editor unbound.
    void BindGateway(quint8* record, int deviceType, int gatewayIndex, quint32 bandWidth, quint32 minFrequency,
                     int kind);
    void ShowGatewayKind(int kind);
    void Apply() override;
    void Revert() override;

    // ---- state ------------------------------------------------------------------
    quint8* BoundRecord = nullptr;
    int DeviceType = 0;
    int GatewayIndex = 0;
    quint32 BoundBandWidth = 0;
    quint32 BoundMinFrequency = 0;
    int BoundKind = 0;
    // The frequency limits in the unit the edit shows.
    qint64 MinFrequency = 0;
    qint64 BandWidth = 0;

    // ---- components ---------------------------------------------------------------
    QLabel* TypeLabel;
    QComboBox* TypeCombo;
    QStackedWidget* PageControl1;
    QWidget* TabSheet1;  // radio / GSM
    QWidget* TabSheet2;  // RS-485
    QWidget* TabSheet3;  // telephone
    QLineEdit* Edit1;    // sender, radio
    QLineEdit* Edit2;    // receiver, radio
    QLineEdit* Edit3;    // relay, radio
    QLineEdit* Edit11;   // frequency
    QLabel* Label2;      // frequency caption
    QWidget* RPanel;
    QCheckBox* QRPCheckBox;
    QWidget* PowPanel;
    QSpinBox* PowerEdit;  // with its up-down, 0-255
    QWidget* SwPanel;
    QComboBox* PowerComboBox;
    QLineEdit* Edit4;    // sender, RS-485
    QLineEdit* Edit5;    // receiver, RS-485
    QLineEdit* Edit6;    // relay, RS-485
    QLabel* MaskLabel;
    QLineEdit* SubNetMaskEdit2;
    QLineEdit* Edit8;    // sender, telephone
    QLineEdit* Edit9;    // receiver, telephone
    QLineEdit* Edit10;   // relay, telephone
    QComboBox* NumNotebookCombo;

    static QStringList PowerLevels();

public slots:
    void AddrFromEdit2Change();
    void TypeComboClick();
    void PowerEditChange();
    void PowerComboBoxClick();

protected:
    TGatewayEditBase(TCommForm* owner, TGatewayVariant variant);

private:
    enum Power { PowerFlag, PowerValue, PowerLevel };
    Power PowerKind() const;
    bool HertzShown() const;
    qint64 FrequencyGrid() const;
    bool FullWords(int sheet) const;
    QString FrequencyCaption() const;

    TGatewayVariant variant_;
    std::array<QLineEdit*, 3> senders_{};
    std::array<QLineEdit*, 3> receivers_{};
    std::array<QLineEdit*, 3> relays_{};
    std::array<QLabel*, 3> senderLabels_{};
    bool updating_ = false;
    bool kindTouched_ = false;
    bool frequencyTouched_ = false;
    bool radioShown_ = false;  // the radio kind was shown since the bind
    // What the controls showed when their sheet was filled.
    int shownList_ = -1;
};

// The older family's editor: radio, RS-485 and telephone kinds, sender
// address, power and the frequency in kHz or Hz by device type.
class TGatewayEditFrm : public TGatewayEditBase
{
    Q_OBJECT
public:
    explicit TGatewayEditFrm(TCommForm* owner = nullptr);
};

// The 16-input and 8-input radio pages: radio and RS-485, frequency in Hz.
class TGatewayEditFrmVyr : public TGatewayEditBase
{
    Q_OBJECT
public:
    explicit TGatewayEditFrmVyr(TCommForm* owner = nullptr);
};

// The GSM pages: GSM and RS-485, receiver and relay addresses only.
class TGatewayEditFrmVyr_gsm : public TGatewayEditBase
{
    Q_OBJECT
public:
    explicit TGatewayEditFrmVyr_gsm(TCommForm* owner = nullptr);
};
