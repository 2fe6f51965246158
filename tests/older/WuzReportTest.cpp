// The measuring panel's text report: the kept report of a fresh
// configuration (the date line masked), the inputs by state and kind, and
// line 2.10 only while configuration sending is on.

#include "OlderSupport.h"
#include "models/older/VarskWuz.h"
#include "protocol/Cp1251.h"

#include <QFile>

namespace {
// The report of a fresh type-14 configuration.
QStringList KeptFreshReport()
{
    QStringList l = {
        QString(51, '*'),
        "*   КОНФИГУРАЦИЯ ОБЪЕКТОВОГО ПРИБОРА \"TOVRIN\"      *",
        QString(51, '*'),
        "Дата отчета: #",
        "1. Общая информация о приборе",
        "  1.1 Наименование: = ",
        "  1.2 Версия аппаратуры: = ",
        "  1.3 Версия программы: = ",
        "  1.4 Серийный номер: = 0",
        "  1.5 Мин. частота, кГц: = 0",
        "  1.6 Ширина диапазона, кГц = 0",
        "  1.7 Число разделов = 1",
        "2. Системные настройки",
        "  2.1 Число повторов тревог = 0",
        "  2.2 Период повторов, С = 0",
        "  2.3 Разрешить сброс внутреннего источника = Нет",
        "  2.7 Воспринимать восстановление зоны как событие = Нет",
        "  2.8 Восстанавливать кнопку тревоги = Нет",
        "  2.9 Передавать конфигурацию на ПЦН = Нет",
        "3. Текстовые описания",
        "  3.1 Телефон = ''",
        "  3.2 Наименование фирмы = ''",
        "4. Режимы работы",
        "  4.1 Есть внутренний аккумулятор = Нет",
        "5. Каналы",
        "  5.1 Канал телеметрии",
        "    5.1.1 Состояние = Включен",
        "4. Входы",
    };
    // Each inactive input gives two lines, its heading and its state, without a kind line. arg(n)
    // replaces both %1 marks, so n = 3 gives "4.3 <3> ''".
    for (int n = 1; n <= 16; ++n)
        l << QString("  4.%1 <%1> ''").arg(n) << QString("    4.%1.1 Состояние = Отключен").arg(n);
    return l;
}

QStringList Masked(QStringList lines)
{
    // The date changes with each run, so only its prefix is kept. The list is passed by value and
    // the caller's lines stay as read.
    for (QString& line : lines)
        if (line.startsWith("Дата отчета: "))
            line = "Дата отчета: #";
    return lines;
}
}  // namespace

TEST_F(OlderFixture, TheMeasuringPanelReportMatchesTheKeptOne)
{
    auto* page = dynamic_cast<TVarskWuz*>(Make(14));
    ASSERT_NE(page, nullptr);
    const QString path = dir.path() + "/wuz.txt";
    page->SaveReport(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList lines = FromCp1251(bytes).split("\r\n");
    // The text ends with a line break, so split leaves an empty last entry that the kept report
    // does not have.
    lines.removeLast();
    EXPECT_EQ(Masked(lines), KeptFreshReport());

    // Inputs by state and kind; 2.10 with configuration sending on.
    page->Input(0).SetActive(true);
    page->Input(1).SetActive(true);
    page->Input(1).SetKind(1);
    page->Input(15).SetActive(true);
    page->Input(15).SetKind(3);
    page->Name(2, 0).SetText("Дверь");
    page->EventSend()[2] = 0x04;
    page->EventSend()[3] = 15;
    const QStringList report = page->ReportLines();
    EXPECT_TRUE(report.contains("  2.10 Период передачи конфигурации,мин. = 15"));
    EXPECT_TRUE(report.contains("  2.9 Передавать конфигурацию на ПЦН = Да"));
    const qsizetype first = report.indexOf("  4.1 <1> 'Дверь           '");
    ASSERT_GE(first, 0);
    // An active input takes three lines, so seven lines cover inputs 1 and 2 and the heading of
    // input 3. A name that was set prints padded to 16 characters, while an unset one prints
    // empty.
    EXPECT_EQ(report.mid(first, 7), (QStringList{"  4.1 <1> 'Дверь           '", "    4.1.1 Состояние = Активен",
                                                 "    4.1.2 Тип входа = Охранный", "  4.2 <2> ''",
                                                 "    4.2.1 Состояние = Активен", "    4.2.2 Тип входа = Измерительный",
                                                 "  4.3 <3> ''"}));
    // Input index 15 prints as number 16, and kind 3 is the electronic key.
    EXPECT_TRUE(report.contains("    4.16.2 Тип входа = Электронный ключ"));
    // Byte 3 still holds 15, so the line's absence depends on the flag alone. Joining the lines
    // lets the search find 2.10 inside a line, not just as a whole entry.
    page->EventSend()[2] = 0;
    EXPECT_FALSE(page->ReportLines().join('\n').contains("2.10"));
}
