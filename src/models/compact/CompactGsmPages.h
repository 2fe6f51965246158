#pragma once
// The compact GSM panel (TVarskXebGSM, type codes 49, 58, 67, 73), the small
// GSM panel (TWyv, 61 and 68) and the small radio panel (TQad, 63): the
// compact page with their own layouts and what differs.  The two GSM pages
// share a GPRS settings node, a device state node with the detailed status
// panel, the information node that clears the radio range minimum, and the
// remote access code button.

#include "models/compact/CompactGsmModels.h"
#include "models/compact/CompactPage.h"

#include <functional>
#include <optional>
#include <vector>

class TCompactTimeForm;
class TStatistDetailForm;

class TCompactGsmPage : public TCompactPage
{
    Q_OBJECT
public:
    struct TGsmVariant
    {
        // The GPRS editor and the records its apply writes.
        TEditForm* (*MakeGprs)(TCommForm* owner, QTreeWidgetItem* node);
        std::vector<TCompactStep> (*GprsWrites)(bool code61);
        // The detailed status panel, made with the fire-input flags.
        TStatistDetailForm* (*MakePanel)(TSessionEngine* main, const std::vector<bool>& fire);
        // The system settings page.
        TCompactTimeForm* (*MakeSystem)(TCommForm* owner);
        // The lengths of the state records: shown as they come, and the
        // older firmware's shorter record that the page converts.
        int StateLength;
        int ShortStateLength;
        const char* RemoteCodePrompt;
        const char* RemoteCodeRefused;
    };

    TCompactGsmPage(TSessionEngine* main, const TCompactModel& model, const TGsmVariant& variant);

    void TreeChange(QTreeWidgetItem* node) override;
    void OnStateReply(const quint8* data, int count, quint8 type, quint8 index) override;
    bool UserInUse(int user) override;

    void WriteGprsSettings(int index, int);
    // Asks for the remote access code and writes it (type 55); the login
    // code stays.
    void ChangeRemoteCode();
    // The type code decides the records of the small GSM panel: code 61
    // has no second SIM card phones and no delivery settings.
    bool Code61() const;

protected:
    // The user, input and system editors of the GSM pages.
    TEditForm* OpenUserEditor(QTreeWidgetItem* node, int user) override;
    TEditForm* OpenInputEditor(QTreeWidgetItem* node, int input) override;
    TEditForm* OpenSystemEditor(QTreeWidgetItem* node) override;
    void KeyReceived(TEditForm* editor, const quint8* key) override;
    TEditForm* OpenOtherEditor(QTreeWidgetItem* node, int kind) override;
    void AddModelNodes(QTreeWidget* tree) override;
    void AddTrailingNodes(QTreeWidget* tree) override;
    // Opens the detailed status panel; spacing: the poll spacing to set, or
    // none to leave the panel's own.
    TEditForm* OpenDetailPanel(std::optional<int> spacing);
    // The older firmware's record in the layout the panel reads.
    virtual std::vector<quint8> ConvertShortState(const quint8* data) = 0;
    virtual void ShortStateShown(TStatistDetailForm*) {}

    const TGsmVariant& gsm_;
};

class TVarskXebGSM : public TCompactGsmPage
{
    Q_OBJECT
public:
    explicit TVarskXebGSM(TSessionEngine* main);

    // The model's counts, and no radio range minimum.
    void InitDefaults() override;
    QString OutputText(int output) const override;
    void SelectFirstStateNode() override;
    void ControlViewChange(QTreeWidgetItem* node) override;
    // The current layout, or the two older ones converted.
    void LoadFromStream(QIODevice& stream, bool format2, quint16 seed) override;

protected:
    int OutputNodes() const override;
    std::vector<quint8> ConvertShortState(const quint8* data) override;
    void ShortStateShown(TStatistDetailForm* panel) override;
};

class TWyv : public TCompactGsmPage
{
    Q_OBJECT
public:
    explicit TWyv(TSessionEngine* main);

    QString OutputText(int output) const override;
    QString UserText(int user) const override;
    bool UserHasCode(int user) override;
    bool UserInUse(int user) override;
    QString DeviceAddressText() override { return "???"; }
    void ControlViewChange(QTreeWidgetItem* node) override;

protected:
    std::vector<TCompactStep> ReadSteps() const override;
    std::vector<TCompactStep> WriteSteps() const override;
    std::vector<quint8> ConvertShortState(const quint8* data) override;
};

class TQad : public TCompactPage
{
    Q_OBJECT
public:
    explicit TQad(TSessionEngine* main);

    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override;
    QString OutputText(int output) const override;
    QString UserText(int user) const override;
    bool UserInUse(int user) override;

protected:
    TEditForm* OpenUserEditor(QTreeWidgetItem* node, int user) override;
    TEditForm* OpenInputEditor(QTreeWidgetItem* node, int input) override;
    TEditForm* OpenChannelEditor(QTreeWidgetItem* node, int channel) override;
    TEditForm* OpenSystemEditor(QTreeWidgetItem* node) override;
    TEditForm* OpenStatePanel() override;
    void KeyReceived(TEditForm* editor, const quint8* key) override;
    void StateReceived(TEditForm* editor, const quint8* data, int count) override;
};

// The user names of the small panels: "Пользователь n" (or another word)
// with the roles of users 9-12.
QString SmallPanelUserText(int user, const QString& word = "Пользователь ");

void RegisterCompactGsmPages();
