/*
 * Supplies the small radio panel's own forms to the compact page. TreeChange empties the editor
 * area for a null node and leaves other nodes to the base class, whose virtual openers are
 * overridden here. The openers bind a form to image records or hand that to a base helper.
 * Registration ties the page class to the model's class name.
 */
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
    return OpenUserForm<TAcEditFrmXar>(node, User(user));
}

TEditForm* TVarskXar::OpenInputEditor(QTreeWidgetItem* node, int input)
{
    return OpenInputForm<TInputsFormXar>(node, input);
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
    // The fallback applies only when start and width are both 0, giving 146000 + 28000 = 174000
    // kHz as the upper edge. If either is nonzero, both reported values are passed on as they are.
    form->BindChannel(Record(XChannels), channel, reported ? info.RangeStart() : BandStartKHz,
                      reported ? info.RangeWidth() : BandWidthKHz);
    form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteChannels);
    return form;
}

TEditForm* TVarskXar::OpenSystemEditor(QTreeWidgetItem*)
{
    auto* form = OpenSystemForm<TTimeFormXar>();
    // OpenSystemForm can return no form, and then there are no buttons to hook.
    if (form)
        BeginWritesOnButtons(form, true);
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
        // Selecting the node again while its page is still shown keeps that form instead of
        // building another.
        InitPage = new TCtrlInitFrm(this);
        ShowEditor(InitPage);
    }
}

void RegisterSmallRadioPages()
{
    TModelTable::RegisterPageClass(XarModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskXar(m); });
}
