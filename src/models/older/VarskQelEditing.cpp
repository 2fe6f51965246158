// The older 16-input page's own editing: the editors it opens itself, its
// set-up of the shared ones (TAlarmPanelPage) and its own single writes.

#include "models/older/VarskQel.h"

#include "app/engine/SessionEngine.h"
#include "editors/AccessEditForm.h"
#include "editors/AddDevFrm.h"
#include "editors/ChanEditFrm.h"
#include "editors/GatewayEdFrm.h"
#include "editors/InputsCfgDlg.h"
#include "editors/OutputEditForm.h"
#include "editors/SetEditForm.h"
#include "editors/TimeForm.h"
#include "editors/UserRecords.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cstring>

const char* const TVarskQel::NoAdministratorText = kNoAdministratorText;

// ---- the page's own editors ------------------------------------------------------------

void TVarskQel::OpenOwnEditor(QTreeWidgetItem* node, int kind, int state)
{
    const int typeCode = main_->DeviceInfo.TypeCode();
    switch (kind) {
    case KindChannel: {
        auto* form = new TChanEditFrm(this);
        ShowEditor(form);
        form->BindChannel(ChannelPeriods(), state, typeCode, model_.GatewayNames, SiblingIndex(node));
        // WriteChannels belongs to the shared base page, so Callback wraps it; the handlers
        // declared by this class go through PageCallback with the page instead.
        form->OnApplied = Callback(&TAlarmPanelPage::WriteChannels);
        return;
    }
    case KindSystem: {
        auto* form = new TTimeForm(this);
        ShowEditor(form);
        form->BindSystem(EventSend(), main_->DeviceInfo.CapabilityBits());
        TSessionEngine* engine = main_;
        // Nothing is requested from the device here: the text comes from the engine's stored
        // device time and its current time, and without a result the field keeps what the form put
        // there.
        if (model_.ClockOnOpen) {
            // The difference of the clock last read, shown in the editor only.
            if (const auto text = TSessionEngine::ClockDifferenceText(engine->DeviceTime, engine->Now()))
                form->DeltaEdit->setText(*text);
        }
        // Null signal and slot drop every connection from the button to the form, so a click runs
        // only the engine call connected below and not a handler of the form as well.
        disconnect(form->ReadTimeButton, nullptr, form, nullptr);
        disconnect(form->SetTimeButton, nullptr, form, nullptr);
        disconnect(form->IDButton, nullptr, form, nullptr);
        connect(form->ReadTimeButton, &QPushButton::clicked, this, [engine] { engine->BeginReadTime(); });
        connect(form->SetTimeButton, &QPushButton::clicked, this, [engine] { engine->BeginWriteTime(); });
        connect(form->IDButton, &QPushButton::clicked, this, [engine] { engine->BeginWriteID(); });
        form->OnApplied = PageCallback(this, &TVarskQel::WriteSystemSettings);
        return;
    }
    case KindAdditional: {
        auto* form = new TAddDevFrm(this);
        ShowEditor(form);
        if (model_.PowerOverRs485)
            form->Sup485->setVisible(true);
        // WriteAdditional tests the same flag, so the measuring settings are written exactly on
        // the models whose editor was bound to them. Keep the two in step.
        if (model_.MeasuringSettings) {
            form->ShowMeasuringControls();
            form->BindOptionsWithMeasuring(ChannelPeriods(), Record(OpMeasureSettings), typeCode,
                                           main_->DeviceInfo.CapabilityBits());
        } else {
            // The capability bits come before the type code here, the reverse of the measuring
            // call above.
            form->BindOptions(ChannelPeriods(), main_->DeviceInfo.CapabilityBits(), typeCode);
        }
        form->OnApplied = PageCallback(this, &TVarskQel::WriteAdditional);
        return;
    }
    default:
        return;
    }
}

// ---- the page's set-up of the shared editors ----------------------------------------------

TSetEditFrm* TVarskQel::NewSetTypeEditor()
{
    auto* form = new TSetEditFrm(this);
    // Without a name function in the model the form keeps its own function names.
    if (model_.ZoneTypeNames)
        form->PageFunctionNames = model_.ZoneTypeNames();
    return form;
}

TInputEditBase* TVarskQel::NewInputEditor() { return new TInputsForm(this); }

void TVarskQel::InputEditorBound(TInputEditBase* editor, int input)
{
    // The cast is unchecked and relies on NewInputEditor creating a TInputsForm; a page that
    // overrides that with another form must override this method too.
    auto* form = static_cast<TInputsForm*>(editor);
    if (model_.SinglePartition) {
        // The zone number is the input's own, the partition the first.
        form->PartNamesCombo->setEnabled(false);
        form->ZoneUpDown->setEnabled(false);
        form->Edit2->setEnabled(false);
        // Inputs count from 0 and zones from 1, so input 4 shows zone 5.
        form->ZoneUpDown->setValue(input + 1);
    } else {
        form->PartNamesCombo->setEnabled(true);
        form->ZoneUpDown->setEnabled(true);
    }
}

TOutputsFormBase* TVarskQel::NewOutputEditor(const QString& presetsDir) { return new TOutputsForm(this, presetsDir); }

std::optional<QStringList> TVarskQel::OutputTypes(int typeCode)
{
    // No value means that the model brings no type list of its own, which differs from returning
    // an empty list.
    if (!model_.OutputTypes)
        return std::nullopt;
    return model_.OutputTypes(typeCode);
}

TGatewayEditBase* TVarskQel::NewGatewayEditor() { return new TGatewayEditFrm(this); }

void TVarskQel::PrepareUserEditor(TAccessEditFrm*, int user)
{
    // The name record is null outside the tables, and the copy below needs it. The mask is
    // replaced as a whole: the value 1 leaves bit 0 set and clears the bits of all other
    // partitions.
    if (model_.SinglePartition && Record(OpPartitionName, 0)) {
        // Opening a user puts it into partition 1, and names partition 1.
        PutLe16(UserPartitionMask(user), 1);
        // The eight characters take one byte each in this code page, and the copy adds the zero
        // that QByteArray keeps behind its data, nine bytes in all.
        const QByteArray first = ToCp1251(QStringLiteral("Раздел 1"));
        std::memcpy(Record(OpPartitionName, 0), first.constData(), size_t(first.size()) + 1);
    }
    // Taken after the mask was forced to partition 1, so that step alone does not count as a
    // change in UserWriting.
    userBefore_ = TUserRecords::Take(user, UserSlots(user));
}

// ---- single writes ---------------------------------------------------------------------------

void TVarskQel::WriteSystemSettings(int, int)
{
    if (model_.SystemWritesChannels)
        WriteRecords({{OpChannels, 0}, {OpEventSend, 0}});
    else
        WriteRecords({{OpEventSend, 0}});
}

void TVarskQel::WriteInput(int input, int partition)
{
    if (!Record(OpInput, input))
        return;
    // The tree and the known mark follow the image, which the editor has already changed, so both
    // are updated even when BeginWrite then refuses the transfer.
    SetChildActive(RootInputs, input, Input(input).Active());
    // What the editor applied is what the device gets, its measuring block
    // included.
    if (Input(input).Kind() != 0)
        measureKnown_.set(size_t(input));
    if (!BeginWrite())
        return;
    QueueInputWrite(input, false);
    // The quick-arm record is indexed by partition, not by input. It joins the queue before
    // RunQueue, so both go out in one session.
    if (model_.InputWritesQuickArm)
        QueueRecordWrite(OpQuickArm, partition);
    main_->RunQueue();
}

void TVarskQel::WriteAdditional(int, int)
{
    if (model_.MeasuringSettings)
        WriteRecords({{OpChannels, 0}, {OpMeasureSettings, 0}});
    else
        WriteRecords({{OpChannels, 0}});
}

// ---- users -----------------------------------------------------------------------------------

void TVarskQel::UserWriting(int user)
{
    // The partition mask goes to the device where the image holds the
    // device's (or a file's) mask, or the editor changed it.
    const bool maskChanged =
        userBefore_.User == user && userBefore_.Mask != TUserRecords::Take(user, UserSlots(user)).Mask;
    // A snapshot of another user never counts as a change. With user 3 opened at mask 1 and edited
    // to 3, the hook runs once for user 3.
    if (maskChanged)
        UserMaskChanged(user);
    // Renewed on each write, so writing the same user again without a further edit finds equal
    // masks and does not call the hook.
    userBefore_ = TUserRecords::Take(user, UserSlots(user));
}
