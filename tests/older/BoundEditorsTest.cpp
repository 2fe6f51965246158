// The shared editors bound to records of the panel image: an editor that is
// opened and applied without a change stores what it was bound with, and
// the page writes the records of the node's kind.

#include "OlderSupport.h"
#include "editors/AccessEditForm.h"
#include "pages/EditForm.h"
#include "protocol/Bytes.h"
#include "protocol/Text.h"
#include "pages/TreeNodes.h"
#include "sim/DeviceSimulator.h"
#include "sim/SimModels.h"

#include <QListWidget>
#include <QTreeWidget>
#include <algorithm>

TEST_F(OlderFixture, EditorsAppliedUnchangedKeepTheImage)
{
    TVarskQel* page = Make();
    TDeviceSimulator device;
    device.SetModel(SimModelFor(7));
    FillDistinctive(device, 16);
    // The partition count comes before the common partition, as in a read.
    Reply(page, 28, 0, device.Record(28, 0));
    for (const TSimRecordKind& k : device.Model())
        for (int i = 0; i < k.Count; ++i)
            Reply(page, k.Type, i, device.Record(k.Type, quint8(i)));
    // Texts and gateways as a device holds them.
    for (int type : {17, 18, 19})
        Reply(page, type, 0, device.Record(quint8(type), 0));
    QByteArray texts(28, '\0');
    StrCopyPadded(QString("0123456789"), UBytes(texts), 10);
    StrCopyPadded(QString("Охрана"), UBytes(texts) + 11, 16);
    Reply(page, 16, 0, texts);
    for (int g = 0; g < 4; ++g) {
        QByteArray gateway(13, '\0');
        const GatewayRecord r(UBytes(gateway));
        r.SetSender(quint16(100 + g));
        r.SetReceiver(7);
        r.SetPower(1);
        r.SetFrequency(868000000 + 25000 * quint32(g));
        Reply(page, 10, g, gateway);
    }
    // An input and an output whose values lie inside their editors' ranges.
    Reply(page, 0, 5, QByteArray::fromHex("0001020a000a00050000000000000450"));
    Reply(page, 3, 5, QByteArray(76, '\0'));
    for (int f = 12; f < 18; ++f)
        Reply(page, 7, f, QByteArray::fromHex("030a00050014000000000000000" + QByteArray::number(f % 2)));
    Reply(page, 11, 1, QByteArray::fromHex("05000002000000"));
    Reply(page, 14, 2, QByteArray::fromHex("0103040501"));
    MakeAdministrator(page, 1);
    // Gateways within the list, an output active in partition 2, the
    // administrator's key level and key partition among those shown: the
    // editors store what they show, and show these as they are.
    std::fill_n(page->Record(9, 0) + 3, 4, quint8(0));
    *page->Record(29, 2) = 0x03;
    page->Record(5, 1)[1] = 8;
    page->Record(5, 1)[13] &= 0xF0;
    QTreeWidget* tree = host.TreeView1();
    tree->clear();
    page->BuildTree(tree);

    struct Case
    {
        QString Top;
        int Child;
        QString FirstWrite;
    };
    const Case cases[] = {
        {"Системные настройки", -1, "w9.0"}, {"Текстовые описания", -1, "w16.0"},
        {"Дополнительное оборудование", -1, "w9.0"}, {"Каналы", 0, "w9.0"},
        {"Каналы", 2, "w9.0"},           {"Шлюзы", 0, "w10.0"},
        {"Шлюзы", 3, "w10.3"},           {"Входы", 5, "w2.5"},
        {"Выходы", 2, "w7.12"},          {"Локальные пульты", 1, "w11.1"},
        {"Таймеры", 2, "w14.2"},         {"Пользователи", 0, "w6.1"},
        {"Разделы", 1, "w30.1"},         {"Разделы", -1, "w28.0"},
        {"Типы постановок", 1, ""},  // arming type 3 of partition 2, below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Top + " " + QString::number(c.Child)).toStdString());
        QTreeWidgetItem* node = Top(c.Top);
        ASSERT_NE(node, nullptr);
        node->setExpanded(true);
        if (c.Child >= 0)
            node = node->child(c.Child);
        if (c.FirstWrite.isEmpty())
            node = node ? node->child(2) : nullptr;
        ASSERT_NE(node, nullptr);
        tree->setCurrentItem(node);
        TEditForm* editor = host.ShownEditor();
        ASSERT_NE(editor, nullptr);
        const std::vector<quint8> before = page->ConfigBlock;
        Reset();
        try {
            editor->Apply();
        } catch (const TEditError& e) {
            ADD_FAILURE() << e.Text.toStdString();
        }
        // The administrator's list shows every partition ticked, and what
        // the screen shows is what is stored: its mask may gain those bits.
        size_t maskAt = before.size();
        if (auto* access = dynamic_cast<TAccessEditFrm*>(editor)) {
            maskAt = size_t(page->UserPartitionMask(1) - page->ConfigBlock.data());
            const quint16 mask = GetLe16(page->ConfigBlock.data() + maskAt);
            for (int n = 0; n < access->CheckListBox2->count(); ++n)
                EXPECT_TRUE((mask >> n) & 1) << n;
        }
        QStringList changed;
        for (size_t i = 0; i < before.size(); ++i)
            if (page->ConfigBlock[i] != before[i] && i != maskAt && i != maskAt + 1)
                changed << QString("%1: %2 -> %3").arg(i).arg(before[i], 2, 16, QChar('0')).arg(page->ConfigBlock[i], 2, 16, QChar('0'));
        EXPECT_TRUE(changed.isEmpty()) << changed.join(", ").toStdString();
        ASSERT_GE(Queue().size(), 4);
        EXPECT_EQ(Queue().at(3), c.FirstWrite.isEmpty() ? "w12.6" : c.FirstWrite);
    }
}
