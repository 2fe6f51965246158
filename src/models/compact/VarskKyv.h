#pragma once
// TVarskKyv: the Kyv radio device (type code 34), a small twin of the
// compact radio panel: 3 inputs, one output and one indicator of six
// functions each, 12 users identified by a 6-byte key, one radio channel and
// no network groups.  Its system page writes the system identifier with the
// access code and the remote access code.

#include "models/compact/CompactPage.h"

// The Kyv radio device's model: the 221-byte image and its orders.
const TCompactModel& KyvModel();

class TVarskKyv : public TCompactPage
{
    Q_OBJECT
public:
    explicit TVarskKyv(TSessionEngine* main) : TCompactPage(main, KyvModel()) {}

    // The read has no heading and leaves the radio range alone.
    void ReadAll() override;
    QString DeviceAddressText() override { return "???"; }
    void ShowServicePage() override {}
    QString OutputText(int output) const override;
    QString UserText(int user) const override;

protected:
    void AddModelNodes(QTreeWidget* tree) override;
    TEditForm* OpenUserEditor(QTreeWidgetItem* node, int user) override;
    TEditForm* OpenInputEditor(QTreeWidgetItem* node, int input) override;
    TEditForm* OpenChannelEditor(QTreeWidgetItem* node, int channel) override;
    TEditForm* OpenSystemEditor(QTreeWidgetItem* node) override;
    TEditForm* OpenStatePanel() override;
    void KeyReceived(TEditForm* editor, const quint8* key) override;
    void StateReceived(TEditForm* editor, const quint8* data, int count) override;
};

void RegisterKyvPages();
