#pragma once
// The page of the Zuk GSM panel (type codes 60 and 64): a layout of its own
// among the compact pages.  One 500-byte image holds 2 inputs, 24 user keys,
// 2 outputs with 6 packed functions each, the system record, a GSM and an
// RS-485 gateway slot, 2 SIM cards, the main and reserve server, the update
// server, the channel settings, the modem settings and the network groups.
// Several records are read under another type than they are written (users
// 45/5, the system record 63/9) and the system record is also written 29
// bytes long, with both gateway slots behind it.  The page is the compact
// page with its own model; it adds the gateway, GPRS and modem nodes.

#include "models/compact/CompactPage.h"

#include <array>

enum ZukParam : quint8 {
    ZukKey = 5,
    ZukOutputFunction = 7,
    ZukSystem = 9,
    ZukGateway = 10,
    ZukSerial = 17,
    ZukLocalCode = 37,
    ZukInput = 42,
    ZukKeyRead = 45,
    ZukRemoteCode = 55,
    ZukSystemRead = 63,
    ZukChannels = 64,
    ZukSim = 89,
    ZukServer = 90,
    ZukModem = 94,
    ZukGroup = 97,
    ZukGroups = 98,
    ZukUpdateServer = 99,
};

class TVarskZuk : public TCompactPage
{
    Q_OBJECT
public:
    static constexpr int BlockSize = 500;
    static constexpr int Inputs = 2;
    static constexpr int Outputs = 2;
    static constexpr int FunctionsPerOutput = 6;
    static constexpr int Users = 24;
    static constexpr int Gateways = 2;
    static constexpr int SystemOffset = 256;
    static constexpr int SystemWithGateways = 29;  // the system record and both gateway slots
    static constexpr int OutputPartitionOffset = 250;
    static constexpr int GroupCountOffset = 498;   // half the number of groups, u16
    static const TCompactModel& ZukModel();
    static const TConfigLayout& ZukLayout() { return ZukModel().Layout; }

    explicit TVarskZuk(TSessionEngine* main);

    // The gateway names the channel editor offers (the form's hidden list).
    const QStringList& GNames_Vyr_gsm;
    // The gateway editor works on a whole 13-byte GatewayRecord; the page
    // keeps 12 bytes per slot, so the editor gets this scratch copy and only
    // its first 12 bytes go back into the slot.
    std::array<quint8, GatewayRecord::Size> GatewayWork{};

    // ---- page interface --------------------------------------------------------
    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override;
    QString DeviceAddressText() override;
    void ShowServicePage() override {}

    // ---- writes ----------------------------------------------------------------
    void WriteGateway(int gateway, int) override;
    void WriteGprsSettings(int, int);
    void WriteModemSettings(int, int);

    // The system page's two code buttons.
    void ChangeLocalCode();
    void ChangeRemoteCode();

protected:
    std::vector<TCompactStep> ReadSteps() const override;
    TEditForm* OpenUserEditor(QTreeWidgetItem* node, int user) override;
    TEditForm* OpenInputEditor(QTreeWidgetItem* node, int input) override;
    TEditForm* OpenOutputEditor(QTreeWidgetItem* node, int output) override;
    TEditForm* OpenChannelEditor(QTreeWidgetItem* node, int channel) override;
    TEditForm* OpenSystemEditor(QTreeWidgetItem* node) override;
    // "Настройки GPRS", "Модем" and the gateways.
    TEditForm* OpenOtherEditor(QTreeWidgetItem* node, int kind) override;
    TEditForm* OpenStatePanel() override;
    void KeyReceived(TEditForm* editor, const quint8* key) override;
    void StateReceived(TEditForm* editor, const quint8* data, int count) override;
    void AddModelNodes(QTreeWidget* tree) override;

private:
    void ChangeCode(const QString& prompt, qint64 maximum, const QString& message, quint8 type);
};

void RegisterZukPages();
