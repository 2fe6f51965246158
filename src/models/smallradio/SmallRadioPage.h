#pragma once
// The page of the small radio panel TVarskXar: the compact page with its
// model and its own editors (key users, the small radio input, channel and
// system editors); the state view opens the device initialisation page.

#include "models/compact/CompactPage.h"
#include "models/smallradio/SmallRadioModel.h"

using TSmallRadioPage = TCompactPage;

// The small five-input radio panel, device type 32.
class TVarskXar : public TCompactPage
{
    Q_OBJECT
public:
    // Its single writes run whether or not a device has been read.
    explicit TVarskXar(TSessionEngine* main) : TCompactPage(main, XarModel()) { SingleWritesNeedDevice = false; }

    // The radio band of the panel's transmitter, kHz.
    static constexpr qint64 BandStartKHz = 146000;
    static constexpr qint64 BandWidthKHz = 28000;

    void TreeChange(QTreeWidgetItem* node) override;
    void ControlViewChange(QTreeWidgetItem* node) override;

protected:
    TEditForm* OpenUserEditor(QTreeWidgetItem* node, int user) override;
    TEditForm* OpenInputEditor(QTreeWidgetItem* node, int input) override;
    TEditForm* OpenChannelEditor(QTreeWidgetItem* node, int channel) override;
    TEditForm* OpenSystemEditor(QTreeWidgetItem* node) override;
};

void RegisterSmallRadioPages();
