#include "models/compact/VarskXeb.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "editors/AcEditFrmXeb.h"
#include "editors/CompactInputForm.h"
#include "editors/CompactTimeForm.h"
#include "editors/RadioChannelForm.h"
#include "editors/SmallStatusForms.h"
#include "pages/TreeNodes.h"

#include <QPushButton>

namespace {
QStringList XebZoneFunctionNames()
{
    return {"Зона с задержкой",  "Внутренняя зона",   "24х.часовая",     "Пожарн. зона пасс.", "Пожарн. зона акт.",
            "Быстрая зона",      "Постан. тумблером", "Постан. кнопкой", "Снятие кнопкой",     "Кнопка \"Тревога\"",
            "Сброс пож. трев.",  "Вход отметки",      "Флаг пользоват.1"};
}

TCompactModel MakeXeb()
{
    TCompactModel m;
    m.ClassName = "TVarskXeb";
    // Offsets 0-1 and 685 hold no record; 685 goes out as the fourth byte of
    // the event settings, 716 (the group count's low byte) as the second of
    // the group number.
    m.Layout.ImageSize = 718;
    m.Layout.Records = {
        {XInput, 5, CompactInputRecord::Size, 2},
        {XKey, 24, UserRecord::Size, 52},
        {XOutputFunction, 42, PackedOutputFunctionRecord::Size, 388},
        {XEventSend, 1, CompactEventSettings::Size, 682, CompactEventSettings::WireSize},
        {XChannels, 1, RadioChannelBlock::Size, 686},
        {XGroupNumber, 1, 1, 715, 2},
        {XGroupCount, 1, 2, 716},
    };
    m.Inputs = 5;
    m.Outputs = 7;
    m.Relays = 2;
    m.FunctionsPerOutput = 6;
    m.Users = 24;
    m.UserKeyOffset = UserRecord::KeyOffset;
    m.ReadList = {{XChannels, 1},       {XEventSend, 1},     {XInput, 5}, {XOutputFunction, 42},
                  {XKey, 24},           {XGroupNumber, 1},   {XGroupCount, 1}};
    m.WriteList = {{XChannels, 1},      {XInput, 5},         {XOutputFunction, 42}, {XKey, 24},
                   {XEventSend, 1},     {XGroupNumber, 1},   {XGroupCount, 1}};
    m.SystemWrites = {XChannels, XEventSend, XGroupNumber, XGroupCount};
    m.FunctionNames = CompactOutputFunctionNames();
    m.ZoneFunctionNames = XebZoneFunctionNames();
    m.DescrambleAnyVersion = true;
    m.StateFormName = "StatistXebForm";
    m.StateLength = 22;
    m.KeyFormName = "AcEditFrmXeb";
    return m;
}
}  // namespace

const TCompactModel& XebModel()
{
    static const TCompactModel model = MakeXeb();
    return model;
}

// ---- editors ---------------------------------------------------------------------

TEditForm* TVarskXeb::OpenUserEditor(QTreeWidgetItem* node, int)
{
    auto* form = new TAcEditFrmXeb(this);
    ShowEditor(form);
    form->BindUser(node, Record(XKey, 0), model_.Users);
    form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteUser);
    return form;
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
    quint8* events = Record(XEventSend);
    quint8* channels = Record(XChannels);
    if (!events || !channels)
        return nullptr;
    auto* form = new TTimeFormXeb(this);
    ShowEditor(form);
    form->BindSystem(events, channels, Record(XGroupNumber), Record(XGroupCount));
    form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteSystemSettings);
    TSessionEngine* main = main_;
    connect(form->IDButton, &QPushButton::clicked, form, [main] { main->BeginWriteID(); });
    if (form->PasswordBut)
        connect(form->PasswordBut, &QPushButton::clicked, form, [main] { main->BeginWriteAccessCode(); });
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
    if (auto* form = dynamic_cast<TAcEditXebBase*>(editor))
        form->KeyReceived(key);
}

void TVarskXeb::StateReceived(TEditForm* editor, const quint8* data, int count)
{
    if (auto* form = dynamic_cast<TLargeStatusForm*>(editor))
        form->TakeStateReply(data, count);
}

// ---- registration ----------------------------------------------------------------

void RegisterCompactPages()
{
    TModelTable::RegisterPageClass(XebModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskXeb(m); });
}
