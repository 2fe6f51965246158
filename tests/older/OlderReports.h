/*
 * Builds the complete text expected from the report of a fresh configuration, one function for
 * each of two panel types. Both start with the same head and the same settings part, which take
 * the partition line and the first switch number as arguments because the panels differ there.
 * Each function then adds its own sections, expanding numbered entries with Repeat. Section
 * numbers and line breaks are literal text, so a change in the report's wording or numbering has
 * to be made here as well. The functions share no state and can be called in any order.
 */
#pragma once
// Kept reports of fresh configurations; the date line is not compared.

#include "support/KeptText.h"

#include <QStringList>

namespace older_kept {
// The date is left blank, so whoever compares has to blank it in the real report too. The text
// stops after the identity lines; the partition line that Settings puts first continues section 1.
inline QString Head()
{
    return QString::fromUtf8("***************************************************\n"
                             "*   КОНФИГУРАЦИЯ ОБЪЕКТОВОГО ПРИБОРА \"TOVRIN\"      *\n"
                             "***************************************************\n"
                             "Дата отчета: \n") +
           KeptIdentity();
}

// The system settings' three last switches, numbered from `first`.
inline QString Switches(int first)
{
    // Each arg call fills the lowest marker left, so the three numbers go in order: 7 gives 2.7 to
    // 2.9, and 4 gives 2.4 to 2.6.
    return QString::fromUtf8("  2.%1 Воспринимать восстановление зоны как событие = Нет\n"
                             "  2.%2 Восстанавливать кнопку тревоги = Нет\n"
                             "  2.%3 Передавать конфигурацию на ПЦН = Нет\n")
        .arg(first)
        .arg(first + 1)
        .arg(first + 2);
}

// `partitions` must be a whole UTF-8 line with its line break, since section 2 follows it
// directly. The text ends inside section 5, after the state of the telemetry channel, so a caller
// can go on with 5.1.2 or start a new section.
inline QString Settings(const char* partitions, int switches)
{
    return QString::fromUtf8(partitions) +
           QString::fromUtf8("2. Системные настройки\n"
                             "  2.1 Число повторов тревог = 0\n"
                             "  2.2 Период повторов, С = 0\n"
                             "  2.3 Разрешить сброс внутреннего источника = Нет\n") +
           Switches(switches) +
           QString::fromUtf8("3. Текстовые описания\n"
                             "  3.1 Телефон = ''\n"
                             "  3.2 Наименование фирмы = ''\n"
                             "4. Дополнительное оборудование\n"
                             "  4.1 Есть внутренний аккумулятор = Нет\n"
                             "5. Каналы\n"
                             "  5.1 Канал телеметрии\n"
                             "    5.1.1 Состояние = Включен\n");
}
}  // namespace older_kept

// The 16-input panel (type 7).
inline QString FreshQelReport()
{
    using namespace older_kept;
    // Repeat writes the two lines for inputs 1 to 16. Each copy ends in a line break, and
    // chopped(1) removes the last one because the expected report ends without it.
    return Head() + Settings("  1.7 Число разделов = 1\n", 7) + QString::fromUtf8("4. Входы\n") +
           Repeat(QString::fromUtf8("  4.{n} <{n}> ''\n"
                                    "    4.{n}.1 Состояние = Отключен\n"),
                  16)
               .chopped(1);
}

// The 8-input panel (type 9).
inline QString FreshQimReport()
{
    using namespace older_kept;
    // The arming types need two nested repeats with different markers. The inner one fills {n} for
    // 8 inputs and leaves {a} alone; the outer one then copies the result 4 times and fills {a}.
    // With 4 heading lines and 8 x 5 input lines, that makes 44 lines for a type and 176 in all.
    // Using one marker for both would give the type and the input the same number. The closing
    // users heading has no line break, so nothing is chopped here.
    return Head() + Settings("  1.7 Макс. число разделов = 1\n", 4) +
           QString::fromUtf8("    5.1.2 Период телеметрии, ночь = 0\n"
                             "    5.1.3 Период телеметрии, день = 0\n"
                             "    5.1.4 Используемый шлюз = Шлюз 1 (радио)\n"
                             "  5.2 Тревожный канал\n"
                             "    5.2.1 Состояние = Выключен\n"
                             "  5.3 Дублирующий канал\n"
                             "    5.3.1 Состояние = Выключен\n"
                             "  5.4 Измерительный канал\n"
                             "    5.4.1 Состояние = Выключен\n"
                             "7. Шлюзы\n") +
           Repeat(QString::fromUtf8("  7.{n} Шлюз №{n} (радио)\n"
                                    "    7.{n}.1 Адрес отправителя = 0\n"
                                    "    7.{n}.2 Адрес ретранслятора = 0\n"
                                    "    7.{n}.3 Адрес получателя = 0\n"
                                    "    7.{n}.4 Частота, кГц = 0\n"
                                    "    7.{n}.5 Маска подсети = 0\n"
                                    "    7.{n}.6 Мощность передачи = Большая\n"),
                  3) +
           QString::fromUtf8("8. Входы\n") +
           Repeat(QString::fromUtf8("  8.{n} Вход №{n} ''\n"
                                    "    8.{n}.1 Состояние = Отключен\n"),
                  8) +
           QString::fromUtf8("9. Выходы\n") +
           KeptPassiveOutputs(9, {"Выход 1", "Выход 2", "Выход 3", "Выход 4", QString::fromUtf8("Выход-зуммер 1")}, 6) +
           QString::fromUtf8("10. Типы постановок\n") +
           Repeat(QString::fromUtf8("    10.{a}.1 ''\n"
                                    "      10.{a}.1 Анализировать внутренние зоны = Нет\n"
                                    "      10.{a}.2 Разрешить постановку с пульта = Нет\n"
                                    "      10.{a}.3 Состояние входов при постановке\n") +
                      Repeat(QString::fromUtf8("        10.{a}.3.{n} Вход ''\n"
                                               "          10.{a}.3.{n}.1 Тип входа = Зона с задержкой\n"
                                               "          10.{a}.3.{n}.2 Исключать вход = Нет\n"
                                               "          10.{a}.3.{n}.3 Отрабатывать задержку на вход = Нет\n"
                                               "          10.{a}.3.{n}.4 Отрабатывать задержку на выход = Нет\n"),
                             8),
                  4, "{a}") +
           QString::fromUtf8("11. Таймеры\n") +
           Repeat(QString::fromUtf8("  11.{n} Таймер {n}\n"
                                    "    11.{n}.1 Таймер пассивен\n"),
                  4) +
           QString::fromUtf8("12. Пользователи");
}
