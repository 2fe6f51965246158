/*
 * Supplies the zone function names by device type and reads arming type names from a page's table.
 * In the lists a name's position is the stored code, so inserting or reordering an entry changes
 * the meaning of existing configurations.
 */
#include "editors/ZoneFunctions.h"

#include "protocol/Records.h"

const char* const ActiveFireZoneName = "Пожарная зона (акт.)";

QStringList GuardFunctListQim()
{
    return {"Зона с задержкой", "Внутренняя зона", "24х.часовая", "Пожарная зона", "Быстрая зона",
            "Постан. тумблером", "Постан. кнопкой", "Снятие кнопкой", "Кнопка \"Тревога\"", "Кнопка \"Пожар\"",
            "Сброс пож. трев.", "Вход ИБП \"Varsk\"", "Авария напр. ИБП", "Авария аккум. ИБП", "Вход отметки",
            "Управл. выходом", "Флаг пользоват.1", "Флаг пользоват.2", "Флаг пользоват.3", "Флаг пользоват.4"};
}

// Here the fire zone is split into passive (3) and active (4), so later codes are one higher than
// in GuardFunctListQim: the fast zone is 5 instead of 4.
QStringList GuardFunctListQel()
{
    return {"Зона с задержкой", "Внутренняя зона", "24х.часовая", "Пожарн. зона пасс.", "Пожарн. зона акт.",
            "Быстрая зона", "Постан. тумблером", "Постан. кнопкой", "Снятие кнопкой", "Кнопка \"Тревога\"",
            "Кнопка \"Пожар\"", "Сброс пож. трев.", "Вход ИБП \"Varsk\"", "Авария напр. ИБП", "Авария аккум. ИБП",
            "Вход отметки", "Управл. выходом", "Флаг пользоват.1", "Флаг пользоват.2", "Флаг пользоват.3",
            "Флаг пользоват.4"};
}

QStringList GuardFunctListQelR()
{
    // Cuts off the last three user flags; the list ends with flag 1 at code 17.
    return GuardFunctListQel().mid(0, 18);
}

QStringList GuardFunctionListFor(int deviceType)
{
    QStringList list;
    switch (deviceType) {
    case 6: case 8: case 9: case 29:
        list = GuardFunctListQim();
        break;
    case 7: case 22: case 26: case 27: case 32:
        list = GuardFunctListQelR();
        break;
    default:
        list = GuardFunctListQel();
    }
    // Both types take the default list of 21 names, so the entry renamed is code 20.
    if (deviceType == 14 || deviceType == 21)
        list.last() = "Внеочередная передача";
    return list;
}

QStringList LargeSeriesFunctionList()
{
    return {"Зона с задержкой", "Внутренняя зона", "24х.часовая", "Быстрая зона", "Постан. тумблером",
            "Постан. кнопкой", "Снятие кнопкой", "Кнопка \"Тревога\"", "Кнопка \"Пожар\"", "Сброс пож. трев.",
            "ИБП Varsk", "Авария питания", "ИБП разряжен", "Вход отметки", "Управл. выходом", "Флаг пользователя",
            "Пожарная зона (пасс.)"};
}

QString ArmingTypeName(const quint8* names, int partition, int armingType, int partitionLimit, bool raw)
{
    if (!names || partition < 0 || partition >= partitionLimit || armingType < 0 || armingType > 3)
        return {};
    // Slots run partition by partition, four to each: partition 2 with arming type 1 is slot 9.
    // The const_cast only satisfies NameSlot's constructor; the slot is just read here.
    NameSlot slot(const_cast<quint8*>(names) + (partition * 4 + armingType) * NameSlot::Size);
    return raw ? slot.Raw() : slot.Text();
}

QString TrimRight(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}
