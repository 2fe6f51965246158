/*
 * Drives the configuration pages of the compact GSM panel, the small GSM panel and the small radio
 * panel. The two GSM pages share a base class that reaches their differences through virtual
 * methods and a TGsmVariant table of factories, state lengths and prompts; the radio page builds
 * on the general compact page directly. Choosing a tree node opens an editor, and applying the
 * GPRS editor writes its group of records to the device. State replies go to whichever panel is
 * shown when they arrive, and the GSM pages first expand a short reply to the full layout.
 */
#include "models/compact/CompactGsmPages.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "editors/AcEditFrmXeb.h"
#include "editors/CompactInputForm.h"
#include "editors/CompactTimeForm.h"
#include "editors/InfoForm.h"
#include "editors/RadioChannelForm.h"
#include "editors/SmallStatusForms.h"
#include "models/compact/CompactGprs.h"
#include "models/compact/StatistDetail.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/Scrambler.h"

#include <QIODevice>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <cstring>

// The program runs with its debug switch (-DEBUG): the group settings show.
extern bool DebugFlag;

namespace {
constexpr int kGprsKind = 1;
constexpr int kGprsImage = 17;
constexpr int kStateKind = 25;
constexpr int kStateSpacingIp = 5;
constexpr int kStateSpacing = 1;
constexpr int kInfoImage = 0;

TEditForm* MakeXebGprs(TCommForm* owner, QTreeWidgetItem* node)
{
    auto* form = new TGPRSForm(owner);
    form->BindGprs(node, owner);
    return form;
}

TEditForm* MakeWyvGprs(TCommForm* owner, QTreeWidgetItem* node)
{
    auto* form = new TGPRSFrmWyv(owner);
    form->BindGprs(node, owner);
    // The cast holds because OpenOtherEditor passes the page itself as owner. The type code is
    // looked at once, when the editor is made.
    form->SetWithoutDelivery(static_cast<TCompactGsmPage*>(owner)->Code61());
    return form;
}

std::vector<TCompactStep> XebGsmGprsWrites(bool)
{
    // The unused parameter gives this function the same signature as WyvGprsWriteList, so that
    // both fit the variant table; this panel's list does not depend on the type code.
    return XebGsmGprsWriteList();
}

TStatistDetailForm* MakeXebPanel(TSessionEngine* main, const std::vector<bool>& fire)
{
    return new TStatistXebDForm(main, fire);
}

TStatistDetailForm* MakeWyvPanel(TSessionEngine* main, const std::vector<bool>& fire)
{
    return new TStatistWyvDForm(main, fire);
}

TCompactTimeForm* MakeXebSystem(TCommForm* owner)
{
    return new TTimeFormXebGSM(owner);
}

TCompactTimeForm* MakeWyvSystem(TCommForm* owner)
{
    return new TTimeFormWyvGSM(owner);
}

// The two numbers are the lengths of a full and a short state reply. They must agree with
// ConvertShortState of the page, which reads a short reply without a count and builds a record of
// the full length.
const TCompactGsmPage::TGsmVariant kXebGsm = {
    &MakeXebGprs, &XebGsmGprsWrites, &MakeXebPanel, &MakeXebSystem, 22, 10,
    "Введите код доступа (число в диапазоне 1-999999999)",
    "Код доступа должен быть числом\nв диапазоне '1-999999999'!"};
const TCompactGsmPage::TGsmVariant kWyv = {
    &MakeWyvGprs, &WyvGprsWriteList, &MakeWyvPanel, &MakeWyvSystem, 18, 16,
    "Введите код удаленного доступа (число в диапазоне 1-999999999)",
    "Код удаленного доступа должен быть числом\nв диапазоне '1-999999999'!"};

// The keypad code (bytes 2-5) of a 14-byte user record.
quint32 KeypadCode(const quint8* user)
{
    // A missing record reads as code 0, which the callers take as no code.
    return user ? GetLe32(user + 2) : 0;
}

// A key the device read goes to the shown user editor.
void PassKey(TEditForm* editor, const quint8* key)
{
    // A key that arrives while another editor, or none, is shown is dropped.
    if (auto* form = dynamic_cast<TAcEditFrmXebGSM*>(editor))
        form->KeyReceived(key);
}
}  // namespace

QString SmallPanelUserText(int user, const QString& word)
{
    // The index counts from 0 and the text from 1, so index 8 gives the word followed by 9 and the
    // note on round-the-clock zones. Indexes 10 and 11 are the last two of the twelve users.
    QString text = word + QString::number(user + 1);
    if (user == 8)
        text += " (снятие-постановка 24х часовых зон)";
    else if (user == 9)
        text += " (ключ отметки)";
    else if (user == 10 || user == 11)
        text += " (администратор)";
    return text;
}

// ---- the GSM pages' shared part ---------------------------------------------------------

TCompactGsmPage::TCompactGsmPage(TSessionEngine* main, const TCompactModel& model, const TGsmVariant& variant)
    : TCompactPage(main, model), gsm_(variant)
{
}

bool TCompactGsmPage::Code61() const
{
    // Asked anew at each call, so the read and write lists follow the identity record when another
    // device is identified.
    return main_->DeviceInfo.TypeCode() == 61;
}

bool TCompactGsmPage::UserInUse(int user)
{
    // A keypad code alone marks the user as used, even when UserHasCode finds nothing.
    return UserHasCode(user) || KeypadCode(User(user)) != 0;
}

void TCompactGsmPage::AddModelNodes(QTreeWidget* tree)
{
    AddNode(tree, nullptr, "Настройки GPRS", kGprsKind, kGprsImage);
}

void TCompactGsmPage::AddTrailingNodes(QTreeWidget* tree)
{
    AddNode(tree, nullptr, "Состояние прибора", kStateKind, kDeviceStateImage);
}

void TCompactGsmPage::TreeChange(QTreeWidgetItem* node)
{
    // Only the information node is handled here; every other node, and null, goes on to the
    // general page.
    if (node && NodeKind(node) == KindInfo) {
        // These panels keep no radio range: opening the information page
        // clears its minimum in the identity record, which a later save
        // stores so.
        main_->DeviceInfo.SetRangeStart(0);
        TInfoForm::Show(this);
        return;
    }
    TCompactPage::TreeChange(node);
}

TEditForm* TCompactGsmPage::OpenOtherEditor(QTreeWidgetItem* node, int kind)
{
    if (kind == kGprsKind) {
        TEditForm* form = gsm_.MakeGprs(this, node);
        // Set before the editor is shown, so that its first apply already reaches
        // WriteGprsSettings.
        form->OnApplied = PageCallback<TCompactGsmPage>(this, &TCompactGsmPage::WriteGprsSettings);
        ShowEditor(form);
        return form;
    }
    if (kind == kStateKind)
        return OpenDetailPanel(main_->IsIPLink() ? kStateSpacingIp : kStateSpacing);
    // A null result tells the caller that the kind has no editor here.
    return nullptr;
}

TEditForm* TCompactGsmPage::OpenDetailPanel(std::optional<int> spacing)
{
    TStatistDetailForm* panel = gsm_.MakePanel(main_, FireInputs());
    AdoptEditor(panel);
    // Without a given spacing the panel keeps the value it was built with. A given one is in place
    // before the panel is shown.
    if (spacing)
        panel->Spacing = *spacing;
    ShowEditor(panel);
    return panel;
}

void TCompactGsmPage::OnStateReply(const quint8* data, int count, quint8, quint8)
{
    // Just two lengths pass, 22 or 10 bytes for the compact panel and 18 or 16 for the small one.
    // The code below relies on this, as neither ShowState nor ConvertShortState is told the count.
    if (!data || !host_ || (count != gsm_.StateLength && count != gsm_.ShortStateLength))
        return;
    auto* panel = dynamic_cast<TStatistDetailForm*>(host_->ShownEditor());
    // The object name must contain the model's state form name, so a detail panel of another kind
    // does not get bytes laid out differently.
    if (!panel || !panel->objectName().contains(model_.StateFormName))
        return;
    if (count == gsm_.StateLength) {
        panel->ShowState(data);
        return;
    }
    // The converted record lives only until this method returns, so the panel must not keep the
    // pointer.
    const std::vector<quint8> record = ConvertShortState(data);
    ShortStateShown(panel);
    panel->ShowState(record.data());
}

void TCompactGsmPage::WriteGprsSettings(int, int)
{
    // Both arguments of the apply callback are ignored: an apply writes the whole group. For the
    // small panel that is six steps, or four with type code 61, which leaves out the second phones
    // and the delivery settings.
    WriteGroup(gsm_.GprsWrites(Code61()));
}

void TCompactGsmPage::ChangeRemoteCode()
{
    const std::optional<QString> text = main_->Ui->AskText(QString::fromUtf8(gsm_.RemoteCodePrompt), false);
    if (!text)
        return;
    bool ok = false;
    // Parsed in 64 bits so that the range check sees the number as typed: 4294967297 is refused
    // instead of wrapping to 1 in the cast below. Empty text and text with letters fail through
    // ok.
    const qulonglong code = text->trimmed().toULongLong(&ok);
    if (!ok || code < 1 || code > 999999999) {
        main_->RefuseCodeText(QString::fromUtf8(gsm_.RemoteCodeRefused));
        return;
    }
    main_->ChangeRemoteCode(quint32(code));
}

TEditForm* TCompactGsmPage::OpenUserEditor(QTreeWidgetItem* node, int)
{
    return OpenUserForm<TAcEditFrmXebGSM>(node, Record(XKey, 0), model_.Users);
}

TEditForm* TCompactGsmPage::OpenInputEditor(QTreeWidgetItem* node, int input)
{
    return OpenInputForm<TInputsFormXebGSM>(node, input);
}

TEditForm* TCompactGsmPage::OpenSystemEditor(QTreeWidgetItem*)
{
    TCompactTimeForm* form = gsm_.MakeSystem(this);
    ShowSystemForm(form, DebugFlag);
    BeginWritesOnButtons(form, false);
    // Its password button changes the remote access code.
    RunOnClick(form->PasswordBut, this, &TCompactGsmPage::ChangeRemoteCode);
    return form;
}

void TCompactGsmPage::KeyReceived(TEditForm* editor, const quint8* key)
{
    PassKey(editor, key);
}

// ---- the compact GSM panel --------------------------------------------------------------

TVarskXebGSM::TVarskXebGSM(TSessionEngine* main) : TCompactGsmPage(main, XebGsmModel(), kXebGsm) {}

int TVarskXebGSM::OutputNodes() const
{
    // Type 73 has a relay, a fire siren and an indicator; reads and writes
    // still cover all seven outputs.
    return main_->DeviceInfo.TypeCode() == 73 ? 3 : model_.Outputs;
}

QString TVarskXebGSM::OutputText(int output) const
{
    // Type 73 has three names, matching its three nodes; another index gives an empty text instead
    // of reading past the table.
    if (main_->DeviceInfo.TypeCode() == 73) {
        static const char* const kNames[] = {"<1> Реле ", "<2> Пожарная сирена ", "<3> Индикатор "};
        return output >= 0 && output < 3 ? QString::fromUtf8(kNames[output]) : QString();
    }
    if (output < 2)
        return "<" + QString::number(output + 1) + "> Выход " + QString::number(output + 1);
    // The bracketed number counts all outputs, the last one only the indicators: index 4 gives
    // "<5> Индикатор 3".
    return "<" + QString::number(output + 1) + "> Индикатор " + QString::number(output - 1);
}


void TVarskXebGSM::SelectFirstStateNode()
{
    if (!host_)
        return;
    QTreeWidget* view = host_->ControlView();
    if (view->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* first = view->topLevelItem(0);
    // The view's signals are held back so that selecting the node does not open the panel a second
    // time. The direct call below also works when the node was already current, a case in which no
    // change would be signalled.
    const QSignalBlocker quiet(view);
    view->setCurrentItem(first);
    ControlViewChange(first);
}

void TVarskXebGSM::ControlViewChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // From the state view the panel keeps its own spacing.
    if (SiblingIndex(node) != 0 || !OpenDetailPanel(std::nullopt))
        ShowEditor(nullptr);
}

std::vector<quint8> TVarskXebGSM::ConvertShortState(const quint8* d)
{
    // Supply, signal and stage as they came; the five input codes behind the
    // SIM byte; no measures and no flags.
    std::vector<quint8> r(22, 0);
    // The caller has checked that ten bytes came. Bytes 0-4 keep their places, byte 5 stays 0 for
    // the SIM, bytes 5-9 move to 6-10, and 11-21 stay 0.
    std::memcpy(r.data(), d, 5);
    std::memcpy(r.data() + 6, d + 5, 5);
    return r;
}

void TVarskXebGSM::InitDefaults()
{
    main_->DeviceInfo.SetRangeStart(0);
    TCompactPage::InitDefaults();
}

void TVarskXebGSM::ShortStateShown(TStatistDetailForm* panel)
{
    // OnStateReply calls this for short replies only, just before the converted record is shown.
    if (panel->Label1)
        panel->Label1->setVisible(true);
}

void TVarskXebGSM::LoadFromStream(QIODevice& stream, bool, quint16 seed)
{
    constexpr int kBlock = 952;
    // The layout is told by size alone. A stream with room for a current block and the identity
    // record goes to the general loader; otherwise the total size decides. Both older files carry
    // 93 bytes besides the block: 1043 - 950 and 1041 - 948.
    const qint64 rest = stream.size() - stream.pos();
    int oldSize = 0;
    if (rest >= kBlock + DeviceInfoRecord::Size) {
        TCompactPage::LoadFromStream(stream, true, seed);
        return;
    }
    if (stream.size() == 1043)
        oldSize = 950;
    else if (stream.size() == 1041)
        oldSize = 948;
    else
        throw TFileError("BadFormat4");
    // An older block is read whole and converted over a copy of the current
    // one; nothing changes unless the identity record follows it whole.
    QByteArray old = stream.read(oldSize);
    if (old.size() < oldSize)
        throw TFileError("BadFormat4");
    const QByteArray info = stream.read(DeviceInfoRecord::Size);
    if (info.size() < DeviceInfoRecord::Size)
        throw TFileError("BadFormat5");
    // The conversion moves single fields and so needs plain bytes; it must come after this step.
    // The length is passed as half the byte count, 475 or 474.
    TScrambler scrambler;
    scrambler.ScramblerAddend = TScrambler::AddendFor(TScrambler::kFileFactor);
    scrambler.ScrambleWithSeed(seed, reinterpret_cast<quint8*>(old.data()), unsigned(oldSize / 2));
    // The conversion does not fill every byte. Bytes 947, 950 and 951 and the high half of byte
    // 684 keep the current values, and with the 948-byte layout so do 948 and 949.
    std::vector<quint8> block = ConfigBlock;
    ConvertOlderXebGsmBlock(reinterpret_cast<const quint8*>(old.constData()), oldSize, block.data());
    // Copied into the existing storage, so pointers into ConfigBlock stay valid. The sizes match
    // because block began as its copy.
    std::memcpy(ConfigBlock.data(), block.data(), block.size());
    std::memcpy(main_->DeviceInfo.Data(), info.constData(), DeviceInfoRecord::Size);
}

// ---- the small GSM panel --------------------------------------------------------------

TWyv::TWyv(TSessionEngine* main) : TCompactGsmPage(main, WyvModel(), kWyv) {}

std::vector<TCompactStep> TWyv::ReadSteps() const
{
    // The model's own list is the one for panels other than type 61. Choosing here leaves out the
    // records that type 61 does not have.
    return WyvReadList(Code61());
}

std::vector<TCompactStep> TWyv::WriteSteps() const
{
    return WyvWriteList(Code61());
}

QString TWyv::OutputText(int output) const
{
    static const char* const kNames[] = {"<1> Реле", "<2> Пожарный оповещатель", "<3> Индикатор"};
    return output >= 0 && output < 3 ? QString::fromUtf8(kNames[output]) : QString();
}

QString TWyv::UserText(int user) const
{
    return SmallPanelUserText(user);
}

bool TWyv::UserHasCode(int user)
{
    const quint8* record = User(user);
    if (!record)
        return false;
    // The keypad code and the key bytes summed in 32 bits.
    quint32 sum = GetLe32(record + 2);
    // Bytes 0-1 and 12-13 of the record do not count. A keypad code of 1234 with empty key bytes
    // gives 1234, and a single nonzero key byte is enough too.
    for (int i = 6; i < 12; ++i)
        sum += record[i];
    return sum != 0;
}

bool TWyv::UserInUse(int user)
{
    // UserHasCode already includes the keypad code here, so the shared page's second check is not
    // needed.
    return UserHasCode(user);
}


void TWyv::ControlViewChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Unlike the compact panel, this one gets the link's spacing from the state view as well, the
    // same as from the tree.
    if (SiblingIndex(node) != 0 || !OpenDetailPanel(main_->IsIPLink() ? kStateSpacingIp : kStateSpacing))
        ShowEditor(nullptr);
}

std::vector<quint8> TWyv::ConvertShortState(const quint8* d)
{
    // Older firmware: no flags and no guard-mode information (6).
    std::vector<quint8> r(18, 0);
    // Fifteen of the sixteen bytes are taken over; the last is left out, since byte 15 is set
    // here. Byte 17 stays 0 from the initial fill.
    std::memcpy(r.data(), d, 15);
    r[15] = 0;
    r[16] = 6;
    return r;
}

// ---- the small radio panel ----------------------------------------------------------------

TQad::TQad(TSessionEngine* main) : TCompactPage(main, QadModel()) {}

void TQad::OnParamReply(const quint8* data, int count, quint8 type, quint8 index)
{
    if ((type == XRangeStart || type == XRangeWidth) && data) {
        // A reply under four bytes ends here, before GetLe32 would read past it. A range reply
        // without data skips this branch and goes to the general page.
        if (NoteIfShort(type, index, count, 4))
            return;
        // The range arrives in Hz and is kept in kHz.
        const quint32 khz = GetLe32(data) / 1000;
        // The division drops any part below 1 kHz: 433920000 Hz is kept as 433920.
        if (type == XRangeStart)
            main_->DeviceInfo.SetRangeStart(khz);
        else
            main_->DeviceInfo.SetRangeWidth(khz);
        return;
    }
    TCompactPage::OnParamReply(data, count, type, index);
}

QString TQad::OutputText(int output) const
{
    static const char* const kNames[] = {"<1> Реле", "<2> Пожарный оповещатель", "<3> Индикатор 1"};
    return output >= 0 && output < 3 ? QString::fromUtf8(kNames[output]) : QString();
}

QString TQad::UserText(int user) const
{
    return SmallPanelUserText(user);
}

bool TQad::UserInUse(int user)
{
    // The same rule as on the GSM pages, repeated because this page does not derive from their
    // shared base.
    return UserHasCode(user) || KeypadCode(User(user)) != 0;
}

TEditForm* TQad::OpenUserEditor(QTreeWidgetItem* node, int)
{
    return OpenUserForm<TAcEditFrmXebGSM>(node, Record(XKey, 0), model_.Users);
}

TEditForm* TQad::OpenInputEditor(QTreeWidgetItem* node, int input)
{
    return OpenInputForm<TInputsFormWyv>(node, input);
}

TEditForm* TQad::OpenChannelEditor(QTreeWidgetItem*, int channel)
{
    return OpenChannelForm<TChEdFrmQad>(channel);
}

TEditForm* TQad::OpenSystemEditor(QTreeWidgetItem*)
{
    auto* form = new TTimeFormQad(this);
    ShowSystemForm(form, DebugFlag);
    BeginWritesOnButtons(form, false);
    return form;
}

TEditForm* TQad::OpenStatePanel()
{
    auto* panel = new TStatistQadForm(main_);
    AdoptEditor(panel);
    ShowEditor(panel);
    return panel;
}

void TQad::KeyReceived(TEditForm* editor, const quint8* key)
{
    PassKey(editor, key);
}

void TQad::StateReceived(TEditForm* editor, const quint8* data, int count)
{
    // The bytes go on unconverted together with their count, so dealing with the length is left to
    // the panel. With another editor shown the reply is dropped.
    if (auto* panel = dynamic_cast<TStatistQadForm*>(editor))
        panel->ShowState(data, count);
}

// ---- registration ----------------------------------------------------------------------------

void RegisterCompactGsmPages()
{
    // Each class name comes from the model data, so the table's key and the model cannot drift
    // apart. The lambdas name TDevicePage* as their result because they would otherwise return
    // three different pointer types. A page is built only when the table calls its lambda.
    TModelTable::RegisterPageClass(XebGsmModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskXebGSM(m); });
    TModelTable::RegisterPageClass(WyvModel().ClassName, [](TSessionEngine* m) -> TDevicePage* { return new TWyv(m); });
    TModelTable::RegisterPageClass(QadModel().ClassName, [](TSessionEngine* m) -> TDevicePage* { return new TQad(m); });
}
