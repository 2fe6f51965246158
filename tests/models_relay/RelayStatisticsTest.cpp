// The relay/router's statistics: the list read from the simulated node in
// parts, kept in the statistics file of that relay (by serial number) when
// the page is left and loaded when it is opened again; the file's checks;
// the page's actions through its widgets.

#include "RelayListSupport.h"

#include <QFile>
#include <QToolBar>
#include <QToolButton>

namespace {
struct Statistics : RelayListRoad
{
    TRemStatForm* form = nullptr;
    std::function<std::optional<QString>()> oldAsk = TRemStatForm::AskAddress;
    std::deque<std::optional<QString>> Addresses;

    Statistics()
    {
        TRemStatForm::AskAddress = [this]() -> std::optional<QString> {
            if (Addresses.empty())
                return std::nullopt;
            auto a = Addresses.front();
            Addresses.pop_front();
            return a;
        };
    }
    ~Statistics() override { TRemStatForm::AskAddress = oldAsk; }

    TVarskQop* Qop() { return dynamic_cast<TVarskQop*>(Page()); }
    void OpenStatistics()
    {
        form = Open<TRemStatForm>("Статистика уд. объектов");
        ASSERT_NE(form, nullptr);
    }
    // Another node: the statistics page is closed and destroyed.
    void Leave()
    {
        Open<TEditForm>("Маршруты");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form = nullptr;
    }
    QToolButton* Button(const QString& text)
    {
        for (QAction* a : form->ToolBar->actions())
            if (a->text() == text)
                return qobject_cast<QToolButton*>(form->ToolBar->widgetForAction(a));
        return nullptr;
    }
    QString File(quint32 serial) const { return TVarskQop::StatisticsFile(serial); }
    static QByteArray ReadFile(const QString& name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Write(const QString& name, const QByteArray& bytes)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};
}  // namespace

TEST_F(Statistics, TheWholeListIsReadSavedPerRelayAndLoadedAgain)
{
    Device(46);
    Read();
    const quint32 serial = engine.DeviceInfo.Serial();
    ASSERT_NE(serial, 0u);
    OpenStatistics();
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
    QToolButton* whole = Button("Получить весь список");
    ASSERT_NE(whole, nullptr);
    const qsizetype before = Requests().size();
    QTest::mouseClick(whole, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return form->ListView1->topLevelItemCount() == 6; }, 5000));
    Spin(20);
    // Two parts of four and two records, then the end.
    EXPECT_EQ(Received(before), (QStringList{"n1.1:0", "n1.3:0", "n1.3:0"}));
    EXPECT_EQ(Rows(form->ListView1), (QStringList{"1|101|-19|4|-30", "2|102|-18|5|-30", "3|103|-17|6|-30",
                                                  "4|104|-16|7|-30", "5|105|-15|1|-30", "6|290|20|4|-30"}));

    // Removing the lowest renumbers the rows; leaving the page saves.
    ClickRow(form->ListView1, form->ListView1->topLevelItem(0));
    form->ActionRemove->trigger();
    EXPECT_EQ(Rows(form->ListView1).at(0), "1|102|-18|5|-30");
    ASSERT_EQ(form->ListView1->selectedItems().size(), 1);
    EXPECT_EQ(form->ListView1->indexOfTopLevelItem(form->ListView1->selectedItems().first()), 0);
    Leave();
    const QByteArray saved = ReadFile(File(serial));
    ASSERT_EQ(saved.size(), 8 + 6 * 5);
    EXPECT_EQ(saved.left(8), Hex("51505354" "05000000"));
    EXPECT_EQ(saved.mid(8, 6), Hex("6600" "16" "05" "0a" "00"));

    // Another relay has its own file; this relay's list comes back.
    Qop()->TStatisticList.clear();
    Write(File(serial + 1), Hex("51505354" "01000000" "0700" "28" "01" "28" "00"));
    OpenStatistics();
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 5);
    EXPECT_EQ(Qop()->TStatisticList.count(7), 0u);

    // Emptied, the list is saved as the 8-byte file and loads empty.
    form->ActionRemoveAll->trigger();
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
    Leave();
    EXPECT_EQ(ReadFile(File(serial)), Hex("51505354" "00000000"));
    Qop()->StoreRemoteStatistics(UBytes(Hex("0700" "28" "01" "28" "00")), 1, false);
    OpenStatistics();
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
}

TEST_F(Statistics, OneObjectIsAskedByItsAddressOnly)
{
    Device(46);
    Read();
    OpenStatistics();
    const qsizetype before = Requests().size();
    // Not an address: refused, nothing asked (address 0 would empty the list).
    Addresses = {QString("abc"), QString("0"), std::nullopt};
    for (int i = 0; i < 3; ++i)
        form->ActionAdd->trigger();
    Spin(50);
    EXPECT_EQ(Requests().size(), before);
    EXPECT_EQ(Boxes, QStringList(2, "Значение адреса объекта должно находиться в диапазоне: 1-4095!"));
    Addresses = {QString("290")};
    form->ActionAdd->trigger();
    ASSERT_TRUE(WaitUntil([&] { return form->ListView1->topLevelItemCount() == 1; }, 5000));
    EXPECT_EQ(Received(before), QStringList{"n1.1:290"});
    EXPECT_EQ(Rows(form->ListView1), QStringList{"1|290|20|4|-30"});
}

TEST_F(Statistics, TheFileIsCheckedBeforeTheListChanges)
{
    Device(46);
    Read();
    TVarskQop* page = Qop();
    const QString name = dir.path() + "/stat.dat";
    page->StoreRemoteStatistics(UBytes(Hex("0700" "28" "01" "28" "00")), 1, false);
    const struct
    {
        const char* bytes;
        bool loads;
        size_t entries;
    } cases[] = {
        {"51505354" "00000000", true, 0},
        // Two records of one address: one entry, bits 12-15 cleared, the
        // later bytes win.
        {"51505354" "02000000" "23f1" "28" "01" "28" "09" "2301" "30" "02" "30" "0a", true, 1},
        // The signature is not compared: a right count and records load.
        {"58585858" "02000000" "23f1" "28" "01" "28" "09" "2301" "30" "02" "30" "0a", true, 1},
        {"58585858" "00000000", true, 0},
        {"51505354" "02000000" "0700" "28" "01" "28" "00", false, 1},  // count beyond the data
        // Bytes after the records are not read.
        {"51505354" "02000000" "23f1" "28" "01" "28" "09" "2301" "30" "02" "30" "0a" "ffff", true, 1},
        {"51505354" "ffffffff", true, 0},                        // a negative count holds nothing
        {"51505354" "000000", false, 1},                         // no whole count
        {"515053", false, 1},
    };
    for (const auto& c : cases) {
        page->TStatisticList.clear();
        page->StoreRemoteStatistics(UBytes(Hex("0700" "28" "01" "28" "00")), 1, false);
        Write(name, Hex(c.bytes));
        const int beeps = ui.Beeps;
        EXPECT_EQ(page->LoadStatistics(name), c.loads) << c.bytes;
        EXPECT_EQ(ui.Beeps - beeps, c.loads ? 0 : 1) << c.bytes;
        EXPECT_EQ(page->TStatisticList.size(), c.entries) << c.bytes;
        if (c.loads && c.entries == 1) {
            const auto& e = page->TStatisticList.at(291);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(e.data()), 6), Hex("2301" "30" "02" "30" "0a"));
        }
        if (!c.loads)
            EXPECT_EQ(page->TStatisticList.count(7), 1u) << c.bytes;
    }
    // A file longer than two lists of every address is not read.
    Write(name, Hex("51505354" "01000000" "2301" "30" "02" "30" "0a") + QByteArray(6 * 8192, '\0'));
    const int beepsBefore = ui.Beeps;
    EXPECT_FALSE(page->LoadStatistics(name));
    EXPECT_EQ(ui.Beeps, beepsBefore + 1);
    EXPECT_EQ(page->TStatisticList.count(7), 1u);
    // A missing file changes nothing and is no failure.
    EXPECT_TRUE(page->LoadStatistics(dir.path() + "/none.dat"));
    // A file that cannot be written is reported with a beep.
    const int beeps = ui.Beeps;
    EXPECT_FALSE(page->SaveStatistics(dir.path() + "/no/such/folder/stat.dat"));
    EXPECT_EQ(ui.Beeps, beeps + 1);
}

TEST_F(Statistics, AnAnswerAfterThePageWasLeftOnlyFillsThePagesList)
{
    Device(46);
    Read();
    OpenStatistics();
    sim.ReplyDelayMs = 60;
    form->ActionAddList->trigger();
    Leave();
    ASSERT_TRUE(WaitUntil([&] { return engine.ConfigQueue.IsEmpty(); }, 5000));
    Spin(100);
    EXPECT_EQ(Qop()->TStatisticList.size(), 6u);
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join("|").toStdString();
}
