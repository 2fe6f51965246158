/*
 * Leads from a device's type code to the page that handles it by way of a class name: a fixed
 * table turns the code into a name, and a registry filled at run time turns the name into a
 * creator. Create needs both, so a class must be registered under exactly the table's spelling
 * before its codes can be opened. Display names and menu entries are separate lists keyed by the
 * same codes, and a new code has to be added to each list it should appear in.
 */
#include "app/engine/ModelTable.h"

#include <QHash>
#include <map>

namespace {
struct Row
{
    std::vector<int> codes;
    const char* className;
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        {{5, 11}, "TVarskZav"},
        {{7, 27, 47}, "TVarskQel"},
        {{9, 29}, "TTVarskQim"},
        {{14, 21}, "TVarskWuz"},
        {{22, 23, 48}, "TVarskVox"},
        {{26}, "TVarskYek"},
        {{32}, "TVarskXar"},
        {{34}, "TVarskKyv"},
        {{39, 41, 42}, "TVarskTX"},
        {{46}, "TVarskQop"},
        {{49, 58, 67, 73}, "TVarskXebGSM"},
        {{50, 54}, "TVarskVyr"},
        {{51}, "TTovrinEthernet"},
        {{52, 59, 70, 79}, "TVarskVyr_GSM"},
        {{55}, "TWox"},
        {{56, 62, 69}, "TVarskJux_GSM"},
        {{57}, "TVarskJux"},
        {{60, 64}, "TVarskZuk"},
        {{61, 68}, "TWyv"},
        {{63}, "TQad"},
        {{65}, "TVarskXeb"},
    };
    return rows;
}

// A function-local static is built on first use, so registration works however early it is called.
std::map<QString, PageCreator>& Creators()
{
    static std::map<QString, PageCreator> creators;
    return creators;
}
}  // namespace

// Several codes may share one class: 7, 27 and 47 all give "TVarskQel". An unlisted code gives an
// empty string.
QString TModelTable::ClassForCode(int code)
{
    for (const Row& r : Rows())
        for (int c : r.codes)
            if (c == code)
                return QString::fromLatin1(r.className);
    return {};
}

std::vector<int> TModelTable::Codes()
{
    std::vector<int> codes;
    for (const Row& r : Rows())
        codes.insert(codes.end(), r.codes.begin(), r.codes.end());
    // The rows are ordered by their first code only (5, 11, then 7, 27, 47), so the joined list
    // needs sorting.
    std::sort(codes.begin(), codes.end());
    return codes;
}

QString TModelTable::RefusalMessage(int code)
{
    if (code == 44)
        return "Этот прибор не имеет возможности конфигурирования с компьютера!";
    if (code == 72)
        return "Этот прибор нужно конфигурировать при помощи программы 'Wizcfg.exe'!";
    return "Прибор с идентификатором :" + QString::number(code) + " не поддерживается программой!";
}

// Not every code with a page class has a name here: 5 has a row above but yields nullopt, so
// callers must handle the missing name.
std::optional<QString> TModelTable::DefaultName(int code)
{
    static const QHash<int, QString> names = {
        {49, "Tovrin Xeb GSM"}, {58, "Tovrin Xeb GSM"}, {67, "Tovrin Xeb GSM"},
        {50, "Tovrin Vyr 160"}, {54, "Tovrin Vyr 160"},
        {52, "Tovrin Vyr GSM"}, {59, "Tovrin Vyr GSM"}, {70, "Tovrin Vyr GSM"}, {79, "Tovrin Vyr GSM"},
        {56, "Tovrin Jux GSM"}, {62, "Tovrin Jux GSM"}, {69, "Tovrin Jux GSM"},
        {60, "Tovrin Zuk"},     {64, "Tovrin Zuk"},
        {61, "Tovrin Wyv GSM"}, {68, "Tovrin Wyv GSM"},
        {34, "Tovrin Xem"},     {63, "Tovrin Wyv 160"}, {65, "Tovrin Xeb 160"},
        {57, "Tovrin Jux 160"}, {48, "Tovrin Gux"},     {51, "Tovrin Ethernet"},
    };
    const auto it = names.constFind(code);
    if (it == names.constEnd())
        return std::nullopt;
    return *it;
}

const std::vector<ModelMenuItem>& TModelTable::MenuItems()
{
    // Entries with empty text and code 0 stand between groups and name no model; 0 has no row in
    // the class table.
    static const std::vector<ModelMenuItem> items = {
        {"Zuk (ид 64)", 64},     {"", 0},
        {"Xem (ид 34)", 34},     {"Wyv 160 (ид 63)", 63}, {"Wyv GSM (ид 68)", 68}, {"", 0},
        {"Xeb 160 (ид 65)", 65}, {"Xeb GSM (ид 67)", 67}, {"", 0},
        {"Jux 160 (ид 57)", 57}, {"Jux GSM (ид 69)", 69}, {"", 0},
        {"Gux (ид 48)", 48},     {"Vyr 160 (ид 54)", 54}, {"Vyr GSM (ид 70)", 70}, {"Vyr GSM (ид 79)", 79},
        {"Переход 485-Ethernet", 51},
    };
    return items;
}

void TModelTable::RegisterPageClass(const QString& className, PageCreator creator)
{
    // An empty creator withdraws the class, and registering a name again replaces its earlier
    // creator.
    if (creator)
        Creators()[className] = std::move(creator);
    else
        Creators().erase(className);
}

bool TModelTable::IsRegistered(const QString& className)
{
    return Creators().count(className) != 0;
}

TDevicePage* TModelTable::Create(int code, TSessionEngine* main)
{
    // Null therefore has two causes: the code has no row, or its class has not been registered.
    const auto it = Creators().find(ClassForCode(code));
    if (it == Creators().end())
        return nullptr;
    return it->second(main);
}
