#pragma once
// The relay family's editors: the system settings of the relay/router
// (TTimeFormQop) and of the transmitter (TTimeFormTX), and a relay/router
// user's access code (TAccCodeQop).  Each edits records inside its page's
// block and stores them only in Apply, after every field has been checked.

#include "pages/EditForm.h"

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidgetItem;

// The fields the two system settings editors share.
class TRelayTimeForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TRelayTimeForm(TCommForm* owner, bool relayRouter);

    QLineEdit* SenderEdit;
    QLineEdit* RecEdit;
    QSpinBox* NumRepeatUpDown;     // with its edit Edit5
    QSpinBox* RepeatPeriodUpDown;  // with its edit Edit6
    QSpinBox* TelemUpDown;         // with its edit Edit3
    QCheckBox* Disable_transmit_eeror_trans;
    QCheckBox* Enable_short_pack;
    QCheckBox* RemoteCheckBox;
    QPushButton* IDButton;
    QPushButton* PasswordBut;

protected:
    // Reads an address field: 1-4095, digits only.
    static int ReadAddress(const QLineEdit* edit, const QString& caption);
    // Fills the shared controls; the option flags are bit 0 short packets,
    // bit 1 transmitter errors, bit 2 remote control.
    void ShowCommon(int sender, int receiver, int repeats, int period, int telemetry, quint8 flags);
    quint8 StoreFlags(quint8 flags) const;
    QFormLayout* form_;
    bool binding_ = false;
};

class TTimeFormQop : public TRelayTimeForm
{
    Q_OBJECT
public:
    explicit TTimeFormQop(TCommForm* owner = nullptr);

    // The 13-byte RelaySystemSettings and the accepted frequencies in Hz.
    void BindSettings(quint8* settings, qint64 maximum, qint64 minimum);
    void Apply() override;
    void Revert() override;
    void RemindCheckBox1Click();

    QLineEdit* FreqEdit;
    QCheckBox* RemindCheckBox1;
    QLineEdit* RemindEdit;

private:
    quint8* settings_ = nullptr;
    qint64 maximum_ = 0;
    qint64 minimum_ = 0;
};

class TTimeFormTX : public TRelayTimeForm
{
    Q_OBJECT
public:
    explicit TTimeFormTX(TCommForm* owner = nullptr);

    // EventSendSettings (3 bytes) and TransmitterSettings (6 bytes).
    void BindSettings(quint8* eventSend, quint8* transmitter);
    void Apply() override;
    void Revert() override;

private:
    quint8* eventSend_ = nullptr;
    quint8* transmitter_ = nullptr;
};

class TAccCodeQop : public TEditForm
{
    Q_OBJECT
public:
    explicit TAccCodeQop(TCommForm* owner = nullptr);

    // The user's node (state index = user index) and its 13-byte record.
    void BindUser(QTreeWidgetItem* node, quint8* record);
    void Apply() override;
    void Revert() override;
    bool HasCode() const;
    void ShowCodeState();
    void SpeedButton4Click();
    void KodeEditExit();

    QLabel* Label3;
    QLineEdit* KodeEdit;
    QToolButton* SpeedButton3;  // shows the code while held down
    QToolButton* SpeedButton4;  // removes the code

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* node_ = nullptr;
    quint8* record_ = nullptr;
};
