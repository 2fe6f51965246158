/*
 * Drives the channel property editors of four device models against one six-byte record inside a
 * configuration image. Open builds a page filled with a known pattern, writes the record, creates
 * the model's form and binds it to one of three sheets; the tests then edit widgets, call Apply or
 * Revert and look at the raw bytes. The form works directly on the page's ConfigBlock, so
 * comparing copies of the image shows any stray write. The record pointer is good only while its
 * page lives.
 */
#include "pages/StoredValue.h"
#include "LargeImages.h"

#include "models/large/editors/ChannelEditors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace large_test;

namespace {
const QStringList kRadioNames = {"Шлюз 1 (радио)", "Шлюз 2 (радио)", "Шлюз 3 (радио)", "Шлюз 4 (485)"};
const QStringList kGsmNames = {"Шлюз 1 (gsm)", "Шлюз 2 (485)"};

// One row per form under test: the layout its page is built on, the offset at which that layout
// puts record 64, a factory, and the gateway names to offer.
struct Model
{
    const char* Name;
    const TConfigLayout* Layout;
    int ChannelOffset;
    std::function<TLargeChannelForm*(TCommForm*)> Create;
    QStringList Names;
};

// Built anew on each call, so a reference into Models()[1] lasts only for that expression; Open
// can take one because it keeps nothing of the model. Tests pick rows by index: 0 and 2 have two
// gateway names, 1 and 3 have four.
std::vector<Model> Models()
{
    return {
        {"Vyr_gsm", &kVyrGsm, 1383, [](TCommForm* p) { return new TChanEditFrmVyr_gsm(p); }, kGsmNames},
        {"Vyr", &kVyr, 1383, [](TCommForm* p) { return new TChanEditFrmVyr(p); }, kRadioNames},
        {"Jux", &kJuxGsm, 1272, [](TCommForm* p) { return new TChanEditFrmJux(p); }, kGsmNames},
        {"JuxRadio", &kJux, 1384, [](TCommForm* p) { return new TChanEditFrmJuxRadio(p); }, kRadioNames},
    };
}

struct ChannelTest : Fixture
{
    std::unique_ptr<TCommForm> page;
    TLargeChannelForm* form = nullptr;
    quint8* record = nullptr;
    // What OnApplied reported, in order: the number given to BindChannel, then the sheet, so {2,
    // 1} comes from the alarm sheet.
    std::vector<std::pair<int, int>> applied;

    // kind picks the sheet: 0 telemetry, 1 alarm, 2 duplicate. The six bytes are the day period,
    // the night period, the gateways of the three sheets in that order, and flags with bit 0 for
    // alarm and bit 1 for duplicate; the default 0x97 (1001 0111) has both on.
    void Open(const Model& m, int kind, const std::vector<quint8>& bytes = {10, 20, 1, 0, 1, 0x97})
    {
        page = Page(*m.Layout);
        FillPattern(page->ConfigBlock);
        record = page->Record(64);
        std::copy(bytes.begin(), bytes.end(), record);
        form = m.Create(page.get());
        form->OnApplied = [this](int i, int v) { applied.emplace_back(i, v); };
        form->BindChannel(record, kind, m.Names, 2);
    }
};
}  // namespace

TEST_F(ChannelTest, EachModelEditsItsChannelRecordInPlace)
{
    for (const Model& m : Models()) {
        SCOPED_TRACE(m.Name);
        applied.clear();
        Open(m, 0);
        EXPECT_EQ(record, page->ConfigBlock.data() + m.ChannelOffset);
        EXPECT_EQ(form->windowTitle(), "Свойства канала");
        EXPECT_EQ(form->Tag, 7);
        EXPECT_EQ(form->HelpContext, 16);
        EXPECT_EQ(form->PageControl1->currentIndex(), 0);
        EXPECT_TRUE(form->TelemChBox->isChecked());
        EXPECT_FALSE(form->TelemChBox->isEnabled());
        EXPECT_EQ(form->DayTMEdit->text(), "10");
        EXPECT_EQ(form->NigthTMEdit->text(), "20");
        EXPECT_EQ(form->TGateCBox->count(), m.Names.size());
        EXPECT_EQ(form->TGateCBox->currentText(), m.Names[1]);
        EXPECT_FALSE(form->Modified);

        // Taken after binding, so what counts as a difference is what the edits and Apply write.
        // The stored 10, 20 and 1 all get new values, which is why exactly three offsets must show
        // up.
        const std::vector<quint8> before = page->ConfigBlock;
        form->DayTMEdit->clear();
        QTest::keyClicks(form->DayTMEdit, "15");
        form->NigthTMEdit->setText("255");
        form->TGateCBox->setCurrentIndex(0);
        EXPECT_TRUE(form->Modified);
        form->Apply();
        EXPECT_FALSE(form->Modified);
        EXPECT_EQ(record[0], 15);
        EXPECT_EQ(record[1], 255);
        EXPECT_EQ(record[2], 0);
        // Nothing else of the image changed.
        EXPECT_EQ(Differences(before, page->ConfigBlock), (std::vector<size_t>{size_t(m.ChannelOffset),
                                                                                size_t(m.ChannelOffset + 1),
                                                                                size_t(m.ChannelOffset + 2)}));
        EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{2, 0}}));
    }
}

TEST_F(ChannelTest, PeriodsAreCheckedBeforeAnythingIsStored)
{
    // Night stands before Day here, the reverse of the record, where byte 0 is the day period and
    // byte 1 the night period.
    struct Case
    {
        const char* Night;
        const char* Day;
        const char* Error;  // null: accepted
        quint8 StoredNight, StoredDay;
    };
    const QString night = "Ошибка параметра 'Период телеметрии, ночь':\nПериод задается целым числом в диапазоне 0-255 минут!";
    const QString day = "Ошибка параметра 'Период телеметрии, день':\nПериод задается целым числом в диапазоне 0-255 минут!";
    const Case cases[] = {
        {"999", "5", "night", 0, 0},
        {"5", "256", "day", 0, 0},
        {"999", "999", "night", 0, 0},  // the night period is checked first
        {"7", "", nullptr, 7, 0},        // an empty period is 0
        {"0", "255", nullptr, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Night) + "/" + c.Day);
        applied.clear();
        Open(Models()[1], 0);
        const std::vector<quint8> before = page->ConfigBlock;
        form->NigthTMEdit->setText(c.Night);
        form->DayTMEdit->setText(c.Day);
        // A valid gateway change goes along with the bad period: if Apply stored it before
        // checking both periods, the image comparison would find 3 instead of 1 in byte 2.
        form->TGateCBox->setCurrentIndex(3);
        form->Modified = true;
        if (c.Error) {
            try {
                form->Apply();
                ADD_FAILURE() << "accepted";
            } catch (const TEditError& e) {
                EXPECT_EQ(e.Text, QString(c.Error) == "night" ? night : day);
            }
            EXPECT_EQ(page->ConfigBlock, before);
            EXPECT_TRUE(form->Modified);
            EXPECT_TRUE(applied.empty());
        } else {
            form->Apply();
            EXPECT_EQ(record[1], c.StoredNight);
            EXPECT_EQ(record[0], c.StoredDay);
            EXPECT_EQ(record[2], 3);
        }
    }
}

TEST_F(ChannelTest, AlarmAndDuplicateSheetsChangeOnlyTheirBits)
{
    const Model m = Models()[0];
    Open(m, 1, {10, 20, 1, 0, 1, 0x96});
    EXPECT_EQ(form->PageControl1->currentIndex(), 1);
    EXPECT_FALSE(form->AlertCUsedCheckBox->isChecked());
    // isHidden() reports the panel's own state; isVisible() would be false as long as the form
    // itself is not shown.
    EXPECT_TRUE(form->AlertPanel->isHidden());
    form->AlertCUsedCheckBox->click();  // the user's click
    EXPECT_TRUE(form->Modified);
    EXPECT_FALSE(form->AlertPanel->isHidden());
    form->AGateCBox->setCurrentIndex(1);
    form->Apply();
    EXPECT_EQ(record[5], 0x97);  // bit 0 set; the protocol code in bits 2-7 kept
    EXPECT_EQ(record[3], 1);
    EXPECT_EQ(record[4], 1);
    EXPECT_EQ(applied.back(), std::make_pair(2, 1));

    Open(m, 2, {10, 20, 1, 0, 1, 0x97});
    EXPECT_TRUE(form->DoubleCheckBox->isChecked());
    form->DoubleCheckBox->click();
    form->Apply();
    // 0x97 with bit 1 cleared is 0x95. Byte 4 keeps its gateway although the duplicate is now off.
    EXPECT_EQ(record[5], 0x95);
    EXPECT_EQ(record[4], 1);
    EXPECT_EQ(applied.back(), std::make_pair(2, 2));
}

TEST_F(ChannelTest, AGatewayBeyondTheListAppliedWithoutAChoiceStays)
{
    // Only "Шлюз gsm" on device type 79: a stored gateway 1 is not in the list.
    page = Page(kVyrGsm);
    record = page->Record(64);
    const quint8 bytes[6] = {10, 20, 1, 1, 5, 0};
    std::copy(bytes, bytes + 6, record);
    auto* form = new TChanEditFrmVyr_gsm(page.get());
    for (int kind = 0; kind < 3; ++kind) {
        // The same form is bound three times, once per sheet. The single name has index 0, so the
        // 1, 1 and 5 in bytes 2-4 are all outside the list and appear as plain numbers with the
        // suffix.
        form->BindChannel(record, kind, {"Шлюз gsm"}, 0, 79);
        QComboBox* box = kind == 0 ? form->TGateCBox : kind == 1 ? form->AGateCBox : form->RGateCBox;
        EXPECT_EQ(ListedChoices(box), 1);
        EXPECT_EQ(box->itemText(0), "Шлюз gsm");
        EXPECT_EQ(box->currentText(), QString("%1 (вне списка)").arg(bytes[2 + kind]));
        form->Apply();
    }
    // The stored gateway shown as it is, left alone: bytes 2, 3 and 4 stay.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(record), 6), QByteArray::fromHex("0a1401010500"));
}

TEST_F(ChannelTest, OpeningAndApplyingWithoutAnEditChangesNoByte)
{
    for (const Model& m : Models())
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(std::string(m.Name) + " kind " + std::to_string(kind));
            Open(m, kind);
            const std::vector<quint8> before = page->ConfigBlock;
            form->Apply();
            EXPECT_EQ(page->ConfigBlock, before);
        }
}

TEST_F(ChannelTest, RevertShowsTheRecordAgain)
{
    Open(Models()[3], 0);
    form->DayTMEdit->setText("99");
    form->NigthTMEdit->setText("");
    form->TGateCBox->setCurrentIndex(3);
    form->Modified = true;
    form->Revert();
    EXPECT_EQ(form->DayTMEdit->text(), "10");
    EXPECT_EQ(form->NigthTMEdit->text(), "20");
    EXPECT_EQ(form->TGateCBox->currentIndex(), 1);
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    EXPECT_FALSE(form->Modified);

    // Byte 5 is 1, so the alarm box starts checked and the click clears it; byte 3 holds gateway
    // 2, which the combo shows as index 2.
    Open(Models()[3], 1, {0, 0, 0, 2, 0, 1});
    form->AlertCUsedCheckBox->click();
    form->Revert();
    EXPECT_TRUE(form->AlertCUsedCheckBox->isChecked());
    EXPECT_EQ(form->AGateCBox->currentIndex(), 2);
}

TEST_F(ChannelTest, PeriodEditsTakeThreeDigitsOnly)
{
    Open(Models()[1], 0);
    form->DayTMEdit->clear();
    // The letter and the minus are dropped, then 1, 2 and 3 fill the field and the 4 finds no
    // room.
    QTest::keyClicks(form->DayTMEdit, "1a2-34");
    EXPECT_EQ(form->DayTMEdit->text(), "123");
}

TEST_F(ChannelTest, ABindWithoutTheRecordIsRefused)
{
    page = Page(kVyr);
    TChanEditFrmVyr form(page.get());
    try {
        // The layout does have record 64; it is the null pointer that BindChannel turns down with
        // a TEditError.
        form.BindChannel(nullptr, 0, kRadioNames, 0);
        ADD_FAILURE() << "bound";
    } catch (const TEditError& e) {
        EXPECT_EQ(e.Text, "Параметр конфигурации отсутствует.");
    }
}
