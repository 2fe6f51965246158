#pragma once
// The page of the small radio panels (TVarskXar and its kin): one image
// described by the model's layout, the configuration tree, the editors of its
// nodes with the single writes that follow them, whole reads and writes, the
// configuration file (the base's) and the text report.

#include "models/smallradio/SmallRadioModel.h"
#include "protocol/CompactRecords.h"
#include "protocol/Records.h"

#include <QPointer>
#include <array>

class QTreeWidget;
class QTreeWidgetItem;
class TCtrlInitFrm;

class TSmallRadioPage : public TCommForm
{
    Q_OBJECT
public:
    TSmallRadioPage(TSessionEngine* main, const TSmallRadioModel& model);

    const TSmallRadioModel& Model() const { return model_; }

    // ---- records of the image (null outside the tables) ----------------------
    CompactInputRecord Input(int input) { return CompactInputRecord(Record(XInput, input)); }
    KeyRecord Key(int user) { return KeyRecord(Record(XKey, user)); }
    PackedOutputFunctionRecord OutputFunction(int output, int function);
    RadioChannelBlock Channels() { return RadioChannelBlock(Record(XChannels)); }
    CompactEventSettings EventSettings() { return CompactEventSettings(Record(XEventSend)); }

    // The output editor's work area: one partition byte, then the output's
    // functions as 14-byte records.
    static constexpr int kWorkFunctions = 6;
    std::array<quint8, 1 + kWorkFunctions * OutputFunctionRecord::Size> OutputWork{};
    // Unpacks output o's packed functions into the work area, and back.
    void UnpackOutput(int output);
    void PackOutput(int output);

    // ---- page interface --------------------------------------------------------
    void InitDefaults() override;
    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override;
    bool UserHasCode(int user) override;
    void ReadAll() override;
    void WriteAll() override;
    QString DeviceAddressText() override;
    void SaveReport(const QString& fileName) override;
    // The report's lines; throws TFileError when a record holds a code beyond
    // its names.
    QStringList ReportLines(const QDateTime& now);

    // ---- tree and editors ------------------------------------------------------
    void BuildTree(QTreeWidget* tree) override;
    void TreeChange(QTreeWidgetItem* node) override;
    void ControlViewChange(QTreeWidgetItem* node) override;
    // Output k's tree text: "<k+1> Выход k+1" or "<k+1> Индикатор n".
    QString OutputText(int output) const;
    // The group node (kind 10) of the host's tree with that image, or null.
    QTreeWidgetItem* RootNode(int image) const;

    void WriteInput(int input, int) override;
    void WriteOutput(int output, int) override;
    void WriteChannels(int, int) override;
    void WriteSystemSettings(int, int) override;
    void WriteUser(int user, int) override;

    // The initialisation page shown for the state view's node, while shown.
    QPointer<TCtrlInitFrm> InitPage;

protected:
    const TSmallRadioModel& model_;

private:
    void QueueSteps(const std::vector<TSmallRadioStep>& steps, bool reads);
    void WriteRecords(std::initializer_list<std::pair<quint8, int>> records);
    void SetChildActive(int rootImage, int child, bool active);
};

// The small five-input radio panel, device type 32.
class TVarskXar : public TSmallRadioPage
{
    Q_OBJECT
public:
    explicit TVarskXar(TSessionEngine* main) : TSmallRadioPage(main, XarModel()) {}
};

void RegisterSmallRadioPages();
