// Request script files: exact bytes, reading back, the checks of a loaded
// script, the request texts and which requests a replay sends.

#include "batch/BatchScript.h"
#include "protocol/Cp1251.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace BatchScript;

namespace {
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}
QByteArray Header()
{
    return ToCp1251(QStringLiteral("Файл скрипта Dornak")) + "\n0\n";
}
QList<QByteArray> Items(const TRequestQueue& q)
{
    return QList<QByteArray>(q.begin(), q.end());
}
}  // namespace

TEST(ScriptFile, SavedBytesAreExactAndReadBack)
{
    QTemporaryDir dir;
    TRequestQueue script;
    script.Append(Hex("D004021100"));
    script.Append(Hex("D006010900AB01"));
    const QString name = dir.filePath("s.sc");
    QString error;
    ASSERT_TRUE(SaveScriptFile(name, script, &error)) << error.toStdString();
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Header() + "D004021100\r\nD006010900AB01\r\n");

    TRequestQueue back;
    ASSERT_TRUE(LoadScriptFile(name, back, &error)) << error.toStdString();
    EXPECT_EQ(Items(back), Items(script));

    // An empty script is the two header lines alone.
    ASSERT_TRUE(SaveScriptFile(name, TRequestQueue(), &error));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Header());
}

TEST(ScriptFile, LfOnlyAndLowerCaseLoadLikeCrLf)
{
    TRequestQueue a, b;
    QString error;
    ASSERT_TRUE(ParseScript(Header() + "D004021100\r\nd004021101\r\n", a, &error))
        << error.toStdString();
    ASSERT_TRUE(ParseScript("anything\nat all\nD004021100\nd004021101\n", b, &error)) << error.toStdString();
    EXPECT_EQ(Items(a), Items(b));
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a.At(1), Hex("D004021101"));
}

TEST(ScriptFile, BadLinesAreRefusedWithTheirNumberAndChangeNothing)
{
    struct Case {
        const char* body;
        int line;
    } cases[] = {
        {"ABC\r\n", 3},                       // odd number of digits
        {"D004021100\r\nD00402XY00\r\n", 4},   // not hexadecimal
        {"D004021100\r\nD005021100\r\n", 4},   // length byte says more
        {"D0040211\r\n", 3},                  // the line is shorter than its length byte
        {"D004021100AA\r\n", 3},              // the line is longer than its length byte
        {"E004021100\r\n", 3},                // no request channel
        {"D0 04021100\r\n", 3},               // a blank inside
    };
    for (const Case& c : cases) {
        TRequestQueue script;
        script.Append(Hex("D004021100"));
        QString error;
        EXPECT_FALSE(ParseScript(Header() + c.body, script, &error)) << c.body;
        EXPECT_TRUE(error.startsWith("Строка " + QString::number(c.line) + ":")) << c.body << " " << error.toStdString();
        ASSERT_EQ(script.Count(), 1) << c.body;
    }
    // A file that cannot be opened changes nothing either.
    TRequestQueue script;
    script.Append(Hex("D004021100"));
    QString error;
    EXPECT_FALSE(LoadScriptFile("/nonexistent/x.sc", script, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(script.Count(), 1);
}

// A file that ends before its second header line holds no script: it is
// refused like a bad line and the loaded script stays.  The two header
// lines alone, the second without a line end too, are an empty script.
TEST(ScriptFile, AFileThatStopsBeforeItsSecondHeaderLineIsNoScript)
{
    const QByteArray title = ToCp1251(QStringLiteral("Файл скрипта Dornak"));
    struct Case {
        QByteArray text;
        const char* error;  // null: an empty script
    } cases[] = {
        {QByteArray(), "Файл скрипта пуст"},
        {title, "Строка 2: нет второй строки заголовка скрипта"},
        {"D004021100", "Строка 2: нет второй строки заголовка скрипта"},
        {title + "\n", "Строка 2: нет второй строки заголовка скрипта"},
        {title + "\r\n", "Строка 2: нет второй строки заголовка скрипта"},
        {Header(), nullptr},
        {title + "\n0", nullptr},
        {title + "\r\n0\r\n", nullptr},
    };
    QTemporaryDir dir;
    const QString name = dir.filePath("s.sc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toHex().toStdString());
        TRequestQueue parsed, loaded;
        parsed.Append(Hex("D004021100"));
        loaded.Append(Hex("D004021100"));
        QString parseError, loadError;
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.text), c.text.size());
        f.close();
        const bool parsedOk = ParseScript(c.text, parsed, &parseError);
        const bool loadedOk = LoadScriptFile(name, loaded, &loadError);
        EXPECT_EQ(parsedOk, c.error == nullptr);
        EXPECT_EQ(loadedOk, c.error == nullptr);
        EXPECT_EQ(parseError, c.error ? QString::fromUtf8(c.error) : QString());
        EXPECT_EQ(loadError, parseError);
        EXPECT_EQ(parsed.Count(), c.error ? 1 : 0);
        EXPECT_EQ(loaded.Count(), c.error ? 1 : 0);
    }
}

TEST(ScriptFile, Descriptions)
{
    const struct {
        const char* hex;
        const char* text;
    } cases[] = {
        {"D008040000" "15030000", "Запись кода доступа"},
        {"D004021100", "Чтение параметра 'Серийный номер объектового' [0]"},
        {"D006010903" "0102", "Запись параметра 'Системная конф.' [3]"},
        {"D006817800" "0102", "Запись неизв. параметра"},
        {"D0068109FF" "0102", "Запись параметра 'Системная конф.' [255]"},
        {"D004022300", "Чтение параметра 'Конфигурация, парам.: 35' [0]"},
        {"D004026E00", "Чтение неизв. параметра"},
        {"D004026D01", "Чтение параметра 'Конфигурация, парам.: 109' [1]"},
        {"D004026000", "Проверка возможности групповой загрузки"},
        {"D004026001", ""},
        {"D00403C800", "Инициализация прибора: -Субкоманда:200"},
        {"D004070200", "Чтение версии аппаратного обеспечения"},
        {"D004070400", ""},
        {"D004090102", "Чтение параметра 'Список телефонов 2' [2]"},
        {"D0040A0300", "Запись неизв. параметра"},
        {"D0040D0400", "Чтение состояния прибора"},
        {"D0040D0000", "Command_ReadDevState"},
        {"D0040E0000", "Чтение электронного ключа"},
        {"D004110000", "Калибровка входов "},
        {"D00463C800", "???-Команда:99-Субкоманда:200"},
        {"D004", "???"},
        {"D00401", "Запись параметра 'Конфигурация входа' [0]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeCommand(Hex(c.hex)), QString::fromUtf8(c.text)) << c.hex;
    EXPECT_EQ(BatchParamName(98), "Число групп");
    EXPECT_EQ(BatchParamName(36), "Конфигурация, парам.: 36");
}

// Reads (command byte 2) and requests shorter than 4 bytes are dropped;
// everything else is sent in its order, an initialisation (3) and a 4-byte
// request too.  A login (4) is never sent: each object logs in with its own
// code.
TEST(ScriptFile, WriteScriptDropsReadsShortOnesAndLoginsOnly)
{
    TRequestQueue script;
    const QByteArray login = Hex("D00804000015030000");
    const QByteArray serial = Hex("D004021100");
    const QByteArray w1 = Hex("D006010900AB01");
    const QByteArray init = Hex("D004030100");
    const QByteArray w2 = Hex("D006010700" "0102");
    const QByteArray shortOne = Hex("D00301");
    const QByteArray four = Hex("D0030301");
    const QByteArray list = Hex("D0060A0000" "0102");
    const QByteArray failedRead = Hex("D004821100");  // byte 2 is not 2
    for (const QByteArray& r : {login, serial, w1, init, shortOne, four, w2, failedRead, list})
        script.Append(r);
    TRequestQueue out;
    out.Append(Hex("D004021100"));
    PrepareWriteScript(script, out);
    EXPECT_EQ(Items(out), (QList<QByteArray>{w1, init, four, w2, failedRead, list}));
    EXPECT_EQ(script.Count(), 9);
}

TEST(ScriptFile, ObjectNumberPatchOnEveryRadioSystemRecord)
{
    QByteArray record(29, '\0');
    for (int i = 0; i < 29; ++i)
        record[i] = char(0x10 + i);
    record[28] = char(0x81);
    // The 29-byte record (with its pad byte) and the 30-byte one of the
    // small GSM and small radio panels.
    const QByteArray write = *MakeRequest(CmdWriteParam, reinterpret_cast<const quint8*>(record.constData()), 29, 9, 0);
    const QByteArray thirty = *MakeRequest(CmdWriteParam, reinterpret_cast<const quint8*>((record + "\x07").constData()), 30, 9, 0);
    ASSERT_EQ(write.size(), 35);
    ASSERT_EQ(thirty.size(), 35);
    for (const QByteArray& w : {write, thirty})
        for (const auto& [object, lo, hi] : {std::tuple{4, 0x04, 0x00}, std::tuple{838, 0x46, 0x03}}) {
            const QByteArray p = PatchForObject(w, object);
            ASSERT_EQ(p.size(), w.size());
            EXPECT_EQ(quint8(p[5 + 24]), lo);
            EXPECT_EQ(quint8(p[5 + 25]), hi);
            EXPECT_EQ(quint8(p[5 + 28]), 0xC1);
            QByteArray rest = p, orig = w;
            for (int i : {29, 30, 33})
                rest[i] = orig[i] = 0;
            EXPECT_EQ(rest, orig);
        }
    // Records that do not reach data byte 28, other types and reads are
    // sent as they are.
    const QByteArray shorter = *MakeRequest(CmdWriteParam, reinterpret_cast<const quint8*>(record.constData()), 27, 9, 0);
    const QByteArray other = *MakeRequest(CmdWriteParam, reinterpret_cast<const quint8*>(record.constData()), 29, 32, 0);
    for (const QByteArray& r : {shorter, other, Hex("D004020900")})
        EXPECT_EQ(PatchForObject(r, 838), r);
}
