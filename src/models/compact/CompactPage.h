#pragma once
// The page of the compact panels (TVarskXeb, TVarskXar and their kin): one
// image described by the model's layout, the configuration tree, the editors
// of its nodes with the single writes that follow them, whole reads and
// writes, the network groups, state and key replies, the configuration file
// and the text report.  A model class gives its table and opens its own
// editors (the Open... hooks); everything else is shared.

#include "models/compact/CompactModel.h"
#include "protocol/CompactRecords.h"
#include "protocol/Records.h"

#include <QPointer>
#include <QStringList>
#include <array>
#include <type_traits>
#include <vector>

class QDateTime;
class QTreeWidget;
class QTreeWidgetItem;
class TCompactTimeForm;
class TCtrlInitFrm;
class TEditForm;

class TCompactPage : public TCommForm
{
    Q_OBJECT
public:
    TCompactPage(TSessionEngine* main, const TCompactModel& model);

    const TCompactModel& Model() const { return model_; }

    // ---- records of the image (null outside the tables) ----------------------
    CompactInputRecord Input(int input) { return CompactInputRecord(Record(model_.InputType, input)); }
    // The user's record (6 or 14 bytes) and the six key bytes inside it.
    quint8* User(int user) { return Record(XKey, user); }
    KeyRecord Key(int user);
    PackedOutputFunctionRecord OutputFunction(int output, int function);
    RadioChannelBlock Channels() { return RadioChannelBlock(Record(XChannels)); }
    CompactEventSettings EventSettings() { return CompactEventSettings(Record(XEventSend)); }
    // One flag per input: its zone function is a fire zone (3 passive, 4
    // active); the detailed status panels show those inputs as fire inputs.
    std::vector<bool> FireInputs();

    // The output editor's work area (OutputWorkCopy): one partition byte,
    // then the output's functions as 14-byte records.
    static constexpr int kWorkFunctions = 6;
    std::array<quint8, 1 + kWorkFunctions * OutputFunctionRecord::Size> OutputWork{};
    // Unpacks output o's packed functions into the work area, and back.
    void UnpackOutput(int output);
    void PackOutput(int output);

    // ---- page interface --------------------------------------------------------
    void InitDefaults() override;
    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override;
    void OnStateReply(const quint8* data, int count, quint8 type, quint8 index) override;
    void OnKeyReply(const quint8* data, int count, quint8 type, quint8 index) override;
    bool UserHasCode(int user) override;
    // Whether a user node shows as in use (by default: it has a key).
    virtual bool UserInUse(int user);
    void ReadAll() override;
    void WriteAll() override;
    QString DeviceAddressText() override;
    void ShowServicePage() override;
    void LoadFromStream(QIODevice& stream, bool format2, quint16 seed) override;
    void SaveReport(const QString& fileName) override;
    // The report's lines; throws TFileError when composing fails.
    QStringList ReportLines(const QDateTime& now);

    // Queues the write of one record as the device takes it (the group
    // count doubled); size > 0 sends that many bytes from the record's place.
    // False when the record or the bytes have no place in the image.
    bool QueueRecordWrite(quint8 type, int index = 0, int size = 0);
    // The prologue of a whole transfer of the models that read no radio
    // range: the serial number and the identity texts.
    void BeginExchange();

    // ---- tree and editors ------------------------------------------------------
    void BuildTree(QTreeWidget* tree) override;
    void TreeChange(QTreeWidgetItem* node) override;
    void ControlViewChange(QTreeWidgetItem* node) override;
    // Output k's tree text: "<k+1> Выход k+1" or "<k+1> Индикатор n".
    virtual QString OutputText(int output) const;
    // The output nodes of the tree (by default every output of the model).
    virtual int OutputNodes() const;
    virtual QString UserText(int user) const;
    // The group node (kind 10) of the host's tree with that image, or null.
    QTreeWidgetItem* RootNode(int image) const;

    void WriteInput(int input, int) override;
    void WriteOutput(int output, int) override;
    void WriteChannels(int, int) override;
    void WriteSystemSettings(int, int) override;
    void WriteUser(int user, int) override;

    // The initialisation page while shown.
    QPointer<TCtrlInitFrm> InitPage;

protected:
    // The input editor of the page's kind bound to an input; OK writes it.
    template <class Form>
    TEditForm* OpenInputForm(QTreeWidgetItem* node, int input)
    {
        auto* form = new Form(this);
        ShowEditor(form);
        form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteInput);
        form->BindInput(node, Record(XInput, input), input);
        return form;
    }
    // The radio channel editor of the page's kind with the device's radio
    // range; OK writes the channel block.
    template <class Form>
    TEditForm* OpenChannelForm(int channel)
    {
        auto* form = new Form(this);
        ShowEditor(form);
        form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteChannels);
        const DeviceInfoRecord& info = Info();
        form->BindChannel(Record(XChannels), channel, info.RangeStart(), info.RangeWidth());
        return form;
    }

    // The user editor of the page's kind bound to the node and the rest of
    // bind (the whole user table and its count, or the user's own record);
    // OK writes the user.
    template <class Form, class... Bind>
    TEditForm* OpenUserForm(QTreeWidgetItem* node, Bind... bind)
    {
        auto* form = new Form(this);
        ShowEditor(form);
        form->BindUser(node, bind...);
        form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteUser);
        return form;
    }
    // The system settings page of the page's kind (see ShowSystemForm); null,
    // and nothing shown, where the image lacks the event settings or the
    // channel block.
    template <class Form>
    Form* OpenSystemForm(bool showGroups = true)
    {
        if (!Record(XEventSend) || !Record(XChannels))
            return nullptr;
        auto* form = new Form(this);
        ShowSystemForm(form, showGroups);
        return form;
    }
    // Shows the system settings page bound to the event settings, the
    // channel block and the network groups the image holds (their controls
    // shown with showGroups); OK writes the system records.
    void ShowSystemForm(TCompactTimeForm* form, bool showGroups);
    // The system page's identifier button starts the identifier write; with
    // accessCode its password button (where it has one) the access code's.
    void BeginWritesOnButtons(TCompactTimeForm* form, bool accessCode);
    // A click on the button (none: nothing) runs the page's method while the
    // page lives.
    template <class Page, class Button>
    static void RunOnClick(Button* button, std::type_identity_t<Page>* page, void (Page::*method)())
    {
        if (!button)
            return;
        const QPointer<Page> self(page);
        QObject::connect(button, &Button::clicked, button, [self, method] {
            if (self)
                (self.data()->*method)();
        });
    }

    // The identity record of the session the page belongs to.
    const DeviceInfoRecord& Info() const;

    // The read and write lists (by default the model's).
    virtual std::vector<TCompactStep> ReadSteps() const { return model_.ReadList; }
    virtual std::vector<TCompactStep> WriteSteps() const { return model_.WriteList; }

    // The editors of a model: each opens, shows and binds its editor for the
    // node and returns it (null: the node has none and the panel empties).
    virtual TEditForm* OpenUserEditor(QTreeWidgetItem* node, int user);
    // By default the output editor on the work copy (OutputWork).
    virtual TEditForm* OpenOutputEditor(QTreeWidgetItem* node, int output);
    virtual TEditForm* OpenInputEditor(QTreeWidgetItem* node, int input);
    virtual TEditForm* OpenChannelEditor(QTreeWidgetItem* node, int channel);
    virtual TEditForm* OpenSystemEditor(QTreeWidgetItem* node);
    // Node kinds of a model's own (GPRS settings, device state ...).
    virtual TEditForm* OpenOtherEditor(QTreeWidgetItem* node, int kind);
    // The live state panel of the state view's first node.
    virtual TEditForm* OpenStatePanel();
    // A shown editor receives a key the device read.
    virtual void KeyReceived(TEditForm* editor, const quint8* key);
    // A shown state panel receives a state record.
    virtual void StateReceived(TEditForm* editor, const quint8* data, int count);
    // Nodes a model adds behind the system settings and at the end.
    virtual void AddModelNodes(QTreeWidget* tree);
    virtual void AddTrailingNodes(QTreeWidget* tree);

    // The single write of a group of records after an editor applied.
    void WriteRecords(std::initializer_list<std::pair<quint8, int>> records);
    void WriteGroup(const std::vector<TCompactStep>& steps);
    // The records (index 0) of those types, as a single write.
    void WriteTypes(const std::vector<quint8>& types);
    // Queues the writes of the steps (no session, no start).
    void WriteStepsQueued(const std::vector<TCompactStep>& steps);
    void SetChildActive(int rootImage, int child, bool active);

    const TCompactModel& model_;
};
