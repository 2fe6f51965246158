#pragma once
// TVarskXeb: the compact radio panel (type code 65): five inputs, two outputs
// and five indicators of six functions each, 24 users with 14-byte user
// records, three radio channels and the network groups.

#include "models/compact/CompactPage.h"

// The compact radio panel's model: the 718-byte image and its orders.
const TCompactModel& XebModel();

class TVarskXeb : public TCompactPage
{
    Q_OBJECT
public:
    explicit TVarskXeb(TSessionEngine* main) : TCompactPage(main, XebModel()) {}

protected:
    TEditForm* OpenUserEditor(QTreeWidgetItem* node, int user) override;
    TEditForm* OpenInputEditor(QTreeWidgetItem* node, int input) override;
    TEditForm* OpenChannelEditor(QTreeWidgetItem* node, int channel) override;
    TEditForm* OpenSystemEditor(QTreeWidgetItem* node) override;
    TEditForm* OpenStatePanel() override;
    void KeyReceived(TEditForm* editor, const quint8* key) override;
    void StateReceived(TEditForm* editor, const quint8* data, int count) override;
};

// Registers the compact pages with the model table.
void RegisterCompactPages();
