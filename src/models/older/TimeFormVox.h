#pragma once
// "Системные настройки" of the RS-485 variant: the older family's system
// settings with the remote access code button and, on type 48, the
// permission of remote control (bit 0 of the channel block's byte 6).

#include "editors/TimeForm.h"

class TTimeFormVox : public TTimeForm
{
    Q_OBJECT
public:
    explicit TTimeFormVox(TCommForm* owner = nullptr);

    // settings: EventSendSettings (4 bytes); capability: the capability
    // byte; channels: the ChannelPeriodsBlock; typeCode: the device's.
    void BindSystem(quint8* settings, int capability, quint8* channels, int typeCode);
    void Apply() override;
    void Revert() override;

    QPushButton* PasswordBut;
    QCheckBox* RemoteCheckBox;

private:
    quint8* channels_ = nullptr;
    int typeCode_ = 0;
};
