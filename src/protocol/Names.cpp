/*
 * Turns the numeric codes of requests, replies and node table changes into Russian texts.
 * CommandDescription picks the naming function for log or script, takes the parameter or list name
 * and lets Indexed add the index. Parameter names come from one constant table behind TypeNames;
 * ParamTypeName falls back to a numbered text, and RecordTypeName and ScriptParamTypeName put
 * their own exceptions before it. Direct and network answers have separate functions because the
 * same code can read differently on the two paths.
 */
#include "protocol/Names.h"

#include "protocol/Request.h"

#include <QHash>

namespace {
const QHash<int, QString>& TypeNames()
{
    // Built on the first call and then shared, so returning a reference is valid. Several types
    // share one text, for example 0 and 60, so a text cannot be turned back into its type. QString
    // reads these literals as UTF-8, and the source must stay in that encoding.
    static const QHash<int, QString> names = {
        {0, "Конфигурация входа"},
        {60, "Конфигурация входа"},
        {1, "Переменные входа"},
        {2, "Наименование входа"},
        {3, "Калибр. коэфф охр. вх."},
        {4, "Калибр. коэфф изм. вх."},
        {5, "Конф. кода доступа"},
        {45, "Конф. кода доступа"},
        {6, "Наименование кода доступа"},
        {7, "Конф. функции выхода"},
        {62, "Конф. функции выхода"},
        {8, "config_stat_voltage_device"},
        {9, "Системная конф."},
        {63, "Системная конф."},
        {10, "Конфигурация шлюза"},
        {11, "Конф. внешн. устройства"},
        {12, "Конф. постановки по типу 1"},
        {13, "Наимен-ие типа постановки"},
        {14, "Конф. таймера"},
        {15, "Конф. быстрой постановки"},
        {16, "Текст. описание объектовика"},
        {17, "Серийный номер объектового"},
        {18, "Миним частота диапазона"},
        {19, "Ширина диапазона"},
        {20, "config_shadow_even"},
        {21, "config_stat_device"},
        {22, "config_config_setting"},
        {23, "config_variables_cntr_long"},
        {24, "Конф. передатчика"},
        {25, "Время"},
        {26, "Идентификатор системы"},
        {27, "Конф. общего раздела"},
        {28, "Конфигурация разделов"},
        {29, "Конф. выхода"},
        {61, "Конф. выхода"},
        {30, "Наименования разделов"},
        {31, "Права для клавиатуры"},
        {32, "Конф. посылки событий"},
        {33, "Использование шлюзов"},
        {34, "Конф дозвонщика"},
        {37, "Изменение пароля"},
        {49, "Код доступа"},
        {50, "Разделы, связанные с пользователем"},
        {54, "Код доступа, идентификатор"},
        {55, "Код удаленного доступа"},
        {64, "Конфигурация каналов"},
        {87, "Конф. роутера"},
        {88, "Конф. ретр."},
        {89, "Конф. симкарты"},
        {90, "Конф. сервера"},
        {91, "Тлф. для SMS"},
        {92, "Тлф. удал. доступа"},
        {93, "Сетевая конфигурация"},
        {94, "Системная конфигурация"},
        {96, "Массовая загрузка"},
        {97, "Номер группы"},
        {98, "Число групп"},
        {109, "Конфигурация измер."},
    };
    return names;
}

// The head brings the opening quote and this function the closing one. The script form differs
// only by a blank before the bracket: index 3 ends in '[3] for the log and in ' [3] for a script.
QString Indexed(const QString& head, const QString& name, int index, bool forScript)
{
    return head + name + (forScript ? "' [" : "'[") + QString::number(index) + "]";
}
}  // namespace

QString ParamTypeName(int type)
{
    const auto it = TypeNames().constFind(type);
    if (it != TypeNames().constEnd())
        return *it;
    // An unnamed type keeps its number in the text, so the result is never empty.
    return "Конфигурация, парам.: " + QString::number(type);
}

QString RecordTypeName(int type)
{
    // Written by some models, though the log's table has no name for them.
    static const QHash<int, QString> own = {
        {42, "Конфигурация входа"},
        {99, "Сервер обновления"},
        {101, "Настройки доставки данных"},
    };
    // The local names go first; ParamTypeName would give type 42 only its numbered text.
    const auto it = own.constFind(type);
    return it != own.constEnd() ? *it : ParamTypeName(type);
}

QString ScriptParamTypeName(int type)
{
    // The highest type gets the numbered text in scripts even if the table has a name for it.
    return type == kMaxParamType ? "Конфигурация, парам.: " + QString::number(type) : ParamTypeName(type);
}

QString ListName(int listType)
{
    switch (listType) {
    case 0: return "Список телефонов 1";
    case 1: return "Список телефонов 2";
    case 2: return "Маска форм. тонов";
    default: return {};
    }
}

QString CommandDescription(quint8 command, quint8 type, quint8 index, bool forScript)
{
    const auto typeName = forScript ? ScriptParamTypeName : ParamTypeName;
    // Bit 7 is dropped, so command 0x82 is described like command 2.
    command &= 0x7F;
    const bool knownType = type <= kMaxParamType;
    switch (command) {
    case 1:
        return knownType ? Indexed("Запись параметра '", typeName(type), index, forScript) : "Запись неизв. параметра";
    case 2:
        // Must come before the general read text, which would describe type 96 as an ordinary
        // parameter. Only index 0 has a text; other indexes give an empty string.
        if (type == 96)
            return index == 0 ? "Проверка возможности групповой загрузки" : QString();
        return knownType ? Indexed("Чтение параметра '", typeName(type), index, forScript) : "Чтение неизв. параметра";
    case 3:
        return "Инициализация прибора: -Субкоманда:" + QString::number(type);
    case 4:
        return "Запись кода доступа";
    case 7:
        switch (type) {
        case 0: return "Чтение идентификатора прибора";
        case 1: return "Чтение наименования прибора";
        case 2: return "Чтение версии аппаратного обеспечения";
        case 3: return "Чтение версии программного обеспечения";
        default: return {};
        }
    case 9:
        // The limit matches ListName, which returns an empty name for types above 2.
        return type <= 2 ? Indexed("Чтение параметра '", ListName(type), index, forScript) : "Чтение неизв. параметра";
    case 10:
        return type <= 2 ? Indexed("Запись параметра '", ListName(type), index, forScript) : "Запись неизв. параметра";
    case 13:
        return type == 4 ? "Чтение состояния прибора" : "Command_ReadDevState";
    case 14:
        return "Чтение электронного ключа";
    case 17:
        return "Калибровка входов ";
    default:
        // The escapes keep the question marks and the dash from forming a trigraph, which a
        // compiler with trigraphs enabled would turn into a tilde.
        return "?\?\?-Команда:" + QString::number(command) + "-Субкоманда:" + QString::number(type);
    }
}

QString DirectAnswerText(quint8 code, quint8 command)
{
    switch (code) {
    case 0: return "<ОК>";
    case 7: return "Больше событий нет";
    case 8: return "Прибор занят";
    case 9: return "Не сошлась CRC";
    case 255:
        // Code 255 is read by the command it answers: a refused login, a key that was not read, or
        // otherwise a bad format. Bit 7 is masked so that a command byte with it set finds the
        // same case.
        switch (command & 0x7F) {
        case 4: return "Некорректный код доступа";
        case 14: return "Ключ не считан";
        default: return "Неверный формат команды";
        }
    default: return "Неизвестная ошибка";
    }
}

QString NetAnswerText(quint8 code)
{
    switch (code) {
    case 0: return "<ОК>";
    case 3: return "Инициализация в данный момент невозможна";
    case 7: return "Больше событий нет";
    case 8: return "Прибор занят";
    case 9: return "Не сошлась CRC";
    case 19: return "Конец набора данных";
    // Here 255 means a bad format whatever the command was, since a wrong password has its own
    // code 21.
    case 20:
    case 255: return "Неверный формат команды";
    case 21: return "Неверный пароль";
    case 22: return "Пароль заблокирован, ждите 3 мин...";
    default: return "Неизвестная ошибка";
    }
}

QString NodeTableChangeName(const TNodeTableChange& change)
{
    const QString address = QString::number(change.Address);
    const QString priority = QString::number(change.Priority);
    if (change.Group == GroupRoutes) {
        // Operation 2 names the route itself; any other operation is worded as a removal. Address
        // 7 with priority 1 reads as the route to 7, alternative 1, while priority 0 adds nothing.
        if (change.Operation == 2)
            return "маршрут к " + address + (change.Priority > 0 ? ", альтернативный " + priority : QString());
        // Outside operation 2, address 0 stands for the whole table, so the priority is left out.
        if (change.Address == 0)
            return "очистка таблицы маршрутов";
        return "удаление маршрута к " + address + (change.Priority > 0 ? ", альтернативного " + priority : QString());
    }
    // Any group other than GroupRoutes is worded as the object table, where the priority is not
    // shown.
    if (change.Operation == 2)
        return "объект " + address;
    return change.Address == 0 ? "очистка таблицы объектов" : "удаление объекта " + address;
}
