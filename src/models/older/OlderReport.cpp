// The older family's text reports: the whole configuration of the 8-input
// page, the identity, settings and inputs of the 16-input pages.  Lines are
// built from the image and the identity record and saved in code page 1251
// with CR LF.

#include "models/older/VarskQel.h"

#include "app/engine/ReportDate.h"
#include "app/engine/SessionEngine.h"
#include "editors/AccessEditForm.h"
#include "editors/OutputEditForm.h"
#include "editors/ZoneFunctions.h"
#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"
#include "protocol/Text.h"
#include "protocol/WholeFile.h"

#include <QDesktopServices>
#include <QSaveFile>
#include <QUrl>

namespace {
// Takes qint64 so that signed and unsigned fields of up to 32 bits widen without loss. Callers
// that want the signed reading of a 32-bit field cast it to qint32 first.
QString N(qint64 value)
{
    return QString::number(value);
}

// Pads with zeros on the left only: 5 gives "05", while a value above 99 keeps all its digits.
QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Bits count from the lowest, so for byte 0x28 bits 3 and 5 answer yes and the others no.
QString YesNo(int byte, int bit)
{
    return (byte >> bit) & 1 ? QStringLiteral("Да") : QStringLiteral("Нет");
}

// Blanks and control characters off both ends.
QString Trim(const QString& text)
{
    // The limit is character code 32, so a no-break space stays, unlike with QString::trimmed. In
    // an all-blank text first reaches last, the second loop does not run, and the result is empty.
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first) <= QChar(' '))
        ++first;
    while (last > first && text.at(last - 1) <= QChar(' '))
        --last;
    return text.mid(first, last - first);
}

// The stored characters of a fixed-width field, up to its first NUL.
QString Field(const quint8* data, int width)
{
    // A record that does not exist may be passed as null and prints as an empty text.
    return data ? FromCp1251Z(data, width) : QString();
}

// A list's item; an index outside the list leaves the report unprepared.
QString Item(const QStringList& list, int index)
{
    // The exception ends the whole report, not just the line. SaveReport builds all lines before
    // it opens the file, so a bad code in the image leaves an earlier report file untouched.
    if (index < 0 || index >= list.size())
        throw ReportNotPrepared();
    return list.at(index);
}

// The output function types as the 8-input report names them: the editor's
// list, but type 11 is the faulty zone of any kind.
QStringList ReportFunctionTypes()
{
    QStringList types = TOutputsForm::FunctQimList();
    // Function type codes are positions in this list, so the replacement must stay at index 11,
    // and the editor's list must hold at least 12 names. Only this local copy changes; the editor
    // keeps its own wording.
    types[11] = "Неисправная зона";
    return types;
}

QStringList AccessLevels()
{
    // The extra name in front takes index 0, which the user section also passes when a user has no
    // key or no keypad code. A stored level of 1 therefore prints the first name of the editor's
    // list.
    return QStringList{"Отсутствует"} + TAccessEditFrm::AccessLevelNames();
}

QString Hex2(int byte)
{
    // The digits come out in lower case and are raised afterwards: 10 gives "0A".
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}
}  // namespace

// Kept as a replaceable function: SaveReport calls whatever is assigned here, and assigning an
// empty function turns the opening off.
std::function<void(const QString&)> TVarskQel::OpenReport = [](const QString& fileName) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
};

// Gives the stored name without padding, or an empty text when the image has no such record, so
// callers need no null check. The 16-input report reads its input names through Field instead,
// which keeps the padding.
QString TVarskQel::NameOf(quint8 type, int index)
{
    const quint8* slot = Record(type, index);
    return slot ? Trim(Field(slot, NameSlot::Width)) : QString();
}

void TVarskQel::ReportHead(QStringList& l, bool eightInputs)
{
    const DeviceInfoRecord& info = main_->DeviceInfo;
    l << QString(51, '*') << "*   КОНФИГУРАЦИЯ ОБЪЕКТОВОГО ПРИБОРА \"TOVRIN\"      *" << QString(51, '*');
    l << ReportDateLine(main_->Now());
    l << "1. Общая информация о приборе";
    l << "  1.1 Наименование: = " + (eightInputs ? Trim(info.Name()) : info.Name());
    l << "  1.2 Версия аппаратуры: = " + info.HardwareVersion();
    l << "  1.3 Версия программы: = " + info.SoftwareVersion();
    // The casts print these 32-bit values as signed numbers: 0xFFFFFFFF appears as -1.
    l << "  1.4 Серийный номер: = " + N(qint32(info.Serial()));
    l << "  1.5 Мин. частота, кГц: = " + N(qint32(info.RangeStart()));
    l << "  1.6 Ширина диапазона, кГц = " + N(qint32(info.RangeWidth()));
    l << (eightInputs ? "  1.7 Макс. число разделов = 1" : "  1.7 Число разделов = 1");
}

// Sections 2 to 4: system settings, texts, the accumulator.  The 16-input
// report numbers the event lines from 2.7 and prints the texts as stored.
void TVarskQel::ReportSettings(QStringList& l, bool eightInputs)
{
    // Byte 0 of the event settings is the repeat period, byte 1 the repeat count, byte 2 the flags
    // and byte 3 the configuration send period. The report prints the count before the period, so
    // the indexes run 1, 0.
    const quint8* events = EventSend();
    const quint8* channels = ChannelPeriods();
    const quint8* texts = Record(OpDescriptions);
    l << "2. Системные настройки";
    l << "  2.1 Число повторов тревог = " + N(events[1]);
    l << "  2.2 Период повторов, С = " + N(events[0]);
    // Byte 7 of the channel block is shared by several sections: bits 0 to 2 switch the three
    // channels on, bit 3 tells of the accumulator and bit 5 permits this reset. With 0x2B the
    // first two channels are on, the accumulator is present and the reset is permitted.
    l << "  2.3 Разрешить сброс внутреннего источника = " + YesNo(channels[7], 5);
    // The four event lines are numbered from here, so they run 2.4 to 2.7 for the 8-input page and
    // 2.7 to 2.10 for the others.
    const int first = eightInputs ? 4 : 7;
    l << "  2." + N(first) + " Воспринимать восстановление зоны как событие = " + YesNo(events[2], 0);
    l << "  2." + N(first + 1) + " Восстанавливать кнопку тревоги = " + YesNo(events[2], 1);
    l << "  2." + N(first + 2) + " Передавать конфигурацию на ПЦН = " + YesNo(events[2], 2);
    // Tests the same bit 2 as the line above. The period is printed only while sending is on, so
    // the last number of the section may be absent.
    if (events[2] & 0x04)
        l << "  2." + N(first + 3) + " Период передачи конфигурации,мин. = " + N(events[3]);
    const QString phone = Field(texts, 10);
    // The phone takes the first 10 bytes of the record and the firm name 16 bytes from offset 11;
    // the byte at offset 10 belongs to neither text.
    const QString firm = Field(texts + 11, 16);
    l << "3. Текстовые описания";
    l << "  3.1 Телефон = '" + (eightInputs ? Trim(phone) : phone) + "'";
    l << "  3.2 Наименование фирмы = '" + (eightInputs ? Trim(firm) : firm) + "'";
    l << "4. " + QString(model_.AdditionalCaption);
    l << "  4.1 Есть внутренний аккумулятор = " + YesNo(channels[7], 3);
}

QStringList TVarskQel::QelReportLines()
{
    QStringList l;
    ReportHead(l, false);
    ReportSettings(l, false);
    l << "5. Каналы" << "  5.1 Канал телеметрии" << "    5.1.1 Состояние = Включен";
    l << "4. Входы";
    static const char* const kinds[] = {"Охранный", "Измерительный", "Счетный", "Электронный ключ"};
    for (int i = 0; i < InputCount(); ++i) {
        const QString n = N(i + 1);
        l << "  4." + n + " <" + n + "> '" + Field(Record(OpInputName, i), NameSlot::Width) + "'";
        const InputRecord input = Input(i);
        if (!input.Active()) {
            l << "    4." + n + ".1 Состояние = Отключен";
            continue;
        }
        l << "    4." + n + ".1 Состояние = Активен";
        // The mask keeps the index within the four names whatever the accessor returns.
        l << "    4." + n + ".2 Тип входа = " + kinds[input.Kind() & 3];
    }
    return l;
}

QStringList TVarskQel::QimReportLines()
{
    QStringList l;
    ReportHead(l, true);
    ReportSettings(l, true);

    // ---- 5. channels ----
    const quint8* channels = ChannelPeriods();
    const QStringList& gateways = model_.GatewayNames;
    l << "5. Каналы" << "  5.1 Канал телеметрии" << "    5.1.1 Состояние = Включен";
    l << "    5.1.2 Период телеметрии, ночь = " + N(channels[1]);
    l << "    5.1.3 Период телеметрии, день = " + N(channels[0]);
    // The telemetry channel has no on/off test, so its gateway byte must always be a valid
    // position in the model's gateway names. For the three channels below, the byte is looked up
    // only while the channel is on.
    l << "    5.1.4 Используемый шлюз = " + Item(gateways, channels[3]);
    static const char* const channelNames[] = {"Тревожный канал", "Дублирующий канал", "Измерительный канал"};
    for (int c = 0; c < 3; ++c) {
        const QString n = "5." + N(c + 2);
        l << "  " + n + " " + channelNames[c];
        // Channel c has its switch in bit c of byte 7 and its gateway in byte 4 + c. For c = 1
        // that is bit 1 and byte 5, printed as section 5.3.
        if ((channels[7] >> c) & 1) {
            l << "    " + n + ".1 Состояние = Включен";
            l << "    " + n + ".2 Используемый шлюз = " + Item(gateways, channels[4 + c]);
        } else {
            l << "    " + n + ".1 Состояние = Выключен";
        }
    }

    // ---- 7. gateways ----
    l << "7. Шлюзы";
    for (int g = 0; g < RadioGatewayCount(); ++g) {
        const quint8* r = Record(OpGateway, g);
        const QString n = "7." + N(g + 1);
        l << "  " + n + " Шлюз №" + N(g + 1) + " (радио)";
        // The gateway record is read by fixed offsets: three 16-bit addresses at 0, 2 and 4, the
        // power byte at 6, the 32-bit frequency at 7 and the 16-bit mask at 11. Multi-byte values
        // are little-endian, so the bytes 34 12 (hex) print as 4660. A power byte other than zero
        // means low power.
        l << "    " + n + ".1 Адрес отправителя = " + N(GetLe16(r));
        l << "    " + n + ".2 Адрес ретранслятора = " + N(GetLe16(r + 2));
        l << "    " + n + ".3 Адрес получателя = " + N(GetLe16(r + 4));
        l << "    " + n + ".4 Частота, кГц = " + N(qint32(GetLe32(r + 7)));
        l << "    " + n + ".5 Маска подсети = " + N(GetLe16(r + 11));
        l << "    " + n + (r[6] != 0 ? ".6 Мощность передачи = Малая" : ".6 Мощность передачи = Большая");
    }

    // ---- 8. inputs ----
    const QStringList zoneTypes = model_.ZoneTypeNames ? model_.ZoneTypeNames() : GuardFunctListQim();
    l << "8. Входы";
    for (int i = 0; i < InputCount(); ++i) {
        const QString n = "8." + N(i + 1);
        // The raw bytes are kept beside the record view because the meaning of the first bytes
        // depends on the input's kind. A guard input has its zone function in byte 0, its delays
        // in bytes 1 and 2 and its times from byte 3, while a counting input has a 16-bit
        // averaging time in bytes 0 and 1.
        const quint8* r = Record(OpInput, i);
        const InputRecord input(Record(OpInput, i));
        l << "  " + n + " Вход №" + N(i + 1) + " '" + NameOf(OpInputName, i) + "'";
        if (!input.Active()) {
            l << "    " + n + ".1 Состояние = Отключен";
            continue;
        }
        l << "    " + n + ".1 Состояние = Активен";
        const quint8* measure = Record(OpInputMeasure, i);
        // Thresholds are stored as text and printed as such, without conversion to a number. Only
        // spaces at the end are cut; unlike with Trim, those in front stay.
        const auto measureText = [&](int offset) {
            QString text = Field(measure + offset, InputMeasureRecord::TextWidth + 1);
            while (text.endsWith(' '))
                text.chop(1);
            return text;
        };
        switch (input.Kind()) {
        case 0:
            l << "    " + n + ".2 Тип входа = Охранный";
            l << "    " + n + ".3 Выполняемая функция = " + Item(zoneTypes, r[0]);
            // The value is a count of 50 ms steps and is printed unconverted: 20 stands for one
            // second.
            l << "    " + n + ".4 Время сработки * 50 мсек = " + N(GetLe16(r + 3));
            l << "    " + n + ".5 Время восстанов. * 50 мсек = " + N(GetLe16(r + 5));
            // Only zone functions 0 and 1 get delay lines. The arming-type section below applies
            // the same limit, so both tests must change together.
            if (r[0] <= 1) {
                l << "    " + n + ".6 Задержка на вход, C = " + N(r[1]);
                l << "    " + n + ".7 Задержка на выход, C = " + N(r[2]);
            }
            break;
        case 1: {
            // The same option bit has two uses: for a measuring input it selects voltage over
            // resistance, for a counting input the rising edge over the falling one.
            const bool voltage = input.KindOption();
            const bool wide = input.Range() != 0;
            l << "    " + n + ".2 Тип входа = Измерительный";
            l << "    " + n + (voltage ? ".3 Выполняемая функция = Измерение напряжения"
                                      : ".3 Выполняемая функция = Измерение сопротивления");
            l << "    " + n + ".4 Нижний порог = " + measureText(InputMeasureRecord::LowTextOffset);
            l << "    " + n + ".5 Верхний порог = " + measureText(InputMeasureRecord::HighTextOffset);
            // Option and range together choose one of four texts: voltage with a nonzero range
            // gives "0-2.5V", resistance with range zero gives "0-250Ом".
            l << "    " + n + ".6 Диапазон измерения = " +
                     (voltage ? (wide ? "0-2.5V" : "0-0.25V") : (wide ? "100Ом - 2КОм" : "0-250Ом"));
            break;
        }
        case 2:
            l << "    " + n + ".2 Тип входа = Счетный";
            l << "    " + n + ".3 Время усреднения, с = " + N(GetLe16(r));
            l << "    " + n + (input.KindOption() ? ".4 Фронт сигнала = Из ноля в единицу"
                                                 : ".4 Фронт сигнала = Из единицы в ноль");
            l << "    " + n + ".5 Нижний порог = " + measureText(InputMeasureRecord::LowTextOffset);
            l << "    " + n + ".6 Верхний порог = " + measureText(InputMeasureRecord::HighTextOffset);
            break;
        default:
            l << "    " + n + ".2 Тип входа = Электронный ключ";
            break;
        }
    }

    // ---- 9. outputs ----
    const QStringList functions = ReportFunctionTypes();
    l << "9. Выходы";
    const int outputs = OutputCount();
    // Sounders follow the outputs in one numbering, but are named from 1 again. With 5 outputs and
    // 1 sounder, o = 5 prints section 9.6 as sounder 1.
    for (int o = 0; o < outputs + SounderCount(); ++o) {
        const QString n = "9." + N(o + 1);
        l << "  " + n + (o < outputs ? " Выход " + N(o + 1) : " Выход-зуммер " + N(o - outputs + 1));
        for (int f = 0; f < FunctionsPerOutput(); ++f) {
            // Each output owns a block of 6 function records, so f = 1 of o = 2 is record 13. A
            // slot that the image does not hold comes back null and is left out.
            const quint8* r = Record(OpOutputFunction, 6 * o + f);
            if (!r)
                continue;
            // The record view takes a pointer to writable bytes, hence the cast; the report calls
            // only its getters and leaves the image as it is.
            const OutputFunctionRecord function(const_cast<quint8*>(r));
            const QString m = n + "." + N(f + 1);
            l << "    " + m + " Функция выхода " + N(f + 1);
            if (!function.Enabled()) {
                l << "      " + m + ".1 Состояние = Пассивна";
                continue;
            }
            l << "      " + m + ".1 Состояние = Активна";
            l << "      " + m + (function.Inverse() ? ".2 Тип выхода функции = Инверсный"
                                                  : ".2 Тип выхода функции = Прямой");
            l << "      " + m + ".3 Запуск функции = " + Item(functions, function.Type());
            l << "      " + m + ".4 Время работы * 0.1с = " + N(function.WorkTime());
            l << "      " + m + ".5 Период * 0.1c = " + N(function.Period());
            l << "      " + m + ".6 Длит-ть импульса * 0.1с = " + N(function.TimeOn());
        }
    }

    // ---- 10. arming types ----
    l << "10. Типы постановок";
    for (int k = 0; k < 4; ++k) {
        const QString n = "10." + N(k + 1);
        const quint8 flags = *SetTypeFlags(k);
        // One byte per input, indexed by the input's own number: bit 0 excludes the input, bit 1
        // applies the entry delay and bit 2 the exit delay.
        const quint8* zones = SetTypeZoneFlags(k);
        l << "    " + n + ".1 '" + NameOf(OpSetTypeName, k) + "'";
        l << "      " + n + ".1 Анализировать внутренние зоны = " + YesNo(flags, 0);
        l << "      " + n + ".2 Разрешить постановку с пульта = " + YesNo(flags, 1);
        l << "      " + n + ".3 Состояние входов при постановке";
        int shown = 0;
        for (int j = 0; j < InputCount(); ++j) {
            const InputRecord input = Input(j);
            // Only guard inputs are listed, whether or not they are active. The line number comes
            // from the separate counter, while zones, name and function are looked up by j: with
            // kinds 0, 1, 0 the inputs 1 and 3 print as items 1 and 2.
            if (input.Kind() != 0)
                continue;
            const QString m = n + ".3." + N(++shown);
            const int zoneType = Record(OpInput, j)[0];
            l << "        " + m + " Вход '" + NameOf(OpInputName, j) + "'";
            l << "          " + m + ".1 Тип входа = " + Item(zoneTypes, zoneType);
            l << "          " + m + ".2 Исключать вход = " + YesNo(zones[j], 0);
            if (zoneType <= 1) {
                l << "          " + m + ".3 Отрабатывать задержку на вход = " + YesNo(zones[j], 1);
                l << "          " + m + ".4 Отрабатывать задержку на выход = " + YesNo(zones[j], 2);
            }
        }
    }

    // ---- 11. timers ----
    l << "11. Таймеры";
    for (int t = 0; t < TimerCount(); ++t) {
        const TimerRecord timer = Timer(t);
        const QString n = "11." + N(t + 1);
        l << "  " + n + " Таймер " + N(t + 1);
        if (!timer.Active()) {
            l << "    " + n + ".1 Таймер пассивен";
            continue;
        }
        const QString minute = timer.Minute() > 59 ? QStringLiteral("00") : TwoDigits(timer.Minute());
        // Out-of-range fields mean "every", and the hour is tested before the day. With minute 5,
        // hour 255 gives hourly at 05; hour 7 with day 255 gives daily at 07:05; hour 7 with day 3
        // gives monthly on the 03rd at 07:05. A minute above 59 counts as 00.
        const QString when = timer.Hour() > 23 ? "Ежечасно в " + minute + " минут"
                             : timer.Day() > 31
                                 ? "Ежедневно в " + TwoDigits(timer.Hour()) + ":" + minute
                                 : "Ежемесячно " + TwoDigits(timer.Day()) + " числа в " + TwoDigits(timer.Hour()) +
                                       ":" + minute;
        l << "    " + n + ".1 Периодичность срабатывания = " + when;
        const int action = timer.Action();
        const QString prefix = "    " + n + ".2 Действие, выполняемое таймером = ";
        // Actions 0 to 3 are arming types, printed from 1 with their names. A code above 5 adds no
        // action line and, unlike a bad list index, does not stop the report.
        if (action <= 3)
            l << prefix + "Постановка по типу " + N(action + 1) + " '" + NameOf(OpSetTypeName, action) + "'";
        else if (action == 4)
            l << prefix + "Снятие с охраны";
        else if (action == 5)
            l << prefix + "Формирование события";
    }

    // ---- 12. users ----
    const QStringList levels = AccessLevels();
    l << "12. Пользователи";
    int c = 0;
    // User 0 is passed over, and so is a user with neither a keypad code nor a key. Items are
    // numbered by c without gaps, while the printed user number stays the position u in the table.
    for (int u = 1; u < UserCount(); ++u) {
        const UserRecord user = User(u);
        const quint8* r = Record(OpUser, u);
        const bool key = user.KeyCode() != 0;
        if (user.KeypadCode() == 0 && !key)
            continue;
        const QString n = "12." + N(++c);
        l << "  " + n + " Пользователь №" + N(u) + " '" + NameOf(OpUserName, u) + "'";
        // Byte 1 is the key's access level and byte 0 the keypad's. Without the matching code the
        // stored level is ignored and index 0, the "absent" name, is printed.
        l << "    " + n + ".1 Уровень доступа эл. ключа = " + Item(levels, key ? r[1] : 0);
        QStringList bytes;
        // The key code is printed from its highest byte down: 01 02 03 04 05 06 in bytes 6 to 11
        // appears as 06-05-04-03-02-01.
        for (int b = 11; b >= 6; --b)
            bytes << Hex2(r[b]);
        l << "    " + n + ".2 Код доступа эл. ключа = '" + (key ? bytes.join('-') : QStringLiteral("Отсутствует")) +
                 "'";
        l << "    " + n + ".3 Уровень доступа с пульта = " + Item(levels, user.KeypadCode() != 0 ? r[0] : 0);
        l << "    " + n + ".4 Код доступа с пульта = '" + IntToAnsiString(qint32(user.KeypadCode())) + "'";
        const int action = user.KeyAction();
        l << "    " + n + ".3 Действия при вводе ключа = Постановка по типу " + N(action + 1) + " '" +
                 NameOf(OpSetTypeName, action) + "'";
        QString allowed;
        // The mask holds denials, so a clear bit means allowed. With mask 0101 (binary) the names
        // of types 2 and 4 are listed; with all four bits set the text stays empty and "Нет" is
        // printed.
        for (int t = 0; t < 4; ++t)
            if (!((user.DeniedArmingTypes() >> t) & 1))
                allowed += (allowed.isEmpty() ? "'" : ", '") + NameOf(OpSetTypeName, t) + "'";
        l << "    " + n + ".4 Типы постановки, разрешенные с пульта   = " +
                 (allowed.isEmpty() ? QStringLiteral("Нет") : allowed);
    }
    return l;
}

QStringList TVarskQel::ReportLines()
{
    return model_.WholeReport ? QimReportLines() : QelReportLines();
}

void TVarskQel::SaveReport(const QString& fileName)
{
    // Must come before the file is opened: building the lines can throw ReportNotPrepared, and by
    // then nothing has been written.
    const QStringList lines = ReportLines();
    QByteArray text;
    for (const QString& line : lines)
        text += ToCp1251(line) + "\r\n";
    QSaveFile file(fileName);
    // Opening, a complete write and the commit must all succeed. QSaveFile puts the text under the
    // target name only on commit, so leaving that call out would leave no new report.
    if (!OpenWholeFile(file) || file.write(text) != text.size() || !file.commit())
        throw TFileError("Не удалось записать файл:\n'" + fileName + "'!\n" + file.errorString());
    // Reached only after a successful commit, so the viewer gets a finished file.
    if (model_.WholeReport && OpenReport)
        OpenReport(fileName);
}
