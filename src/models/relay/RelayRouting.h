#pragma once
// The relay/router's routing settings (parameter type 87, 6 bytes): a
// stationary router at an object, or a base router at the station that, in
// compatibility mode, passes the packets sent to the receiver on to the final
// receiver.  Bytes 0-1 final receiver, 2-3 receiver, 4 router type, 5 bit 0
// compatibility mode (bits 1-7 kept).

#include "pages/EditForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TCompForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TCompForm(TCommForm* owner = nullptr);

    void BindSettings(quint8* settings);
    // The addresses are checked while they are shown (a base router in
    // compatibility mode); hidden ones are kept, limited to 4095.
    void Apply() override;
    void Revert() override;

    void TypeComboBoxClick();
    void CompatCheckBoxClick();
    // Whether the two address fields are shown.
    bool AddressesShown() const;

    QComboBox* TypeComboBox;
    QCheckBox* CompatCheckBox;
    QLineEdit* ReceiverEdit;
    QLineEdit* LastRecEdit;
    QLabel* ReceiverLabel;
    QLabel* LastRecLabel;

private:
    quint8* settings_ = nullptr;
    bool binding_ = false;
};
