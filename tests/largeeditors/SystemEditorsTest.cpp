/*
 * Runs the four system settings editors against a configuration block held in memory and checks
 * what they show and which bytes they write back. A test opens a model, which builds a page, fills
 * its records and binds an editor to pointers into that block. From there values go from the
 * records to the widgets on bind or Revert, and back to the records on Apply. Because page, editor
 * and tests share the same bytes, a test can change a record directly, call Revert and see the new
 * value shown. Expectations that differ between radio and GSM pages, or between five and six byte
 * records, come from one table of models.
 */
#include "LargeImages.h"

#include "models/large/editors/SystemEditors.h"
#include "protocol/Bytes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace large_test;

namespace {
// What a test has to know about one editor variant to compute its expected bytes, so that the same
// test body can loop over all four.
struct Model
{
    const char* Name;
    const TConfigLayout* Layout;
    bool Gsm;
    // Length of record 63 on this page. With 5 there is no second option byte, so tests look at
    // system[5] only when this is 6.
    int SystemSize;
    quint8 Byte4Mask;  // the bits of byte 4 that have a check box
    // Zero for the five-byte records, which have no byte 5 to serve.
    quint8 Byte5Mask;
    std::function<TLargeSystemForm*(TCommForm*)> Create;
};

// The order is part of the contract: tests pick models by position, 0 Vyr, 1 Vyr_gsm, 2 Jux, 3
// Jux_gsm. A mask with a gap marks bits without a check box; 0x7B, for example, leaves out bits 2
// and 7, and Apply must keep those as stored.
std::vector<Model> Models()
{
    return {
        {"Vyr", &kVyr, false, 5, 0xFF, 0, [](TCommForm* p) { return new TTimeFormVyr(p); }},
        {"Vyr_gsm", &kVyrGsm, true, 5, 0xFF, 0, [](TCommForm* p) { return new TTimeFormVyr_gsm(p); }},
        {"Jux", &kJux, false, 6, 0x7F, 0x07, [](TCommForm* p) { return new TTimeFormJux(p); }},
        {"Jux_gsm", &kJuxGsm, true, 6, 0x7B, 0x07, [](TCommForm* p) { return new TTimeFormJux_gsm(p); }},
    };
}

struct SystemTest : Fixture
{
    // Owns the editor, which is created as its child. Replacing or resetting the page destroys the
    // form too, so form and system are valid only until then.
    std::unique_ptr<TCommForm> page;
    TLargeSystemForm* form = nullptr;
    // Points into page->ConfigBlock, not at a copy, so it shows at once what Apply wrote.
    quint8* system = nullptr;
    // Collected over all Open calls of one test; Open does not clear it.
    QStringList messages;
    int applied = 0;

    // Address 1234, period 30 s, 3 repeats, the given option bytes; on the GSM
    // pages group 1 of 2 groups and the UDP protocol code.
    void Open(const Model& m, quint8 byte4 = 0x5A, quint8 byte5 = 0xA5)
    {
        page = Page(*m.Layout);
        // Has to come before the records are set below, or the pattern would overwrite them.
        FillPattern(page->ConfigBlock);
        system = page->Record(63);
        // The address is stored low byte first: 0xD2, 0x04 is 0x04D2, which is 1234.
        const quint8 bytes[6] = {0xD2, 0x04, 30, 3, byte4, byte5};
        // Copies just the bytes the model has. On a five-byte model byte5 is dropped and the byte
        // behind the record keeps its pattern.
        std::copy(bytes, bytes + m.SystemSize, system);
        form = m.Create(page.get());
        // The callbacks are connected before the bind, so a message raised while binding is caught
        // as well.
        form->ShowMessage = [this](const QString& t) { messages << t; };
        form->OnApplied = [this](int i, int v) {
            EXPECT_EQ(i, 0);
            EXPECT_EQ(v, 0);
            ++applied;
        };
        // The count record holds the position in the list of group counts, not the count itself: 1
        // stands for 2 groups. Number 1 is then the second of the two offered entries, "0" and
        // "1".
        if (m.Gsm) {
            *page->Record(97) = 1;
            PutLe16(page->Record(98), 1);
            page->Record(64)[5] = 0x97;
            form->BindSystem(system, page->Record(64), false, page->Record(98), page->Record(97));
        } else {
            // Null pointers tell the editor that a radio page has no channel, group count or group
            // number record.
            form->BindSystem(system, 0, false, 0);
        }
    }
};
}  // namespace

TEST_F(SystemTest, BindShowsTheRecords)
{
    for (const Model& m : Models()) {
        SCOPED_TRACE(m.Name);
        Open(m);
        EXPECT_EQ(form->windowTitle(), "Системные настройки");
        EXPECT_EQ(form->Tag, 8);
        EXPECT_EQ(form->HelpContext, 11);
        EXPECT_EQ(form->AdrUpDown->value(), 1234);
        EXPECT_EQ(form->RepeatPeriodUpDown->value(), 30);
        EXPECT_EQ(form->NumRepeatUpDown->value(), 3);
        EXPECT_EQ(form->RemoteEnable->isChecked(), false);  // 0x5A: bit 5 clear
        EXPECT_EQ(form->WinterSummerCheckBox->isChecked(), true);
        EXPECT_EQ(form->RepeatPeriodLabel->text(), m.Gsm ? "Период, С:" : "Период повторов, С:");
        // The name is wrapped in std::string to compare the text; two const char pointers would
        // compare addresses. Vyr alone shows the year.
        EXPECT_EQ(form->CurTime->displayFormat(), std::string(m.Name) == "Vyr" ? "dd.MM.yy HH:mm:ss" : "dd.MM HH:mm:ss");
        if (m.Gsm) {
            EXPECT_EQ(form->NumGroupsComboBox->currentText(), "2");
            EXPECT_EQ(form->AddAdrEdit->count(), 2);
            EXPECT_EQ(form->AddAdrEdit->currentIndex(), 1);
            EXPECT_EQ(form->ProtoCombo->currentText(), "UDP");
        } else {
            // The protocol box does not exist on radio pages, so code shared by the models has to
            // test the pointer before using it.
            EXPECT_EQ(form->ProtoCombo, nullptr);
            EXPECT_EQ(form->AddAdrEdit->count(), 1);
            EXPECT_EQ(form->AddAdrEdit->currentText(), "0");
        }
        // Filling the widgets from the records must not count as an edit, nor raise a message for
        // valid values.
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_FALSE(form->Modified);
    }
}

TEST_F(SystemTest, ApplyStoresEveryServedOptionBitAndKeepsTheOthers)
{
    for (const Model& m : Models()) {
        SCOPED_TRACE(m.Name);
        // The fixture lives through the whole loop, so the count of the model before has to be
        // dropped.
        applied = 0;
        Open(m);
        const std::vector<quint8> before = page->ConfigBlock;
        // Turn every check box over.
        for (QCheckBox* box : form->findChildren<QCheckBox*>())
            box->click();
        EXPECT_TRUE(form->Modified);
        form->AdrUpDown->setValue(4095);
        form->RepeatPeriodUpDown->setValue(255);
        form->NumRepeatUpDown->setValue(1);
        form->Apply();
        EXPECT_FALSE(form->Modified);
        EXPECT_EQ(applied, 1);
        EXPECT_EQ(GetLe16(system), 4095);
        EXPECT_EQ(system[2], 255);
        EXPECT_EQ(system[3], 1);
        // Each click flips one bit, so the result is the stored byte XOR the served bits. For
        // Vyr_gsm and Vyr 0x5A ^ 0xFF gives 0xA5; for Jux_gsm 0x5A ^ 0x7B gives 0x21, with bits 2
        // and 7 as they were.
        EXPECT_EQ(system[4], quint8(0x5A ^ m.Byte4Mask));
        if (m.SystemSize == 6) {
            // 0xA5 ^ 0x07 gives 0xA2: bits 0 to 2 are turned over and the upper five stay.
            EXPECT_EQ(system[5], quint8(0xA5 ^ m.Byte5Mask));
        }
        // Nothing behind the record changed (the GSM records keep their values too).
        const auto diff = Differences(before, page->ConfigBlock);
        // The index is made relative to the record. The subtraction is unsigned, so a changed byte
        // ahead of the record wraps to a huge number and fails the check as well.
        for (size_t i : diff)
            EXPECT_LT(i - (system - page->ConfigBlock.data()), size_t(m.SystemSize)) << i;
    }
}

// The same check box can sit on another bit in another model: EnableLobby is byte 4 bit 7 on Vyr,
// byte 4 bit 2 on Vyr_gsm and byte 5 bit 2 on Jux_gsm. Swapped bits would pass the test that
// clicks all boxes, so here one box is clicked at a time.
TEST_F(SystemTest, EachCheckBoxServesItsBit)
{
    struct Case
    {
        int Model;
        // A pointer to member, since each case opens a new form and the box object is not known
        // until then.
        QCheckBox* TLargeSystemForm::*Box;
        int Byte, Bit;
    };
    const Case cases[] = {
        {0, &TLargeSystemForm::Disable_transmit_eeror_trans, 4, 2}, {0, &TLargeSystemForm::EnableLobby, 4, 7},
        {1, &TLargeSystemForm::EnableLobby, 4, 2},                  {1, &TLargeSystemForm::ReplaceTypeCheckBox, 4, 7},
        {2, &TLargeSystemForm::Disable_transmit_eeror_trans, 4, 2}, {2, &TLargeSystemForm::CheckFireError, 5, 0},
        {2, &TLargeSystemForm::ReplaceTypeCheckBox, 5, 1},          {3, &TLargeSystemForm::EnableLobby, 5, 2},
        {3, &TLargeSystemForm::Reset_int_supply, 4, 0},             {3, &TLargeSystemForm::Enable_short_pack, 4, 1},
    };
    for (const Case& c : cases) {
        // Copied, because Models() returns a temporary vector and a reference into it would dangle
        // after this line.
        const Model m = Models()[size_t(c.Model)];
        SCOPED_TRACE(std::string(m.Name) + " byte " + std::to_string(c.Byte) + " bit " + std::to_string(c.Bit));
        // With both option bytes zero, a single click has to leave exactly one bit set, for
        // example 1 << 7 = 0x80.
        Open(m, 0, 0);
        QCheckBox* box = form->*c.Box;
        ASSERT_NE(box, nullptr);
        box->click();
        form->Apply();
        EXPECT_EQ(system[4], c.Byte == 4 ? 1 << c.Bit : 0);
        if (m.SystemSize == 6) {
            EXPECT_EQ(system[5], c.Byte == 5 ? 1 << c.Bit : 0);
        }
    }
    // Boxes a model does not have stay null rather than hidden; both GSM pages lack this one.
    Open(Models()[1]);
    EXPECT_EQ(form->ReplaceTypeCheckBox->text(), "\"Отметка на объекте\" (вместо \"Доступ в помещение 2\")");
    EXPECT_EQ(form->Disable_transmit_eeror_trans, nullptr);
    Open(Models()[3]);
    EXPECT_EQ(form->Disable_transmit_eeror_trans, nullptr);
}

TEST_F(SystemTest, ProtocolCodeOfTheChannelRecord)
{
    struct Case
    {
        quint8 Stored;
        const char* Shown;
        int Choose;  // -1: leave
        quint8 Expected;
    };
    // Choosing entry 0 writes 0x6B and entry 1 writes 0x97. Two codes read as TCP, 0x6B and 0x6A,
    // and a stored 0x6A must not be normalised to 0x6B by an Apply without a choice.
    const Case cases[] = {
        {0x97, "UDP", 0, 0x6B},
        {0x6B, "TCP", 1, 0x97},
        {0x03, "0 (вне списка)", -1, 0x03},  // an unknown code is kept
        {0x03, "0 (вне списка)", 0, 0x6B},   // until a protocol is picked
        {0x6A, "TCP", -1, 0x6A},
    };
    for (const Case& c : cases) {
        Open(Models()[3]);
        quint8* channel = page->Record(64);
        channel[5] = c.Stored;
        // The byte was changed behind the editor's back, so it has to read the record again.
        form->Revert();
        EXPECT_EQ(form->ProtoCombo->currentText(), c.Shown);
        if (c.Choose >= 0)
            form->ProtoCombo->setCurrentIndex(c.Choose);
        form->Apply();
        EXPECT_EQ(channel[5], c.Expected);
    }
}

TEST_F(SystemTest, NetworkGroups)
{
    const Model m = Models()[1];
    Open(m);
    quint8* number = page->Record(97);
    quint8* count = page->Record(98);

    // A stored group number that the stored count does not offer is reset.
    *number = 3;
    // Count 1 offers the numbers 0 and 1, so the stored 3 fits no entry.
    PutLe16(count, 1);
    form->Revert();
    EXPECT_EQ(messages, QStringList{"Внимание, номер группы установлен в значение 0!"});
    EXPECT_EQ(form->AddAdrEdit->currentIndex(), 0);
    // The reset alone does not mark the form as modified, yet the next Apply stores the 0.
    EXPECT_FALSE(form->Modified);
    form->Apply();
    EXPECT_EQ(*number, 0);

    // Four groups offer "0" to "3"; no groups exactly one entry "0".
    form->NumGroupsComboBox->setCurrentIndex(2);
    // Called directly to have the number list refilled for the count just chosen.
    form->AddAdrEditClick();
    EXPECT_EQ(form->AddAdrEdit->count(), 4);
    form->AddAdrEdit->setCurrentIndex(3);
    form->Apply();
    EXPECT_EQ(*number, 3);
    EXPECT_EQ(GetLe16(count), 2);
    form->NumGroupsComboBox->setCurrentIndex(0);
    form->AddAdrEditClick();
    EXPECT_EQ(form->AddAdrEdit->count(), 1);
    EXPECT_EQ(form->AddAdrEdit->itemText(0), "0");
    // One message came from the Revert above, the second from losing number 3 when the list shrank
    // to "0".
    EXPECT_EQ(messages.size(), 2);

    // A stored count that is no choice: "0" is offered, and nothing chosen
    // keeps the stored count.
    messages.clear();
    *number = 0;
    PutLe16(count, 7);
    form->Revert();
    EXPECT_EQ(form->NumGroupsComboBox->currentIndex(), -1);
    EXPECT_EQ(form->AddAdrEdit->count(), 1);
    form->Apply();
    EXPECT_EQ(GetLe16(count), 7);
    EXPECT_EQ(*number, 0);
}

// Group widgets exist on radio pages but were bound without records, so choices made there must
// reach no byte of the block.
TEST_F(SystemTest, RadioPagesStoreNoGroups)
{
    Open(Models()[2]);
    const std::vector<quint8> before = page->ConfigBlock;
    form->NumGroupsComboBox->setCurrentIndex(2);
    form->NumGroupsComboBoxClick();
    form->AddAdrEdit->setCurrentIndex(3);
    form->Apply();
    EXPECT_EQ(page->ConfigBlock, before);
    // The radio pages' reset message has no exclamation mark.
    form->NumGroupsComboBox->setCurrentIndex(0);
    form->NumGroupsComboBoxClick();
    EXPECT_EQ(messages, QStringList{"Внимание, номер группы установлен в значение 0"});
}

TEST_F(SystemTest, OpeningAndApplyingWithoutAnEditChangesNoByte)
{
    for (const Model& m : Models()) {
        SCOPED_TRACE(m.Name);
        Open(m);
        const std::vector<quint8> before = page->ConfigBlock;
        form->Apply();
        // The whole block is compared, so a stray write outside the system record would show too.
        EXPECT_EQ(page->ConfigBlock, before);
    }
}

TEST_F(SystemTest, RevertRestoresTheShownValues)
{
    Open(Models()[1]);
    form->AdrUpDown->setValue(7);
    form->RepeatPeriodUpDown->setValue(200);
    form->EnableLobby->click();
    form->AddAdrEdit->setCurrentIndex(0);
    form->ProtoCombo->setCurrentIndex(0);
    EXPECT_TRUE(form->Modified);
    // Nothing was applied, so the records still hold the values from Open and are the source for
    // all widgets.
    form->Revert();
    EXPECT_EQ(form->AdrUpDown->value(), 1234);
    EXPECT_EQ(form->RepeatPeriodUpDown->value(), 30);
    EXPECT_FALSE(form->EnableLobby->isChecked());  // 0x5A: bit 2 clear
    EXPECT_EQ(form->AddAdrEdit->currentIndex(), 1);
    EXPECT_EQ(form->ProtoCombo->currentText(), "UDP");
    EXPECT_FALSE(form->Modified);
}

TEST_F(SystemTest, UpDownsKeepTheirRanges)
{
    Open(Models()[0]);
    form->AdrEdit->selectAll();
    // The typed digits replace the selected text. How many of them are accepted is left open; what
    // matters is that the value cannot pass 4095.
    QTest::keyClicks(form->AdrUpDown, "9999");
    EXPECT_LE(form->AdrUpDown->value(), 4095);
    EXPECT_TRUE(form->Modified);
    // A stored value outside the range is shown as it is and kept.
    system[0] = 0;
    system[1] = 0;
    system[2] = 5;
    form->Revert();
    // The text is checked, not just the value, since a field that clamps would show its minimum
    // here.
    EXPECT_EQ(form->AdrUpDown->text(), "0");
    EXPECT_EQ(form->RepeatPeriodUpDown->text(), "5");
    // Apply must write back 0 and 5 and not pull them into the range.
    form->Apply();
    EXPECT_EQ(GetLe16(system), 0);
    EXPECT_EQ(system[2], 5);
}

// TimeDeltaEdit is one static pointer shared by all pages. The open editor puts its field there
// and has to clear it on destruction, or a later clock read would write through a dangling
// pointer.
TEST_F(SystemTest, TheDifferenceFieldIsTheClockReadsTargetWhileOpen)
{
    Open(Models()[0]);
    EXPECT_EQ(TPageHost::TimeDeltaEdit, form->DeltaEdit);
    EXPECT_TRUE(form->DeltaEdit->isReadOnly());
    EXPECT_TRUE(form->Timer1.isActive());
    page.reset();  // destroys the editor
    EXPECT_EQ(TPageHost::TimeDeltaEdit, nullptr);
}

TEST_F(SystemTest, ButtonsRunTheDeviceCommands)
{
    Open(Models()[1]);
    engine.AccessCode = 1234;
    // Looks at the end of the queue at the time of the call. It needs a queue that is not empty,
    // which the ASSERT on the count ensures.
    const auto lastRequest = [this] { return HexLine(engine.ConfigQueue.At(engine.ConfigQueue.Count() - 1)); };

    // The clock and remote code buttons do nothing of the editor's own: the
    // page that opens the editor connects them (tested with the pages).
    form->ReadTimeButton->click();
    form->SetTimeButton->click();
    form->PasswordBut->click();
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());

    // The answer waiting for the editor's text prompt. 513 is 0x0201, so the request below ends in
    // 01 02, low byte first.
    ui.Texts.push_back(QString("513"));
    form->IDButton->click();
    ASSERT_EQ(engine.ConfigQueue.Count(), 2);
    EXPECT_EQ(lastRequest(), "D0 06 01 1A 00 01 02 ");
    // Ends the action begun by the click, so that it is not left pending when the fixture is torn
    // down.
    engine.ActionStopExecute();
}

TEST_F(SystemTest, ABindWithoutTheSystemRecordIsRefused)
{
    page = Page(kVyr);
    // A local declared after the page was made, so it is destroyed first and takes itself off its
    // parent; the page never deletes it.
    TTimeFormVyr form(page.get());
    EXPECT_THROW(form.BindSystem(nullptr, 0, false, 0), TEditError);
}
