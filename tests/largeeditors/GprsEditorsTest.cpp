/*
 * Checks how the GPRS/SMS page moves texts, ports and flag bits between its widgets and records 89
 * to 92 and 101 of a GSM image, plus one bit of record 63 on the 8-input variant. Open zeroes a
 * page, writes sample records, creates the form, attaches the callback and binds. Tests then edit
 * widgets and call Apply, or change the records directly and call Revert, which makes the form
 * read them again. Much of the checking is about bytes the user did not touch: unlisted values,
 * leftovers behind a NUL and the two upper flag bits have to survive an Apply.
 */
#include "pages/StoredValue.h"
#include "LargeImages.h"

#include "models/large/editors/GprsEditors.h"
#include "pages/TreeNodes.h"
#include "protocol/Cp1251.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <cstring>

using namespace large_test;

namespace {
// Copies the text as CP1251 without a terminator and without clearing the rest of the field.
// Callers zero the field first where old text could show through, and the text has to fit, since
// the field's size is not known here.
void PutText(quint8* field, const char* text)
{
    const QByteArray bytes = ToCp1251(QString::fromUtf8(text));
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

QByteArray Field(const quint8* p, int n)
{
    return QByteArray(reinterpret_cast<const char*>(p), n);
}

struct GprsTest : Fixture
{
    // Declared before form, so on teardown the form goes first. A second Open, however, replaces
    // the page while the previous form still exists, so a form must cope with its page going away.
    std::unique_ptr<TCommForm> page;
    std::unique_ptr<TLargeGprsForm> form;
    QTreeWidgetItem* node = nullptr;
    std::vector<std::pair<int, int>> applied;

    // A GSM image with NUL-padded texts, blank-padded phones and valid values.
    void Open(const TConfigLayout& layout, bool eightInputs)
    {
        page = Page(layout);
        std::fill(page->ConfigBlock.begin(), page->ConfigBlock.end(), 0);
        // Record 89 holds an access point at 0, a user name at 32 and a password at 50; record 90
        // holds a server address at 0 and its port, as text, at 16. Index 1 of each fills the
        // second set of edits.
        PutText(page->Record(89, 0), "internet.mts.ru");
        PutText(page->Record(89, 0) + 32, "mts");
        PutText(page->Record(89, 0) + 50, "secret");
        PutText(page->Record(89, 1), "beeline");
        PutText(page->Record(90, 0), "10.0.0.1");
        PutText(page->Record(90, 0) + 16, "8808");
        PutText(page->Record(90, 1), "backup.example");
        PutText(page->Record(90, 1) + 16, "9000");
        // Phones are twelve characters padded with blanks, then a NUL; twelve blanks stand for no
        // number.
        PutText(page->Record(91, 0), "+79001234567");
        PutText(page->Record(91, 1), "112         ");
        PutText(page->Record(92, 0), "            ");
        PutText(page->Record(92, 1), "89991112233 ");
        page->Record(101)[0] = 24;
        page->Record(101)[1] = 0xC0 | 0x20 | 0x01;  // bits 6-7 kept, relay telemetry, "И GPRS и SMS"
        page->Record(63)[4] = 0x80;
        if (eightInputs)
            form = std::make_unique<TGPRSgsmFormJux>();
        else
            form = std::make_unique<TGPRSgsmForm>();
        form->OnApplied = [this](int i, int v) { applied.emplace_back(i, v); };
        node = AddNode(host.TreeView1(), nullptr, "GSM", KindGsm, 0, 5);
        form->BindGprs(node, page.get());
    }
};
}  // namespace

TEST_F(GprsTest, BindShowsTheGsmRecords)
{
    Open(kVyrGsm, false);
    EXPECT_EQ(form->windowTitle(), "GPRSgsmForm");
    EXPECT_EQ(form->AccessPointEdit->text(), "internet.mts.ru");
    EXPECT_EQ(form->UserNameEdit->text(), "mts");
    EXPECT_EQ(form->PasswordEdit->text(), "secret");
    EXPECT_EQ(form->PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->PasswordEdit2->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->AccessPointEdit2->text(), "beeline");
    EXPECT_EQ(form->SocketEdit->text(), "10.0.0.1");
    EXPECT_EQ(form->SocketPortUD->value(), 8808);
    EXPECT_EQ(form->AddSocketEdit->text(), "backup.example");
    EXPECT_EQ(form->AddSocketPortUD->value(), 9000);
    EXPECT_EQ(form->SMS1PhoneEdit->text(), "+79001234567");
    EXPECT_EQ(form->SMS2PhoneEdit->text(), "112");
    EXPECT_EQ(form->SMS1PhoneEdit2->text(), "");
    EXPECT_EQ(form->SMS2PhoneEdit2->text(), "89991112233");
    EXPECT_EQ(form->SMSTelemUpDown->value(), 24);
    EXPECT_EQ(form->SMS_GPRS_Mode->currentText(), "И GPRS и SMS");
    EXPECT_FALSE(form->SMSLimit->isChecked());
    EXPECT_TRUE(form->RetrTelem->isChecked());
    EXPECT_EQ(form->SMSLimit->text(), "Суточный лимит SMS (50 событий, 10 тревог на раздел)");
    EXPECT_FALSE(form->Modified);
}

TEST_F(GprsTest, ApplyStoresEveryField)
{
    Open(kVyrGsm, false);
    const std::vector<quint8> before = page->ConfigBlock;
    form->AccessPointEdit->setText("apn");
    form->PasswordEdit2->setText("p2");
    form->SocketEdit->setText("0123456789abcdef");  // 16 characters: no NUL
    form->SocketPortUD->setValue(31000);
    form->AddSocketEdit->setText("srv");
    form->SMS1PhoneEdit->setText("");
    form->SMS2PhoneEdit2->setText("+7123");
    form->SMS_GPRS_Mode->setCurrentIndex(2);
    form->SMSLimit->setChecked(true);
    form->RetrTelem->setChecked(false);
    form->SMSTelemUpDown->setValue(200);
    EXPECT_TRUE(form->Modified);
    form->Apply();
    EXPECT_FALSE(form->Modified);

    EXPECT_EQ(Field(page->Record(89, 0), 4), QByteArray("apn\0", 4));
    EXPECT_EQ(Field(page->Record(89, 0) + 32, 4), QByteArray("mts\0", 4));
    EXPECT_EQ(Field(page->Record(89, 1) + 50, 3), QByteArray("p2\0", 3));
    // Sixteen address characters fill bytes 0-15, so the port follows with nothing between: 16 + 5
    // digits + NUL = 22 bytes, the whole record.
    EXPECT_EQ(Field(page->Record(90, 0), 22), QByteArray("0123456789abcdef31000\0", 22));
    // The reserve server: "srv", NUL, the old address bytes behind it kept.
    EXPECT_EQ(Field(page->Record(90, 1), 16), QByteArray("srv\0up.example\0\0", 16));
    EXPECT_EQ(Field(page->Record(91, 0), 13), QByteArray("            \0", 13));
    EXPECT_EQ(Field(page->Record(92, 1), 13), QByteArray("+7123       \0", 13));
    EXPECT_EQ(page->Record(101)[0], 200);
    // The byte was 0xE1: bits 6-7 stay, the limit sets bit 4, the relay clears bit 5 and the mode
    // goes from 1 to 2, giving 0xD2.
    EXPECT_EQ(page->Record(101)[1], 0xC0 | 0x10 | 0x02);
    EXPECT_EQ(page->Record(63)[4], 0x80);  // the 16-input page leaves the system record alone
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{5, 0}}));
    // Nothing outside the GSM records changed.
    for (size_t i : Differences(before, page->ConfigBlock))
        EXPECT_GE(i, 5085u);
}

TEST_F(GprsTest, APortIsAtMostFiveCharactersAndItsNulTheBytesBehindKept)
{
    for (bool eight : {false, true}) {
        SCOPED_TRACE(eight ? "8 inputs" : "16 inputs");
        Open(eight ? kJuxGsm : kVyrGsm, eight);
        // The ports' last bytes are marks, not NULs.
        std::memcpy(page->Record(90, 0) + 16, "8808\0Z", 6);
        std::memcpy(page->Record(90, 1) + 16, "9000\0Y", 6);
        // The bytes were changed behind the form's back; Revert makes it take them as the stored
        // ports before the edits begin.
        form->Revert();
        form->SocketPortUD->setValue(32000);
        form->AddSocketPortUD->setValue(25);
        form->Apply();
        EXPECT_EQ(Field(page->Record(90, 0) + 16, 6), QByteArray("32000\0", 6));
        // 25 and its NUL replace the first three characters of 9000; the last 0, the old NUL and
        // the Y stay. The literal is split because \00 in one string would be read as a single
        // octal escape.
        EXPECT_EQ(Field(page->Record(90, 1) + 16, 6), QByteArray("25\0" "0\0Y", 6));
    }
}

TEST_F(GprsTest, OpeningAndApplyingWithoutAnEditChangesNoByte)
{
    for (bool eight : {false, true}) {
        Open(eight ? kJuxGsm : kVyrGsm, eight);
        // Open leaves bit 7 of byte 4 in record 63 set, so the mark that the 8-input page writes
        // there changes nothing either.
        const std::vector<quint8> before = page->ConfigBlock;
        form->Apply();
        EXPECT_EQ(page->ConfigBlock, before);
    }
}

TEST_F(GprsTest, UnusualStoredValues)
{
    Open(kJuxGsm, true);
    EXPECT_EQ(form->windowTitle(), "GPRSgsmForm8n");
    EXPECT_EQ(form->SMSLimit->text(), "Суточный лимит SMS (50 событий, 10 тревог)");
    page->Record(101)[0] = 0;           // period 0
    page->Record(101)[1] = 0x07;        // mode 7: no such mode
    page->Record(63)[4] = 0x01;         // bit 7 clear
    std::memset(page->Record(90, 0) + 16, 0, 6);  // no port
    // PutText adds no NUL, so without this the end of the old access point would stay behind the
    // shorter text.
    std::memset(page->Record(89, 0), 0, 32);
    PutText(page->Record(89, 0), "  \x01spaced\t ");
    form->Revert();
    EXPECT_EQ(form->SMSTelemUpDown->value(), 0);  // shown as stored, not as 1
    EXPECT_EQ(form->SMS_GPRS_Mode->currentText(), "7 (вне списка)");
    EXPECT_EQ(form->SocketPortUD->value(), 0);  // shown as stored, not as 1
    EXPECT_EQ(form->AccessPointEdit->text(), "spaced");
    form->Apply();
    EXPECT_EQ(page->Record(101)[0], 0);  // untouched: kept
    EXPECT_EQ(page->Record(101)[1], 0x07);         // the stored mode kept, limit and relay off
    EXPECT_EQ(page->Record(63)[4], 0x81);          // the 8-input page marks its system record
    EXPECT_EQ(Field(page->Record(90, 0) + 16, 6), QByteArray(6, '\0'));  // untouched: kept
}

TEST_F(GprsTest, AStoredModeBeyondTheListIsShownAsItIsAndKept)
{
    // 0xD9 is 1101 1001: mode 9, limit on, relay off, both upper bits set. Choosing mode 0
    // afterwards clears just the low four bits, giving 0xD0.
    struct Case
    {
        quint8 Stored;
        bool Limit, Relay;
        quint8 Applied;
    };
    // Byte 1: bits 0-3 the mode, bit 4 the limit, bit 5 the relay, bits 6-7
    // untouched.
    const Case cases[] = {
        {0x25, false, true, 0x25},
        {0xD9, true, false, 0xD9},
        {0x4F, false, false, 0x4F},
    };
    for (bool eight : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (eight ? "8 inputs, " : "16 inputs, ") << int(c.Stored));
            Open(eight ? kJuxGsm : kVyrGsm, eight);
            page->Record(101)[1] = c.Stored;
            form->Revert();
            form->show();
            EXPECT_TRUE(KeepsStoredChoice(form->SMS_GPRS_Mode));
            EXPECT_EQ(form->SMS_GPRS_Mode->currentText(), QString("%1 (вне списка)").arg(c.Stored & 0x0F));
            EXPECT_EQ(form->SMSLimit->isChecked(), c.Limit);
            EXPECT_EQ(form->RetrTelem->isChecked(), c.Relay);
            form->Apply();
            EXPECT_EQ(page->Record(101)[1], c.Applied);
            EXPECT_EQ(page->Record(101)[0], 24);
            // A mode chosen afterwards is stored as chosen.
            form->SMS_GPRS_Mode->setCurrentIndex(0);
            form->Apply();
            EXPECT_EQ(page->Record(101)[1], c.Applied & 0xF0);
        }
    }
}

TEST_F(GprsTest, AStoredPortTheUpDownRefusesIsShownAndKeptUntilTheUserChangesIt)
{
    for (const char* stored : {"0", "40000"}) {
        SCOPED_TRACE(stored);
        Open(kVyrGsm, false);
        // Cleared first because a "0" written over "9000" would otherwise read "0000".
        std::memset(page->Record(90, 1) + 16, 0, 6);
        PutText(page->Record(90, 1) + 16, stored);
        form->Revert();
        EXPECT_EQ(form->PortEdit2->text(), stored);
        // Another field changed, the port left alone: the port stays.
        const QByteArray before = Field(page->Record(90, 1) + 16, 6);
        QTest::keyClicks(form->AddSocketEdit, "9");
        // Stops here if the typing did not register, as the unchanged port would then prove
        // nothing.
        ASSERT_TRUE(form->Modified);
        form->Apply();
        EXPECT_EQ(Field(page->Record(90, 1) + 16, 6), before);
        EXPECT_EQ(form->PortEdit2->text(), stored);
        // What the user types stays within 1-32000: a port typed is stored,
        // a 0 typed over it is refused.
        form->PortEdit2->selectAll();
        // The old text is selected whole, so the keys sent to the up-down replace the stored
        // digits rather than join them.
        QTest::keyClicks(form->AddSocketPortUD, "25");
        form->Apply();
        EXPECT_EQ(Field(page->Record(90, 1) + 16, 3), QByteArray("25\0", 3));
        form->PortEdit2->selectAll();
        QTest::keyClicks(form->AddSocketPortUD, "0");
        form->Apply();
        EXPECT_EQ(form->AddSocketPortUD->value(), 25);
        EXPECT_EQ(Field(page->Record(90, 1) + 16, 3), QByteArray("25\0", 3));
        // Shown again as stored.
        std::memset(page->Record(90, 1) + 16, 0, 6);
        PutText(page->Record(90, 1) + 16, stored);
        form->Revert();
        EXPECT_EQ(form->PortEdit2->text(), stored);
    }
}

TEST_F(GprsTest, RevertRestoresEveryField)
{
    Open(kVyrGsm, false);
    // findChildren searches all levels, so line edits nested inside spin boxes get the 7 as well
    // as the plain ones.
    for (QLineEdit* e : form->findChildren<QLineEdit*>())
        e->setText("7");
    form->SMS_GPRS_Mode->setCurrentIndex(3);
    form->SMSLimit->setChecked(true);
    form->Modified = true;
    form->Revert();
    EXPECT_EQ(form->PasswordEdit->text(), "secret");
    EXPECT_EQ(form->AccessPointEdit2->text(), "beeline");
    EXPECT_EQ(form->SocketPortUD->value(), 8808);
    EXPECT_EQ(form->SMS2PhoneEdit2->text(), "89991112233");
    EXPECT_EQ(form->SMS_GPRS_Mode->currentIndex(), 1);
    EXPECT_FALSE(form->SMSLimit->isChecked());
    EXPECT_FALSE(form->Modified);
}

TEST_F(GprsTest, TypingMarksThePageModified)
{
    Open(kVyrGsm, false);
    QTest::keyClicks(form->SMS2PhoneEdit, "1");
    EXPECT_TRUE(form->Modified);
    // Clears the flag, so the second check speaks for the port alone.
    form->Revert();
    form->PortEdit->selectAll();
    QTest::keyClicks(form->SocketPortUD, "5");
    EXPECT_TRUE(form->Modified);
    // Three of the limits leave one byte for a NUL: 12 of 13, 31 of 32, 17 of 18. The server
    // address may fill all of its 16 bytes.
    EXPECT_EQ(form->SMS1PhoneEdit->maxLength(), 12);
    EXPECT_EQ(form->AccessPointEdit->maxLength(), 31);
    EXPECT_EQ(form->UserNameEdit->maxLength(), 17);
    EXPECT_EQ(form->SocketEdit->maxLength(), 16);
}

TEST_F(GprsTest, APageThatIsGoneLeavesNothingToWrite)
{
    Open(kVyrGsm, false);
    // The form outlives its page here; Apply and Revert both have to notice that and do nothing,
    // since the records they would touch are gone.
    page.reset();
    form->AccessPointEdit->setText("x");
    form->Apply();  // no page: nothing stored, no callback
    form->Revert();
    EXPECT_TRUE(applied.empty());
}

TEST_F(GprsTest, ARadioPageHasNoGsmRecords)
{
    // RadioLayout lists records 63 and 64 alone, so the access point, server, phone and SMS
    // records cannot be found; BindGprs must throw rather than bind half a page.
    page = Page(kVyr);
    TGPRSgsmForm gprs;
    try {
        gprs.BindGprs(nullptr, page.get());
        ADD_FAILURE() << "bound";
    } catch (const TEditError& e) {
        EXPECT_EQ(e.Text, "Параметр конфигурации отсутствует.");
    }
}
