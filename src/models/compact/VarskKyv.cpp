/*
 * Builds the Kyv device's model on first use and supplies the overrides through which the shared
 * compact page labels its tree, opens its editors and hands them replies. The model carries the
 * counts, names and read order; the Open methods bind forms to it, and received keys and states go
 * to a form only if its type matches. A full read fills the request queue before it starts the
 * transfer.
 */
#include "models/compact/VarskKyv.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "editors/AcEditFrmXar.h"
#include "editors/CompactInputForm.h"
#include "editors/CompactTimeForm.h"
#include "editors/RadioChannelForm.h"
#include "models/compact/CompactGsmPages.h"
#include "models/compact/StatistDetail.h"
#include "pages/TreeNodes.h"

#include <QPushButton>

namespace {
constexpr int kChannelImage = 4;
constexpr int kStateSpacingIp = 5;
constexpr int kStateSpacing = 1;

// The compact radio panel's output functions without the errors of inputs 4
// and 5, and the remote control behind them.
QStringList KyvFunctionNames()
{
    // Positions 18 and 19 drop out, so later names move down by two: position 20 becomes 18. The
    // order matters where a stored function code is looked up by position, and the added name must
    // stay last.
    const QStringList compact = CompactOutputFunctionNames();
    return compact.mid(0, 18) + compact.mid(20) + QStringList{"Дистанционное управление"};
}

TCompactModel MakeKyv()
{
    // Offsets 0-1 hold no record; 191 goes out as the fourth byte of the
    // event settings.
    TCompactModel m = BuildCompactModel("TVarskKyv", {.Inputs = 3, .Outputs = 2, .Relays = 1, .Users = 12,
                                                      .EventGap = true});
    // These assignments must follow the build, which returns a whole model and would overwrite
    // them.
    m.FunctionNames = KyvFunctionNames();
    m.ZoneFunctionNames = TInputsFormKyv::FunctionNames();
    m.ChannelNames = {};  // its one channel is a node of its own
    m.StateFormName = "StatistXemForm";
    m.StateLength = 18;
    m.KeyFormName = "AcEditFrmKyv";
    m.ReportTitleBlanks = 6;
    return m;
}
}  // namespace

const TCompactModel& KyvModel()
{
    // Built at the first call and kept until the program ends, so pages can hold a reference to
    // it.
    static const TCompactModel model = MakeKyv();
    return model;
}

// ---- whole transfers ------------------------------------------------------------

void TVarskKyv::ReadAll()
{
    main_->WriteModeTag = 0;
    main_->QueueReadParam(XSerial, 0);
    main_->QueueReadInfo(InfoName);
    main_->QueueReadInfo(InfoHardware);
    main_->QueueReadInfo(InfoSoftware);
    // A step with Count 12 queues twelve reads, indexes 0 to 11; a Count of 0 queues none.
    for (const TCompactStep& step : model_.ReadList)
        for (int i = 0; i < step.Count; ++i)
            QueueRead(step.Type, i);
    main_->StartTransfer();
}

// ---- the tree -----------------------------------------------------------------------

QString TVarskKyv::OutputText(int output) const
{
    // With one relay, output 0 reads "<1> Выход " and output 1 "<2> Индикатор ".
    return "<" + QString::number(output + 1) + "> " + (output < model_.Relays ? "Выход " : "Индикатор ");
}

QString TVarskKyv::UserText(int user) const
{
    // The number shown starts at 1, while SmallPanelUserText takes the index from 0.
    return "<" + QString::number(user + 1) + "> " + SmallPanelUserText(user, "Польз-тель ");
}

void TVarskKyv::AddModelNodes(QTreeWidget* tree)
{
    AddNode(tree, nullptr, "Канал передачи", KindChannel, kChannelImage, 0);
}

// ---- editors ---------------------------------------------------------------------------

TEditForm* TVarskKyv::OpenUserEditor(QTreeWidgetItem* node, int user)
{
    return OpenUserForm<TAcEditFrmKyv>(node, User(user));
}

TEditForm* TVarskKyv::OpenInputEditor(QTreeWidgetItem* node, int input)
{
    return OpenInputForm<TInputsFormKyv>(node, input);
}

TEditForm* TVarskKyv::OpenChannelEditor(QTreeWidgetItem*, int channel)
{
    return OpenChannelForm<TChEdFrmKyv>(channel);
}

TEditForm* TVarskKyv::OpenSystemEditor(QTreeWidgetItem*)
{
    // Without a form there are no buttons to connect, so the null goes back before they are
    // touched.
    auto* form = OpenSystemForm<TTimeFormKyv>();
    if (!form)
        return nullptr;
    // The identifier goes with the access code; the password button
    // changes the remote access code.
    RunOnClick(form->IDButton, this, &TVarskKyv::WriteIdAndCode);
    RunOnClick(form->PasswordBut, this, &TVarskKyv::ChangeRemoteCode);
    return form;
}

TEditForm* TVarskKyv::OpenStatePanel()
{
    auto* panel = new TStatistXemForm(main_, FireInputs());
    AdoptEditor(panel);
    // The panel polls every Spacing + 2 ticks: every 7 over IP, every 3 on other links. The
    // constructor does not take this value, so it is set before the panel is shown.
    panel->Spacing = main_->IsIPLink() ? kStateSpacingIp : kStateSpacing;
    ShowEditor(panel);
    return panel;
}

void TVarskKyv::KeyReceived(TEditForm* editor, const quint8* key)
{
    if (auto* form = dynamic_cast<TAcEditFrmKyv*>(editor))
        form->AssignReadKey(key);
}

// The reply's length is dropped and ShowState takes none, so data must hold the full 18 bytes: 7 +
// 3 × 3 for the inputs, plus 2 for guard mode.
void TVarskKyv::StateReceived(TEditForm* editor, const quint8* data, int)
{
    if (auto* panel = dynamic_cast<TStatistXemForm*>(editor))
        panel->ShowState(data);
}

// ---- registration ----------------------------------------------------------------------

void RegisterKyvPages()
{
    TModelTable::RegisterPageClass(KyvModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskKyv(m); });
}
