/*
 * Checks the GPRS editors of the compact GSM panels and the record tables under them, on bytes in
 * memory with no device behind them. Open fills a configuration block with known bytes and binds a
 * form to it; a test then types or sets fields, calls Apply and compares the block, including the
 * bytes an edit must leave alone. A test that changes the block after binding calls Revert, so
 * that the form loads the new bytes before Apply writes them back. The last two tests need no
 * form: they pin the record offsets and the conversion of older blocks.
 */
#include "pages/StoredValue.h"
#include "models/compact/CompactGprs.h"
#include "models/compact/CompactGsmModels.h"

#include "pages/TreeNodes.h"
#include "support/HostedEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
QByteArray Field(const quint8* p, int n)
{
    // The explicit length keeps embedded NULs and what lies behind them, so a comparison also
    // covers the stale bytes of a field.
    return QByteArray(reinterpret_cast<const char*>(p), n);
}

// The text and its NUL.
void Put(quint8* p, const char* text)
{
    std::memcpy(p, text, std::strlen(text) + 1);
}

// Types the text into the field as a user does (the field must be empty
// or selected).
void Type(QLineEdit* edit, const QString& text)
{
    // Key events pass through the field's validator and length limit, whereas setText skips the
    // validator. The range and length checks below depend on this.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Holds the page the forms write to and the log of their OnApplied calls. A second Open in the
// same test replaces the page, so the form of the first must be gone by then; the loops below keep
// each form inside one pass. The log is not cleared between passes.
struct CompactGprs : ::testing::Test, THostedEngine
{
    std::unique_ptr<TCommForm> page;
    std::vector<std::pair<int, int>> applied;
    QTreeWidgetItem* node = nullptr;

    // Every byte of the image marked, then texts with stale bytes behind
    // their NULs.
    template <class Form>
    std::unique_ptr<Form> Open(const TConfigLayout& layout)
    {
        page = std::make_unique<TCommForm>(&engine, &layout);
        // The mark follows from the position: block byte 863 is 'a' + 863 % 26 = 'f'. A byte that
        // was wrongly moved or cleared therefore shows up, and since no mark is zero, a missing
        // NUL does too.
        for (size_t i = 0; i < page->ConfigBlock.size(); ++i)
            page->ConfigBlock[i] = quint8('a' + i % 26);
        // The port starts at byte 16 of the 22-byte server record, which leaves six bytes: five
        // digits and the NUL.
        for (int i = 0; i < 2; ++i) {
            Put(page->Record(GsmSim, i), "apn");
            Put(page->Record(GsmServer, i), "host.example");
            Put(page->Record(GsmServer, i) + 16, "8808");
        }
        // A layout without this record gives null here, as the one with the update server does.
        // Byte 0 is the period of 12, byte 1 holds mode 2 with bits 5-7 set and the limit off.
        if (quint8* d = page->Record(GsmDelivery)) {
            d[0] = 12;
            d[1] = 0xE0 | 0x02;
        }
        // Bit 7 starts clear, so 0x85 after Apply shows that Apply set it and kept the 0x05.
        if (quint8* c = page->Record(9))
            c[28] = 0x05;
        auto form = std::make_unique<Form>();
        form->OnApplied = [this](int i, int v) { applied.emplace_back(i, v); };
        node = AddNode(host.TreeView1(), nullptr, "Настройки GPRS", 1, 17, 0);
        form->BindGprs(node, page.get());
        return form;
    }
};
}  // namespace

TEST_F(CompactGprs, TheThreeVariantsFindTheirRecordsAtTheirOffsets)
{
    struct Case
    {
        const TConfigLayout* Layout;
        int Sim1, Sim2, Main, Reserve, Phone91, Phone92, Delivery, Flags;
    };
    for (const Case& c : {Case{&XebGsmLayout(), 714, 782, 850, 872, 894, 920, 950, 713},
                          Case{&WyvLayout(), 359, 427, 495, 517, 539, 565, 594, 357}}) {
        // A page of its own for each layout. Record returns pointers into ConfigBlock, so
        // subtracting the start of the block gives the offset.
        TCommForm p(&engine, c.Layout);
        const quint8* base = p.ConfigBlock.data();
        EXPECT_EQ(p.Record(GsmSim, 0) - base, c.Sim1);
        EXPECT_EQ(p.Record(GsmSim, 1) - base, c.Sim2);
        EXPECT_EQ(p.Record(GsmServer, 0) - base, c.Main);
        EXPECT_EQ(p.Record(GsmServer, 1) - base, c.Reserve);
        EXPECT_EQ(p.Record(GsmPhones1, 1) - base, c.Phone91 + 13);
        EXPECT_EQ(p.Record(GsmPhones2, 0) - base, c.Phone92);
        EXPECT_EQ(p.Record(GsmDelivery) - base, c.Delivery);
        // The flag byte is byte 28 of record 9: 685 + 28 = 713 in the larger block, 329 + 28 = 357
        // in the smaller.
        EXPECT_EQ(p.Record(9) + 28 - base, c.Flags);
    }
}

TEST_F(CompactGprs, ApplyStoresTextsKeepingTheBytesBehindTheirNulsAndMarksTheChannelBlock)
{
    auto form = Open<TGPRSForm>(XebGsmLayout());
    EXPECT_EQ(form->objectName(), "GPRSForm");
    EXPECT_EQ(form->RetrTelem, nullptr);
    EXPECT_EQ(form->AccessPointEdit->text(), "apn");
    EXPECT_EQ(form->SocketEdit->text(), "host.example");
    EXPECT_EQ(form->SocketPortUD->value(), 8808);
    EXPECT_EQ(form->SMS_GPRS_Mode->currentText(), "Только SMS");
    EXPECT_EQ(form->SMSTelemUpDown->value(), 12);
    // The server labels end with colons on this editor.
    bool colon = false;
    // The label is looked up by its text among the children of the group, and one match is enough.
    for (QLabel* l : form->ServerGroupBox->findChildren<QLabel*>())
        colon |= l->text() == "Адрес основного сервера:";
    EXPECT_TRUE(colon);

    // 31 characters and the NUL fill the 32-byte field exactly, the longest text that still ends
    // inside it.
    Type(form->AccessPointEdit, QString(31, 'x'));
    Type(form->UserNameEdit, QString(20, 'u'));  // the field takes 17
    Type(form->SocketEdit, "srv");
    Type(form->PortEdit, "123");
    Type(form->SMS1PhoneEdit, "123");
    EXPECT_TRUE(form->Modified);
    form->Apply();
    // One Apply reports once, however many fields were edited.
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{0, 0}}));

    const quint8* sim = page->Record(GsmSim, 0);
    EXPECT_EQ(Field(sim, 32), QByteArray(31, 'x') + QByteArray(1, 0));
    EXPECT_EQ(Field(sim + 32, 18), QByteArray(17, 'u') + QByteArray(1, 0));
    // Server texts end with their NUL; the bytes behind it keep their
    // values: the rest of "host.example", the marks at block bytes 863-865
    // ("fgh") and 871 ("n"), the NUL of the old port "8808".
    EXPECT_EQ(Field(page->Record(GsmServer, 0), 22), QByteArray("srv\0.example\0fgh123\0\0n", 22));
    // The reserve server was not edited, and writing its texts again leaves the record as it was,
    // marks included.
    EXPECT_EQ(Field(page->Record(GsmServer, 1), 22), QByteArray("host.example\0bcd8808\0j", 22));
    // Phones are stored differently from server texts: padded with spaces to 12 characters, then
    // the NUL, so no old byte remains.
    EXPECT_EQ(Field(page->Record(GsmPhones1, 0), 13), QByteArray("123         ") + QByteArray(1, 0));
    EXPECT_EQ(page->Record(9)[28], 0x85);
    // Delivery: the mode stays, bits 5-7 unchanged, limit off.
    EXPECT_EQ(page->Record(GsmDelivery)[1], 0xE2);
}

TEST_F(CompactGprs, AModeBeyondTheListIsShownAsItIsAndKept)
{
    struct Case
    {
        const char* Name;
        // Open is a template on the form type; the function hides that type so that one loop can
        // run the variants through their common base.
        std::function<std::unique_ptr<TLargeGprsForm>()> Open;
        int DeliveryOffset;
    };
    const Case cases[] = {
        {"XebGSM", [&] { return std::unique_ptr<TLargeGprsForm>(Open<TGPRSForm>(XebGsmLayout())); }, 950},
        {"Wyv", [&] { return std::unique_ptr<TLargeGprsForm>(Open<TGPRSFrmWyv>(WyvLayout())); }, 594},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TLargeGprsForm> form = c.Open();
        // Mode 5, limit off, bits 5-7 0b001.
        page->ConfigBlock[size_t(c.DeliveryOffset) + 1] = 0x25;
        // Open bound the form while the mode was still 2. Without this reload Apply would write
        // back the old choice instead of the 5 set above.
        form->Revert();
        form->show();
        EXPECT_TRUE(KeepsStoredChoice(form->SMS_GPRS_Mode));
        EXPECT_EQ(form->SMS_GPRS_Mode->currentText(), "5 (вне списка)");
        EXPECT_FALSE(form->SMSLimit->isChecked());
        form->Apply();
        // 0x25 comes back whole: mode 5 in the low bits, the limit still off and bit 5 still set.
        EXPECT_EQ(page->ConfigBlock[size_t(c.DeliveryOffset) + 1], 0x25);
        EXPECT_EQ(page->ConfigBlock[size_t(c.DeliveryOffset)], 12);
        // The log still holds the first variant's call in the second pass, so the last entry is
        // the one to check.
        EXPECT_EQ(applied.back(), std::make_pair(0, 0));
    }
}

TEST_F(CompactGprs, PortsStayNumbersInRange)
{
    auto form = Open<TGPRSFrmWyv>(WyvLayout());
    // A port beyond 32000 or a text cannot be typed.
    Type(form->PortEdit, "99999");
    // The letter is refused while the digits around it are taken, which leaves "80".
    Type(form->PortEdit2, "8x0");
    form->Apply();
    const QByteArray main = Field(page->Record(GsmServer, 0) + 16, 6);
    // Going through constData cuts the text at its NUL. Converting the six bytes as they are would
    // fail on whatever lies behind the NUL and give 0.
    const int port = QByteArray(main.constData()).toInt();
    EXPECT_GE(port, 1);
    EXPECT_LE(port, 32000);
    EXPECT_STREQ(reinterpret_cast<const char*>(page->Record(GsmServer, 1) + 16), "80");
    EXPECT_EQ(page->Record(9)[28], 0x85);  // the small panel's flag byte (block 357)
    // The same byte as above, reached by its block offset instead of through the record: 329 + 28.
    EXPECT_EQ(page->ConfigBlock[357], 0x85);
}

TEST_F(CompactGprs, APortOfFiveDigitsEndsWithItsNul)
{
    // Each entry gives type, count, size and offset. The records follow one another: 285 + 2 * 68
    // = 421 and 421 + 2 * 22 = 465. There is no channel block, phone or delivery record, so Apply
    // has to cope without them.
    const TConfigLayout zuk{600, {{GsmSim, 2, 68, 285}, {GsmServer, 2, 22, 421}, {99, 1, 22, 465}}};
    struct Case
    {
        const char* Name;
        std::function<std::unique_ptr<TLargeGprsForm>()> Open;
    };
    const Case cases[] = {
        {"XebGSM", [&] { return std::unique_ptr<TLargeGprsForm>(Open<TGPRSForm>(XebGsmLayout())); }},
        {"Wyv", [&] { return std::unique_ptr<TLargeGprsForm>(Open<TGPRSFrmWyv>(WyvLayout())); }},
        {"Zuk", [&] { return std::unique_ptr<TLargeGprsForm>(Open<TGPRSFrmZuk>(zuk)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TLargeGprsForm> form = c.Open();
        // The reserve port's last byte is a mark, not a NUL.
        quint8* reservePort = page->Record(GsmServer, 1) + 16;
        // Six bytes are copied, so the literal's own NUL stays out and 'Z' is the last byte. If
        // Apply stored five digits without a NUL, the text would run on into it.
        std::memcpy(reservePort, "8808\0Z", 6);
        form->Revert();
        Type(form->PortEdit, "32000");
        Type(form->PortEdit2, "32000");
        // The pointer is null on the forms that have no update server, so it also tells which
        // variant is running.
        if (form->UpdatePortEdit) {
            std::memcpy(page->Record(99) + 16, "1\0WXYZ", 6);
            // Revert drops the two ports typed above, so they have to be typed again.
            form->Revert();
            Type(form->PortEdit, "32000");
            Type(form->PortEdit2, "32000");
            Type(form->UpdatePortEdit, "25");
        }
        form->Apply();
        EXPECT_EQ(Field(page->Record(GsmServer, 0) + 16, 6), QByteArray("32000\0", 6));
        EXPECT_EQ(Field(reservePort, 6), QByteArray("32000\0", 6));
        // "25" and its NUL take three bytes and overwrite "1", the old NUL and 'W'; "XYZ" stays.
        if (form->UpdatePortEdit)
            EXPECT_EQ(Field(page->Record(99) + 16, 6), QByteArray("25\0XYZ", 6));
    }
}

TEST_F(CompactGprs, TheOwnDesignVariantHasAnUpdateServerAndNoPhones)
{
    TConfigLayout layout{600, {{GsmSim, 2, 68, 285}, {GsmServer, 2, 22, 421}, {99, 1, 22, 465}}};
    auto form = Open<TGPRSFrmZuk>(layout);
    // The form is not shown here, so isVisible would be false for any child. isHidden tells that
    // the group itself was hidden.
    EXPECT_TRUE(form->DeliveryGroupBox->isHidden());
    ASSERT_NE(form->UpdateServerEdit, nullptr);
    // 32767 is the default of QLineEdit: the field sets no limit of its own, and the cut to 16
    // characters happens in Apply.
    EXPECT_EQ(form->UpdateServerEdit->maxLength(), 32767);
    form->UpdateServerEdit->setText(QString(20, 'z'));
    form->UpdatePortUDown->setValue(4000);
    form->Apply();
    // An address of 20 characters is stored as its first 16, the port behind
    // with its NUL; the mark of block byte 486 ("s") stays behind it.
    EXPECT_EQ(Field(page->Record(99), 22), QByteArray(16, 'z') + QByteArray("4000\0s", 6));
    EXPECT_EQ(applied.size(), 1u);
}

TEST_F(CompactGprs, ModemEditorKeepsARateBeyondTheList)
{
    // The period is stored low byte first: 0x2710 = 10000.
    quint8 modem[4] = {0x10, 0x27, 6, 0xFE};  // period 10000, rate index 6 (none), mode 0
    TGprsModForm form;
    std::vector<int> applies;
    form.OnApplied = [&](int i, int) { applies.push_back(i); };
    // The form writes straight into this array, and the 3 comes back as the index in OnApplied.
    form.BindModem(modem, 3);
    EXPECT_EQ(form.Bitrate485->currentText(), "6 (вне списка)");
    EXPECT_EQ(form.PeriodUpDown->value(), 10000);
    EXPECT_EQ(form.ModeComboBox->currentIndex(), 0);
    form.ModeComboBox->setCurrentIndex(1);
    EXPECT_TRUE(form.Modified);
    form.Apply();
    EXPECT_EQ(modem[2], 6);     // the stored rate, left alone
    EXPECT_EQ(modem[3], 0xFF);  // bit 0 the mode, bits 1-7 kept
    EXPECT_EQ(applies, std::vector<int>{3});
    // Once a rate of the list is chosen it replaces the stored 6; only an untouched choice is
    // kept.
    form.Bitrate485->setCurrentIndex(2);
    form.PeriodUpDown->setValue(1);
    form.Apply();
    EXPECT_EQ(modem[0], 1);
    EXPECT_EQ(modem[1], 0);
    EXPECT_EQ(modem[2], 2);
}

TEST(CompactGsmLayouts, OffsetsAndWireSizes)
{
    const TConfigLayout& x = XebGsmLayout();
    EXPECT_EQ(x.ImageSize, 952);
    struct Row
    {
        quint8 Type;
        int Offset, Size, Count, Wire;
    };
    // Offsets chain as offset + size * count: 2 + 10 * 5 = 52, then 52 + 14 * 24 = 388. Type 97
    // takes one byte of the block but two on the wire, and block byte 947 behind it belongs to no
    // record.
    for (const Row& r : {Row{0, 2, 10, 5, 10}, Row{5, 52, 14, 24, 14}, Row{7, 388, 7, 42, 7}, Row{32, 682, 3, 1, 3},
                         Row{9, 685, 29, 1, 29}, Row{89, 714, 68, 2, 68}, Row{90, 850, 22, 2, 22},
                         Row{91, 894, 13, 2, 13}, Row{92, 920, 13, 2, 13}, Row{97, 946, 1, 1, 2},
                         Row{98, 948, 2, 1, 2}, Row{101, 950, 2, 1, 2}}) {
        const TRecordLayout* l = x.Find(r.Type);
        ASSERT_NE(l, nullptr) << int(r.Type);
        EXPECT_EQ(l->Offset, r.Offset) << int(r.Type);
        EXPECT_EQ(l->Size, r.Size) << int(r.Type);
        EXPECT_EQ(l->Count, r.Count) << int(r.Type);
        EXPECT_EQ(l->BytesOnWire(), r.Wire) << int(r.Type);
    }
    const TConfigLayout& w = WyvLayout();
    const TConfigLayout& q = QadLayout();
    EXPECT_EQ(w.ImageSize, 596);
    EXPECT_EQ(q.ImageSize, 594);
    for (const Row& r : {Row{0, 2, 10, 3, 10}, Row{5, 32, 14, 12, 14}, Row{7, 200, 7, 18, 7}, Row{9, 329, 30, 1, 30},
                         Row{89, 359, 68, 2, 68}, Row{90, 495, 22, 2, 22}, Row{91, 539, 13, 2, 13},
                         Row{92, 565, 13, 2, 13}, Row{97, 591, 1, 1, 2}, Row{98, 592, 2, 1, 2}})
        for (const TConfigLayout* l : {&w, &q}) {
            const TRecordLayout* rec = l->Find(r.Type);
            ASSERT_NE(rec, nullptr) << int(r.Type);
            EXPECT_EQ(rec->Offset, r.Offset) << int(r.Type);
            // The product is compared, so this pins the room a table takes and not how it is split
            // into records.
            EXPECT_EQ(rec->Size * rec->Count, r.Size * r.Count) << int(r.Type);
            EXPECT_EQ(rec->BytesOnWire(), r.Wire) << int(r.Type);
        }
    // The two small layouts share these offsets but differ in the wire size of record 32 and in
    // the delivery record, whose two bytes make the block 596 instead of 594.
    EXPECT_EQ(w.Find(32)->BytesOnWire(), 4);
    EXPECT_EQ(q.Find(32)->BytesOnWire(), 3);
    EXPECT_EQ(w.Find(101)->Offset, 594);
    EXPECT_EQ(q.Find(101), nullptr);
}

TEST(CompactGsmLayouts, OlderBlocksConvertByTheTable)
{
    for (int size : {950, 948}) {
        SCOPED_TRACE(size);
        std::vector<quint8> old(static_cast<size_t>(size), 0);
        // The step of 13 makes neighbouring bytes differ, so a copy that is off by one cannot
        // pass.
        for (int i = 0; i < size; ++i)
            old[size_t(i)] = quint8(i * 13 + 1);
        old[684] = 0xA7;
        // The filler shows which bytes the conversion leaves alone.
        std::vector<quint8> block(952, 0x55);
        ASSERT_TRUE(ConvertOlderXebGsmBlock(old.data(), size, block.data()));
        EXPECT_EQ(Field(block.data(), 684), Field(old.data(), 684));
        EXPECT_EQ(block[684], 0x57);  // the low bits converted, the high ones kept
        // The older block has one byte more before this record, so its bytes move down by one from
        // here up to block byte 946. The group count at 948 has the same offset in both, because
        // the spare byte 947 makes up for it.
        EXPECT_EQ(Field(block.data() + 685, 29), Field(old.data() + 686, 29));
        EXPECT_EQ(Field(block.data() + 714, 136), Field(old.data() + 715, 136));
        EXPECT_EQ(Field(block.data() + 850, 44), Field(old.data() + 851, 44));
        EXPECT_EQ(Field(block.data() + 894, 52), Field(old.data() + 895, 52));
        EXPECT_EQ(block[946], old[947]);
        // What the older layout does not name keeps its value: the spare
        // byte, the delivery settings and, behind a 948-byte block, the
        // group count.
        EXPECT_EQ(block[947], 0x55);
        EXPECT_EQ(Field(block.data() + 950, 2), QByteArray(2, 0x55));
        if (size == 950)
            EXPECT_EQ(Field(block.data() + 948, 2), Field(old.data() + 948, 2));
        else
            EXPECT_EQ(Field(block.data() + 948, 2), QByteArray(2, 0x55));
    }
    std::vector<quint8> block(952);
    quint8 old[949] = {};
    // A size between the two known ones is refused.
    EXPECT_FALSE(ConvertOlderXebGsmBlock(old, 949, block.data()));
}
