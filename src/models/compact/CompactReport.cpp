// The compact panels' text report: device information, system settings,
// channels, inputs, outputs and users, one numbered line each.

#include "models/compact/CompactPage.h"

#include "app/engine/ReportDate.h"
#include "app/engine/SessionEngine.h"
#include "protocol/Cp1251.h"
#include "protocol/WholeFile.h"

#include <QDateTime>
#include <QSaveFile>

namespace {
QString YesNo(bool on)
{
    return on ? "Да" : "Нет";
}

// Takes a 64-bit value so that 32-bit numbers of either sign print unchanged.
QString Num(qint64 v)
{
    return QString::number(v);
}

// A text field of the identity record, cut at its first NUL and at its
// width (the hardware version's 17th byte is the system identifier).
QString Field(const DeviceInfoRecord& info, int offset, int width = 17)
{
    return FromCp1251Z(info.Data() + offset, width);
}

// GetLe32 reads the four bytes low byte first. The cast makes a field with its top bit set print
// as negative, so FF FF FF FF gives -1.
qint32 Signed(const DeviceInfoRecord& info, int offset)
{
    return qint32(GetLe32(info.Data() + offset));
}

// A code's name; a code beyond the names leaves the report unprepared.
QString Name(const QStringList& names, int code)
{
    if (code < 0 || code >= names.size())
        throw ReportNotPrepared();
    return names.at(code);
}
}  // namespace

// Composes the whole text in memory and stops with an exception at the first record or name it
// can't supply, so a caller gets a complete list or none. The numbers inside the lines are partly
// fixed text and partly built from loop counters, so inserting a line means renumbering its
// neighbours by hand.
QStringList TCompactPage::ReportLines(const QDateTime& now)
{
    // Both blocks are views on the image and may be null. They are tested once here, before the
    // sections below read them without further checks.
    const RadioChannelBlock ch = Channels();
    const CompactEventSettings ev = EventSettings();
    if (ch.IsNull() || ev.IsNull())
        throw ReportNotPrepared();
    const DeviceInfoRecord& info = main_->DeviceInfo;
    QStringList l;
    const QString stars(51, '*');
    // The title text takes 45 characters and its closing star one more, so five blanks in
    // ReportTitleBlanks bring the line to the 51 characters of the star rows.
    l << stars
      << "*   КОНФИГУРАЦИЯ ОБЪЕКТОВОГО ПРИБОРА \"TOVRIN\"" + QString(model_.ReportTitleBlanks, ' ') + "*"
      << stars;
    l << ReportDateLine(now);

    l << "1. Общая информация о приборе";
    l << "  1.1 Наименование: = " + Field(info, 60);
    // Offset 43 plus 16 bytes ends at 58, which keeps the byte at 59 out of the text.
    l << "  1.2 Версия аппаратуры: = " + Field(info, 43, 16);
    l << "  1.3 Версия программы: = " + Field(info, 26);
    l << "  1.4 Серийный номер: = " + Num(Signed(info, 22));
    l << "  1.5 Мин. частота, кГц: = " + Num(Signed(info, 14));
    l << "  1.6 Ширина диапазона, кГц = " + Num(Signed(info, 18));
    l << "  1.7 Число разделов = 1";

    l << "2. Системные настройки";
    l << "  2.1 Число повторов тревог = " + Num(ev.Repeats());
    l << "  2.2 Период повторов, С = " + Num(ev.RepeatPeriod());
    l << "  2.3 Разрешить сброс внутреннего источника = " + YesNo(ch.Flag(2));
    l << "  2.4 Проверять внутренние зоны = " + YesNo(ch.Flag(3));
    l << "  2.5 Разрешить передачу 'коротких пакетов' = " + YesNo(ch.Flag(4));
    // Where the model leaves this line out, 2.7 and 2.8 keep their numbers and the report shows a
    // gap at 2.6.
    if (model_.ReportTransmitterErrors)
        l << "  2.6 Не сообщать об ошибке передатчика = " + YesNo(ch.Flag(5));
    l << "  2.7 Воспринимать восстановление зоны как событие = " + YesNo(ev.RestoreIsEvent());
    l << "  2.8 Восстанавливать кнопку тревоги = " + YesNo(ev.RestoreAlarmButton());

    l << "3. Каналы";
    const char* const channelNames[] = {"Канал телеметрии", "Тревожный канал", "Дублирующий канал"};
    // channelNames must hold at least RadioChannelBlock::Channels entries, because c indexes it
    // unchecked.
    for (int c = 0; c < RadioChannelBlock::Channels; ++c) {
        const QString p = "    3." + Num(c + 1) + ".";
        l << "  3." + Num(c + 1) + " " + channelNames[c];
        l << p + "1 Состояние = " + (ch.ChannelOn(c) ? "Включен" : "Отключен");
        l << p + "2 Частота канала, Гц = " + Num(ch.Frequency(c));
        // The sender's address takes no channel index, so the same value is repeated under each
        // channel.
        l << p + "3 Адрес отправителя = " + Num(ch.OwnAddress());
        l << p + "4 Адрес получателя = " + Num(ch.Receiver(c));
        l << p + "5 Адрес ретранслятора = " + Num(ch.Repeater(c));
        if (c == 0) {
            l << p + "6 Период телеметрии (день),мин. = " + Num(ch.DayPeriod());
            l << p + "7 Период телеметрии (ночь),мин. = " + Num(ch.NightPeriod());
        }
    }

    l << "4. Входы";
    // n is the printed, one-based number; the record index is n - 1.
    for (int n = 1; n <= model_.Inputs; ++n) {
        const CompactInputRecord in = Input(n - 1);
        if (in.IsNull())
            throw ReportNotPrepared();
        const QString p = "  4." + Num(n);
        l << p + " Вход " + Num(n);
        // A disabled input ends here, before its function name is looked up. An unknown function
        // code therefore stops the report only when the input is enabled.
        if (!in.Enabled()) {
            l << "  " + p + ".1 Состояние = Отключен";
            continue;
        }
        l << "  " + p + ".1 Состояние = Активен";
        l << "  " + p + ".2 Выполняемая функция = " + Name(model_.ZoneFunctionNames, in.Function());
        l << "  " + p + ".3 Время сработки * 50 мсек. = " + Num(in.TriggerTime());
        l << "  " + p + ".4 Время восстанов. * 50 мсек. = " + Num(in.RestoreTime());
        // Only function codes 0 and 1 have their entry and exit delays printed.
        if (in.Function() < 2) {
            l << "  " + p + ".5 Задержка на вход, C = " + Num(in.EntryDelay());
            l << "  " + p + ".6 Задержка на выход, C = " + Num(in.ExitDelay());
        }
    }

    l << "5. Выходы";
    for (int o = 1; o <= model_.Outputs; ++o) {
        l << "  5." + Num(o) + " Выход " + Num(o);
        for (int f = 1; f <= model_.FunctionsPerOutput; ++f) {
            const PackedOutputFunctionRecord r = OutputFunction(o - 1, f - 1);
            if (r.IsNull())
                throw ReportNotPrepared();
            const QString q = "  5." + Num(o) + "." + Num(f);
            l << "  " + q + " Функция выхода " + Num(f);
            // As with the inputs, a disabled function is left before Name() can reject its type
            // code.
            if (!r.Enabled()) {
                l << "    " + q + ".1 Состояние = Пассивна";
                continue;
            }
            l << "    " + q + ".1 Состояние = Активна";
            l << "    " + q + ".2 Тип выхода функции = " + (r.Inverse() ? "Инверсный" : "Прямой");
            l << "    " + q + ".3 Запуск функции = " + Name(model_.FunctionNames, r.Type());
            l << "    " + q + ".4 Время работы * 0.1с = " + Num(r.WorkTime());
            l << "    " + q + ".5 Период * 0.1c = " + Num(r.Period());
            l << "    " + q + ".6 Длит-ть импульса * 0.1с = " + Num(r.TimeOn());
        }
    }

    l << "6. Пользователи";
    // The last users have their roles by position.
    const int last = model_.Users;
    for (int n = 1; n <= last; ++n) {
        const KeyRecord key = Key(n - 1);
        // Unlike a missing input or output record, a missing user record doesn't stop the report.
        // Skipped users leave gaps, because n stays the user's position in the table.
        if (key.IsNull() || !key.HasKey())
            continue;
        const QString u = "  6." + Num(n);
        l << u + " Пользователь " + Num(n);
        QString role = ".1 Уровень доступа = Пользователь";
        // The order of the tests matters, as the first one covers two positions. With 8 users, 7
        // and 8 are administrators, 6 opens room 2, 5 opens room 1, and 1 to 4 are plain users.
        if (n >= last - 1)
            role = ".1 Уровень доступа = Администратор";
        else if (n == last - 2)
            role = ".1 Уровень доступа = Доступ в помещение 2";
        else if (n == last - 3)
            role = ".1 Уровень доступа = Доступ в помещение 1";
        l << "  " + u + role;
        l << "  " + u + ".2 Код доступа = " + key.Text("-");
    }
    return l;
}

void TCompactPage::SaveReport(const QString& fileName)
{
    if (!model_.HasReport)
        return TDevicePage::SaveReport(fileName);
    // The lines are composed before the file is touched, so an exception from ReportLines leaves a
    // report already on disk as it was.
    const QStringList lines = ReportLines(main_->Now());
    QByteArray text;
    // The last line also ends with CR LF.
    for (const QString& line : lines)
        text += ToCp1251(line) + "\r\n";
    // QSaveFile writes to a temporary file and replaces the target only in commit(). When opening
    // or writing fails, the chain stops before commit() and the old file remains.
    QSaveFile file(fileName);
    if (!OpenWholeFile(file) || file.write(text) != text.size() || !file.commit())
        throw TFileError("Не удалось записать файл:\n'" + fileName + "'!\n" + file.errorString());
}
