// How the window names a record it wrote or read: as the page's tree names
// the item the record belongs to (an input, a user, a partition, an output,
// counted as that family's tree counts them), with the record type's name;
// the log adds the type and the index.  Every record type a page writes has
// a name of its own.

#include "EngineFixture.h"
#include "app/engine/ModelTable.h"
#include "app/window/Application.h"
#include "pages/CommForm.h"
#include "pages/PageHost.h"
#include "protocol/Names.h"
#include "protocol/Request.h"

#include <QTreeWidget>

namespace {

struct RecordNames : EngineFixture
{
    THeadlessHost host;
    TPageHost* savedHost = TCommForm::DefaultHost;

    RecordNames()
    {
        RegisterAllPages();
        TCommForm::DefaultHost = &host;
    }
    ~RecordNames() override
    {
        engine.SetPage(nullptr);
        TCommForm::DefaultHost = savedHost;
    }

    TCommForm* Page(int code) { return qobject_cast<TCommForm*>(OpenModelPage(code)); }
};

// The top-level folder of the tree that holds the items the word names.
QTreeWidgetItem* Folder(QTreeWidget* tree, const QString& word)
{
    const QHash<QString, QStringList> folders = {
        {"вход", {"Входы"}},
        {"выход", {"Выходы"}},
        {"пользователь", {"Пользователи"}},
        {"раздел", {"Разделы", "Логические разделы"}},
        {"таймер", {"Таймеры"}},
        {"пульт", {"Локальные пульты"}},
        {"шлюз", {"Шлюзы"}},
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (folders.value(word).contains(tree->topLevelItem(i)->text(0)))
            return tree->topLevelItem(i);
    return nullptr;
}

}  // namespace

// A record of each family named as its tree names the item; a record of no
// item keeps its index, counted as the device counts it.
TEST_F(RecordNames, ARecordIsNamedAsThePagesTreeNamesItsItem)
{
    const struct
    {
        int code;
        quint8 type;
        quint8 index;
        const char* name;    // as the status line names it
        const char* logged;  // and as the log does
    } cases[] = {
        // The large series: inputs from 1, users by their own number.
        {70, 60, 3, "вход <4> «Конфигурация входа»", "вход <4> «Конфигурация входа» (тип 60, индекс 3)"},
        {70, 2, 0, "вход <1> «Наименование входа»", "вход <1> «Наименование входа» (тип 2, индекс 0)"},
        {70, 5, 4, "пользователь <4> «Конф. кода доступа»", "пользователь <4> «Конф. кода доступа» (тип 5, индекс 4)"},
        {70, 62, 13, "выход <3>, функция 2 «Конф. функции выхода»",
         "выход <3>, функция 2 «Конф. функции выхода» (тип 62, индекс 13)"},
        {70, 29, 5, "выход <6> «Конф. выхода»", "выход <6> «Конф. выхода» (тип 29, индекс 5)"},
        {70, 30, 1, "раздел <2> «Наименования разделов»", "раздел <2> «Наименования разделов» (тип 30, индекс 1)"},
        {70, 12, 5, "раздел <2>, тип постановки 2 «Конф. постановки по типу 1»",
         "раздел <2>, тип постановки 2 «Конф. постановки по типу 1» (тип 12, индекс 5)"},
        {70, 14, 0, "таймер <1> «Конф. таймера»", "таймер <1> «Конф. таймера» (тип 14, индекс 0)"},
        // User 0 is in no folder of the tree; nor is the system record.
        {70, 5, 0, "«Конф. кода доступа»[0]", "«Конф. кода доступа» (тип 5, индекс 0)"},
        {70, 63, 0, "«Системная конф.»[0]", "«Системная конф.» (тип 63, индекс 0)"},
        {70, 101, 0, "«Настройки доставки данных»[0]", "«Настройки доставки данных» (тип 101, индекс 0)"},
        // The older panels.
        {7, 0, 3, "вход <4> «Конфигурация входа»", "вход <4> «Конфигурация входа» (тип 0, индекс 3)"},
        {7, 7, 3, "выход <1>, функция 4 «Конф. функции выхода»",
         "выход <1>, функция 4 «Конф. функции выхода» (тип 7, индекс 3)"},
        {7, 27, 1, "раздел <2> «Конф. общего раздела»", "раздел <2> «Конф. общего раздела» (тип 27, индекс 1)"},
        // The compact panels: users from 1, in angle brackets or not as the
        // tree shows them.
        {67, 0, 3, "вход <4> «Конфигурация входа»", "вход <4> «Конфигурация входа» (тип 0, индекс 3)"},
        {67, 5, 0, "пользователь <1> «Конф. кода доступа»", "пользователь <1> «Конф. кода доступа» (тип 5, индекс 0)"},
        {68, 5, 2, "пользователь 3 «Конф. кода доступа»", "пользователь 3 «Конф. кода доступа» (тип 5, индекс 2)"},
        {65, 7, 7, "выход <2>, функция 2 «Конф. функции выхода»",
         "выход <2>, функция 2 «Конф. функции выхода» (тип 7, индекс 7)"},
        {34, 0, 1, "вход <2> «Конфигурация входа»", "вход <2> «Конфигурация входа» (тип 0, индекс 1)"},
        {60, 42, 1, "вход <2> «Конфигурация входа»", "вход <2> «Конфигурация входа» (тип 42, индекс 1)"},
        {60, 45, 3, "пользователь <4> «Конф. кода доступа»", "пользователь <4> «Конф. кода доступа» (тип 45, индекс 3)"},
        {60, 10, 1, "шлюз <2> «Конфигурация шлюза»", "шлюз <2> «Конфигурация шлюза» (тип 10, индекс 1)"},
        {60, 99, 0, "«Сервер обновления»[0]", "«Сервер обновления» (тип 99, индекс 0)"},
        // The console, the relay/router, the module.
        {55, 28, 2, "раздел <3> «Конфигурация разделов»", "раздел <3> «Конфигурация разделов» (тип 28, индекс 2)"},
        {55, 49, 0, "пользователь <1> «Код доступа»", "пользователь <1> «Код доступа» (тип 49, индекс 0)"},
        {46, 5, 1, "пользователь <2> «Конф. кода доступа»", "пользователь <2> «Конф. кода доступа» (тип 5, индекс 1)"},
        {46, 87, 0, "«Конф. роутера»[0]", "«Конф. роутера» (тип 87, индекс 0)"},
        {51, 93, 0, "«Сетевая конфигурация»[0]", "«Сетевая конфигурация» (тип 93, индекс 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2:%3").arg(c.code).arg(c.type).arg(c.index).toStdString());
        TCommForm* page = Page(c.code);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(TSessionEngine::ShortRecordName(CmdWriteParam, c.type, c.index, page), QString::fromUtf8(c.name));
        EXPECT_EQ(TSessionEngine::RecordName(CmdWriteParam, c.type, c.index, page), QString::fromUtf8(c.logged));
    }
    // Without a page, and for the lists, the type's name and the index.
    EXPECT_EQ(TSessionEngine::ShortRecordName(CmdWriteParam, 60, 3), "«Конфигурация входа»[3]");
    ASSERT_NE(Page(7), nullptr);
    EXPECT_EQ(TSessionEngine::RecordName(CmdWriteList, 1, 2, engine.CurrentPage()),
              "«Список телефонов 2» (тип 1, индекс 2)");
}

// Every family: each item the naming counts is the node of its folder with
// that number, for every record of the tables (the tree as each page builds
// it with its device's counts).
TEST_F(RecordNames, EveryNamedItemIsTheNodeOfItsFolderWithThatNumber)
{
    int checked = 0;
    for (int code : TModelTable::Codes()) {
        SCOPED_TRACE(code);
        TCommForm* page = Page(code);
        if (!page || !page->Layout())
            continue;
        QTreeWidget* tree = host.TreeView1();
        tree->clear();
        page->BuildTree(tree);
        for (const TTreeItem& item : page->TreeItems()) {
            const TRecordLayout* table = page->Layout()->Find(item.Type);
            QTreeWidgetItem* folder = Folder(tree, QString::fromUtf8(item.Word));
            if (!table || !folder)
                continue;
            for (int index = 0; index < table->Count; index += item.PerItem) {
                const int node = index / item.PerItem - item.Hidden;
                const QString name = page->TreeItemName(item.Type, index);
                if (node < 0) {
                    EXPECT_TRUE(name.isEmpty()) << name.toStdString();
                    continue;
                }
                if (node >= folder->childCount())
                    break;
                // "вход <4>" names the node "<4> ..."; "пользователь 3" the
                // node "Пользователь 3 ...".
                const QString number = name.section(',', 0, 0).section(' ', 1);
                const QString text = folder->child(node)->text(0);
                const QString word = name.section(' ', 0, 0);
                const QString expected = number.startsWith('<') ? number + " " : word.left(1).toUpper() + word.mid(1) +
                                                                                      " " + number;
                EXPECT_TRUE(text.startsWith(expected))
                    << item.Type << ":" << index << " " << name.toStdString() << " / " << text.toStdString();
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 100);
}

// Every record type a page writes has a name: none is named by its number.
TEST_F(RecordNames, EveryRecordTypeThePagesWriteHasAName)
{
    QStringList unnamed;
    for (int code : TModelTable::Codes()) {
        TCommForm* page = Page(code);
        if (!page || !page->Layout())
            continue;
        for (const TRecordLayout& table : page->Layout()->Records) {
            if (table.Type > kMaxParamType)
                continue;  // image tables that no request names
            const QString name = TSessionEngine::ShortRecordName(CmdWriteParam, table.Type, 0, page);
            if (name.contains("Конфигурация, парам.:"))
                unnamed << QString("%1:%2").arg(code).arg(table.Type);
        }
    }
    // The records the engine writes itself: the access code, the system
    // identifier, the clock, the codes with the identifier, the remote code.
    for (int type : {25, 26, 37, 54, 55})
        if (RecordTypeName(type).contains("Конфигурация, парам.:"))
            unnamed << QString::number(type);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(' ').toStdString();
    // The log's own table stays as it is: a type it does not know is named
    // by its number there.
    EXPECT_EQ(ParamTypeName(101), "Конфигурация, парам.: 101");
}
