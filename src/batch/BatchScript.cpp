#include "batch/BatchScript.h"

#include "protocol/Cp1251.h"
#include "protocol/ScriptFile.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

namespace BatchScript {

namespace {

const QHash<int, QString>& ParamNames()
{
    static const QHash<int, QString> names = {
        {0, "Конфигурация входа"},
        {1, "Переменные входа"},
        {2, "Наименование входа"},
        {3, "Калибр. коэфф охр. вх."},
        {4, "Калибр. коэфф изм. вх."},
        {5, "Конф. кода доступа"},
        {6, "Наименование кода доступа"},
        {7, "Конф. функции выхода"},
        {8, "config_stat_voltage_device"},
        {9, "Системная конф."},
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
        {30, "Наименования разделов"},
        {31, "Права для клавиатуры"},
        {32, "Конф. посылки событий"},
        {33, "Использование шлюзов"},
        {34, "Конф дозвонщика"},
        {37, "Изменение пароля"},
        {45, "Конф. кода доступа"},
        {49, "Код доступа"},
        {50, "Разделы, связанные с пользователем"},
        {54, "Код доступа, идентификатор"},
        {55, "Код удаленного доступа"},
        {60, "Конфигурация входа"},
        {61, "Конф. выхода"},
        {62, "Конф. функции выхода"},
        {63, "Системная конф."},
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
    };
    return names;
}

QString ListName(int type)
{
    static const char* const names[] = {"Список телефонов 1", "Список телефонов 2", "Маска форм. тонов"};
    return QString::fromUtf8(names[type]);
}

QString Num(int n)
{
    return QString::number(n);
}

// The first request's head that a request needs: channel, length, command,
// type, index.
constexpr int kHeadSize = 5;
// The longest request: the length byte stays below 0x80.
constexpr int kMaxRequestSize = 1 + 0x7F;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

QString BatchParamName(int type)
{
    const auto it = ParamNames().constFind(type);
    if (it != ParamNames().constEnd())
        return *it;
    return "Конфигурация, парам.: " + Num(type);
}

QString DescribeCommand(const QByteArray& request)
{
    if (request.size() < 3)
        return "???";
    const int command = quint8(request.at(2)) & 0x7F;
    // A short request lacks its type or index: they read as 0 (such a
    // request is never replayed).
    const int type = request.size() > 3 ? quint8(request.at(3)) : 0;
    const int index = request.size() > 4 ? quint8(request.at(4)) : 0;
    switch (command) {
    case 1:
        if (type <= 109)
            return "Запись параметра '" + BatchParamName(type) + "' [" + Num(index) + "]";
        return "Запись неизв. параметра";
    case 2:
        if (type == 96)
            return index == 0 ? QString("Проверка возможности групповой загрузки") : QString();
        if (type <= 109)
            return "Чтение параметра '" + BatchParamName(type) + "' [" + Num(index) + "]";
        return "Чтение неизв. параметра";
    case 3:
        return "Инициализация прибора: -Субкоманда:" + Num(type);
    case 4:
        return "Запись кода доступа";
    case 7:
        switch (type) {
        case 0: return "Чтение идентификатора прибора";
        case 1: return "Чтение наименования прибора";
        case 2: return "Чтение версии аппаратного обеспечения";
        case 3: return "Чтение версии программного обеспечения";
        default: return QString();
        }
    case 9:
        if (type <= 2)
            return "Чтение параметра '" + ListName(type) + "' [" + Num(index) + "]";
        return "Чтение неизв. параметра";
    case 10:
        if (type <= 2)
            return "Запись параметра '" + ListName(type) + "' [" + Num(index) + "]";
        return "Запись неизв. параметра";
    case 13:
        return type == 4 ? QString("Чтение состояния прибора") : QString("Command_ReadDevState");
    case 14:
        return "Чтение электронного ключа";
    case 17:
        return "Калибровка входов ";
    default:
        return "???-Команда:" + Num(command) + "-Субкоманда:" + Num(type);
    }
}

bool ClassifyCommand(const QByteArray& request, int length)
{
    if (length < kHeadSize || request.size() < kHeadSize)
        return false;
    const int command = quint8(request.at(2)) & 0x7F;
    return command != CmdReadParam && command != CmdInitDevice && command != CmdLogin;
}

void PrepareWriteScript(const TRequestQueue& script, TRequestQueue& writeScript)
{
    writeScript.Clear();
    for (const QByteArray& request : script)
        if (ClassifyCommand(request, int(request.size())))
            writeScript.Append(request);
}

bool ParseScript(const QByteArray& text, TRequestQueue& script, QString* error)
{
    auto fail = [error](int line, const QString& what) {
        if (error)
            *error = "Строка " + Num(line) + ": " + what;
        return false;
    };
    QList<QByteArray> lines = text.split('\n');
    TRequestQueue parsed;
    for (int i = 2; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const int number = i + 1;
        for (char c : line)
            if (HexDigit(c) < 0)
                return fail(number, "не шестнадцатеричный текст");
        if (line.size() % 2 != 0)
            return fail(number, "нечетное число цифр");
        const QByteArray request = QByteArray::fromHex(line);
        if (request.size() < 2 || request.size() > kMaxRequestSize || quint8(request.at(1)) != request.size() - 1)
            return fail(number, "длина команды не совпадает со строкой");
        const quint8 channel = quint8(request.at(0));
        if (channel != kConfigChannel && channel != kRemoteNodeChannel)
            return fail(number, "неизвестный канал команды");
        parsed.Append(request);
    }
    script = parsed;
    return true;
}

bool LoadScriptFile(const QString& fileName, TRequestQueue& script, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A script is a few hundred requests at most.
    constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
    if (file.size() > kMaxFileSize) {
        if (error)
            *error = "Файл скрипта слишком велик";
        return false;
    }
    return ParseScript(file.readAll(), script, error);
}

bool SaveScriptFile(const QString& fileName, const TRequestQueue& script, QString* error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(SerializeScript(script)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray PatchForObject(const QByteArray& request, int objectNumber)
{
    // 29 data bytes and the zero pad: the length byte counts 4 + 30.
    constexpr int kRecordSize = 29;
    constexpr int kRequestSize = kHeadSize + kRecordSize + 1;
    if (request.size() != kRequestSize || quint8(request.at(1)) != kRequestSize - 1 ||
        (quint8(request.at(2)) & 0x7F) != CmdWriteParam || quint8(request.at(3)) != 9 || request.at(kRequestSize - 1) != 0)
        return request;
    QByteArray out = request;
    out[kHeadSize + 24] = char(objectNumber & 0xFF);
    out[kHeadSize + 25] = char((objectNumber >> 8) & 0xFF);
    out[kHeadSize + 28] = char(quint8(out.at(kHeadSize + 28)) | 0x40);
    return out;
}

}  // namespace BatchScript
