#pragma once
// The page of the Ethernet-RS485 module (device type 51).  Its configuration
// is one 32-byte settings block: bytes 2-9 the record of type 94 (the RS-485
// side), bytes 10-31 the record of type 93 (the network side); bytes 0-1
// travel only in configuration files.  On the "UDP" link the module is read
// and written through the UDP session; on the other links through the
// configuration queue like any device.

#include "models/large/editors/StatusForms.h"
#include "pages/CommForm.h"

#include <functional>
#include <optional>
#include <utility>

class TEthSetForm;

// The module's small status panel: supply voltage, GSM figures and five
// inputs, polled with the state block 128 while shown.
class TStatistZymForm : public TLargeStatusForm
{
    Q_OBJECT
public:
    static constexpr int RecordLength = 10;
    explicit TStatistZymForm(TSessionEngine* main);
};

class TTovrinEthernet : public TCommForm
{
    Q_OBJECT
public:
    static constexpr int TypeCodeValue = 51;
    static const TConfigLayout& Layout();

    explicit TTovrinEthernet(TSessionEngine* main);

    void BuildTree(QTreeWidget* tree) override;
    void TreeChange(QTreeWidgetItem* node) override;
    void ControlViewChange(QTreeWidgetItem* node) override;
    void SelectFirstStateNode() override;
    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override;
    void OnStateReply(const quint8* data, int count, quint8 type, quint8 index) override;
    void WriteSystemSettings(int index, int value) override;
    void ReadAll() override;
    void WriteAll() override;
    void SaveReport(const QString& fileName) override;
    void LoadFromStream(QIODevice& stream, bool format2, quint16 seed) override;
    void InitDefaults() override;

    // The two buttons of the settings editor.
    void WriteCodeAndId();
    void WriteRemoteCode();
    void UdpWriteCodeAndId();
    void UdpWriteRemoteCode();

    // The dialogs of the two buttons (tests replace them): the identifier and
    // the access code; the remote access code.  Nothing when cancelled.
    static std::function<std::optional<std::pair<qint64, qint64>>()> AskCodeAndId;
    static std::function<std::optional<qint64>()> AskRemoteCode;

private:
    bool OnUdp() const;
    std::optional<std::pair<quint16, quint32>> CodeAndIdFromUser();
    std::optional<quint32> RemoteCodeFromUser();
};

void RegisterEthernetPages();
