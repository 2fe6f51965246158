/*
 * Builds the Xeb panel's model on first use and gives the shared compact page the editors and
 * reply handlers of this panel. Editors work on the page's records, while keys and state replies
 * arrive later and are passed on only when the given editor has the matching type; otherwise they
 * are dropped.
 */
#include "models/compact/VarskXeb.h"

#include "app/engine/ModelTable.h"
#include "editors/AcEditFrmXeb.h"
#include "editors/CompactInputForm.h"
#include "editors/CompactTimeForm.h"
#include "editors/RadioChannelForm.h"
#include "editors/SmallStatusForms.h"
#include "pages/TreeNodes.h"

namespace {
TCompactModel MakeXeb()
{
    // Offsets 0-1 and 685 hold no record; 685 goes out as the fourth byte of
    // the event settings, 716 (the group count's low byte) as the second of
    // the group number.
    TCompactModel m = BuildCompactModel("TVarskXeb", {.Inputs = 5, .Outputs = 7, .Relays = 2, .Users = 24,
                                                      .UserRecords = true, .EventGap = true, .Groups = true});
    m.StateFormName = "StatistXebForm";
    m.StateLength = 22;
    m.KeyFormName = "AcEditFrmXeb";
    return m;
}
}  // namespace

const TCompactModel& XebModel()
{
    // One shared instance, built at the first call; registration and page construction both use
    // it.
    static const TCompactModel model = MakeXeb();
    return model;
}

// ---- editors ---------------------------------------------------------------------

TEditForm* TVarskXeb::OpenUserEditor(QTreeWidgetItem* node, int)
{
    // The user index is ignored: the editor gets the first user's record and the count of 24, so
    // it works on the whole table, and those records must lie one after another.
    return OpenUserForm<TAcEditFrmXeb>(node, Record(XKey, 0), model_.Users);
}

TEditForm* TVarskXeb::OpenInputEditor(QTreeWidgetItem* node, int input)
{
    return OpenInputForm<TInputsFormXeb>(node, input);
}

TEditForm* TVarskXeb::OpenChannelEditor(QTreeWidgetItem*, int channel)
{
    return OpenChannelForm<TChEdFrmXeb>(channel);
}

TEditForm* TVarskXeb::OpenSystemEditor(QTreeWidgetItem*)
{
    auto* form = OpenSystemForm<TTimeFormXeb>();
    // The form may be null; then no buttons are connected and the null is returned.
    if (form)
        BeginWritesOnButtons(form, true);
    return form;
}

TEditForm* TVarskXeb::OpenStatePanel()
{
    auto* form = new TStatistXebForm(main_);
    ShowEditor(form);
    return form;
}

void TVarskXeb::KeyReceived(TEditForm* editor, const quint8* key)
{
    // The cast names a base class, so an editor derived from it also takes the key.
    if (auto* form = dynamic_cast<TAcEditXebBase*>(editor))
        form->KeyReceived(key);
}

void TVarskXeb::StateReceived(TEditForm* editor, const quint8* data, int count)
{
    // The length goes along with the data, so the form can tell how many bytes it may read.
    if (auto* form = dynamic_cast<TLargeStatusForm*>(editor))
        form->TakeStateReply(data, count);
}

// ---- registration ----------------------------------------------------------------

void RegisterCompactPages()
{
    TModelTable::RegisterPageClass(XebModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskXeb(m); });
}
