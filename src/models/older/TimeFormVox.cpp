/*
 * Adds the access code button and the remote-control permission to the base system editor.
 * BindSystem keeps the channel block pointer and loads the box from it, Apply writes the box back
 * before the base applies its own fields, and Revert binds again from the stored records.
 */
#include "models/older/TimeFormVox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr int kRemoteByte = 6;
constexpr int kRemoteTypeCode = 48;
}  // namespace

TTimeFormVox::TTimeFormVox(TCommForm* owner) : TTimeForm(owner)
{
    RepeatPeriodUpDown->setRange(1, 255);
    PasswordBut = new QPushButton("Изменить код доступа удаленного управления", this);
    RemoteCheckBox = new QCheckBox("Разрешать удаленное управление", this);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    const int at = layout->indexOf(IDButton) + 1;
    layout->insertWidget(at, PasswordBut);
    layout->insertWidget(at + 1, RemoteCheckBox);
    // Connected to clicked, not toggled: setChecked in BindSystem must not mark the form as
    // modified.
    connect(RemoteCheckBox, &QCheckBox::clicked, this, [this] { Modified = true; });
    RemoteCheckBox->hide();
    Modified = false;
}

void TTimeFormVox::BindSystem(quint8* settings, int capability, quint8* channels, int typeCode)
{
    channels_ = channels;
    typeCode_ = typeCode;
    TTimeForm::BindSystem(settings, capability);
    const bool remote = typeCode_ == kRemoteTypeCode && channels_;
    RemoteCheckBox->setVisible(remote);
    // Without the block, or on another type, the box is unchecked, and the && keeps a null block
    // from being read.
    RemoteCheckBox->setChecked(remote && (channels_[kRemoteByte] & 1));
    Modified = false;
}

void TTimeFormVox::Apply()
{
    // The remote-control bit is the device's only where the box is shown:
    // the other models keep what they have there.
    if (channels_ && typeCode_ == kRemoteTypeCode) {
        if (RemoteCheckBox->isChecked())
            channels_[kRemoteByte] = quint8(channels_[kRemoteByte] | 1);
        else
            channels_[kRemoteByte] = quint8(channels_[kRemoteByte] & ~1);
    }
    TTimeForm::Apply();
}

void TTimeFormVox::Revert()
{
    BindSystem(SettingsRecord(), Option(), channels_, typeCode_);
}
