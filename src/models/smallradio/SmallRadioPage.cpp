#include "models/smallradio/SmallRadioPage.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "editors/AcEditFrmXar.h"
#include "editors/ChEdFrmXar.h"
#include "editors/InputsFormXar.h"
#include "editors/TimeFormXar.h"
#include "firmware/DeviceInit.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"

#include <QPushButton>

void TVarskXar::TreeChange(QTreeWidgetItem* node)
{
    if (!node) {
        ShowEditor(nullptr);
        return;
    }
    TCompactPage::TreeChange(node);
}

TEditForm* TVarskXar::OpenUserEditor(QTreeWidgetItem* node, int user)
{
    auto* form = new TAcEditFrmXar(this);
    ShowEditor(form);
    form->BindUser(node, User(user));
    form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteUser);
    return form;
}

TEditForm* TVarskXar::OpenInputEditor(QTreeWidgetItem* node, int input)
{
    auto* form = new TInputsFormXar(this);
    ShowEditor(form);
    form->BindInput(node, Record(XInput, input), input);
    form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteInput);
    return form;
}

TEditForm* TVarskXar::OpenChannelEditor(QTreeWidgetItem*, int channel)
{
    auto* form = new TChEdFrmXar(this);
    ShowEditor(form);
    const DeviceInfoRecord& info = main_->DeviceInfo;
    // The panel's transmitter works in the 146-174 MHz band: where the
    // device has reported no range (a configuration made or loaded without
    // it), the channel is checked against that band.
    const bool reported = info.RangeStart() != 0 || info.RangeWidth() != 0;
    form->BindChannel(Record(XChannels), channel, reported ? info.RangeStart() : BandStartKHz,
                      reported ? info.RangeWidth() : BandWidthKHz);
    form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteChannels);
    return form;
}

TEditForm* TVarskXar::OpenSystemEditor(QTreeWidgetItem*)
{
    quint8* events = Record(XEventSend);
    quint8* channels = Record(XChannels);
    if (!events || !channels)
        return nullptr;
    auto* form = new TTimeFormXar(this);
    ShowEditor(form);
    form->BindSystem(events, channels);
    TSessionEngine* main = main_;
    connect(form->IDButton, &QPushButton::clicked, form, [main] { main->BeginWriteID(); });
    if (form->PasswordBut)
        connect(form->PasswordBut, &QPushButton::clicked, form, [main] { main->BeginWriteAccessCode(); });
    form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteSystemSettings);
    return form;
}

void TVarskXar::ControlViewChange(QTreeWidgetItem* node)
{
    if (!node) {
        ShowEditor(nullptr);
        return;
    }
    if (NodeKind(node) != KindNone)
        return;
    // The state view's node opens the device initialisation page.
    if (!InitPage || !host_ || host_->ShownEditor() != InitPage) {
        InitPage = new TCtrlInitFrm(this);
        ShowEditor(InitPage);
    }
}

void RegisterSmallRadioPages()
{
    TModelTable::RegisterPageClass(XarModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskXar(m); });
}
