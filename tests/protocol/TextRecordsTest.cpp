/*
 * Pins the text and record formats: blank-padded fields, Windows-1251 conversion, log wording,
 * record layouts and the ordered ini file. Some records own their storage in Bytes, while others
 * are views that write into a buffer of the caller. Many tests fill the buffer with a known
 * pattern first, so that a byte left unwritten, or a bit changed by mistake, shows up.
 */
#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"
#include "protocol/Names.h"
#include "protocol/OrderedIni.h"
#include "protocol/Records.h"
#include "protocol/Text.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>

TEST(StrCopyPadded, PadsCutsAndWorksInPlace)
{
    char field[8];
    std::memset(field, 'x', sizeof field);
    EXPECT_EQ(StrCopyPadded("AB", field, 5), 5);
    // The field needs one byte more than the width given: here 2 characters, 3 blanks and the NUL
    // at index 5.
    EXPECT_EQ(QByteArray(field, 6), QByteArray("AB   \0", 6));

    StrCopyPadded("ABCDEFG", field, 5);
    EXPECT_EQ(QByteArray(field, 6), QByteArray("ABCDE\0", 6));

    char same[18] = "Zone";
    // Source and destination may be the same buffer. The 4 characters stay, 12 blanks follow and
    // the NUL lands at index 16; a second call then finds 16 full characters and changes nothing.
    StrCopyPadded(same, same, 16);
    EXPECT_EQ(QByteArray(same, 17), QByteArray("Zone            \0", 17));
    StrCopyPadded(same, same, 16);  // again: unchanged
    EXPECT_EQ(QByteArray(same, 17), QByteArray("Zone            \0", 17));

    quint8 slot[17];
    StrLCopyPad(slot, reinterpret_cast<const quint8*>("Q"), 16);
    EXPECT_EQ(slot[0], 'Q');
    EXPECT_EQ(slot[15], ' ');
    EXPECT_EQ(slot[16], 0);
}

TEST(Cp1251, BothDirections)
{
    const QString text = QString::fromUtf8("Вход №1 ёЁ «x»");
    const QByteArray bytes = ToCp1251(text);
    EXPECT_EQ(HexLine(bytes), "C2 F5 EE E4 20 B9 31 20 B8 A8 20 AB 78 BB ");
    EXPECT_EQ(FromCp1251(bytes), text);
    // The literal is split because a hex escape takes as many hex digits as follow, and b is one.
    // Characters the code page lacks become question marks, as the next check shows.
    EXPECT_EQ(ToCp1251(QString::fromUtf8("a€b")), QByteArray("a\x88" "b"));
    EXPECT_EQ(ToCp1251(QString::fromUtf8("漢字")), QByteArray("??"));
    const quint8 z[] = {'A', 'B', 0, 'C'};
    // Reading stops at the NUL or at the given count, whichever comes first.
    EXPECT_EQ(FromCp1251Z(z, 4), "AB");
    EXPECT_EQ(FromCp1251Z(z, 1), "A");
}

TEST(PanelImage, InitFillsTheTwoTextFields)
{
    // Starting from 0x55 proves that the zeros were written. The checks probe the edges of the
    // dotted stretches, 5399 to 5418 (20 bytes) and 5419 to 5498 (80 bytes), and the zeros on
    // either side.
    std::vector<quint8> image(kPanelConfigImageSize, 0x55);
    InitPanelConfigImage(image.data());
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(image[5398], 0);
    EXPECT_EQ(image[5399], '.');
    EXPECT_EQ(image[5418], '.');
    EXPECT_EQ(image[5419], '.');
    EXPECT_EQ(image[5498], '.');
    EXPECT_EQ(image[5499], 0);
    EXPECT_EQ(image[5578], 0);
}

TEST(Names, LogWording)
{
    EXPECT_EQ(CommandDescription(2, 9, 0), "Чтение параметра 'Системная конф.'[0]");
    // A reply code is the command with its top bit set, so 0x81 is worded as a write, command 1.
    // Type 110 has no name and gets the general text without its index.
    EXPECT_EQ(CommandDescription(0x81, 110, 3), "Запись неизв. параметра");
    // For type 96 the index matters: 0 has a wording of its own, while 1 gives an empty string.
    EXPECT_EQ(CommandDescription(2, 96, 1), "");
    EXPECT_EQ(CommandDescription(2, 96, 0), "Проверка возможности групповой загрузки");
    // The backslashes keep two question marks and the dash from being read as a trigraph, which
    // older C++ standards turn into a tilde.
    EXPECT_EQ(CommandDescription(20, 5, 0), "?\?\?-Команда:20-Субкоманда:5");
    EXPECT_EQ(CommandDescription(7, 4, 0), "");
    EXPECT_EQ(CommandDescription(0x87, 1, 0), "Чтение наименования прибора");
    EXPECT_EQ(CommandDescription(10, 2, 4), "Запись параметра 'Маска форм. тонов'[4]");
    EXPECT_EQ(CommandDescription(13, 3, 0), "Command_ReadDevState");
    EXPECT_EQ(ParamTypeName(35), "Конфигурация, парам.: 35");
    EXPECT_EQ(ParamTypeName(200), "Конфигурация, парам.: 200");
    EXPECT_EQ(ParamTypeName(60), "Конфигурация входа");
}

TEST(Names, AnswerCodes)
{
    EXPECT_EQ(DirectAnswerText(255, 0x84), "Некорректный код доступа");
    EXPECT_EQ(DirectAnswerText(255, 0x8E), "Ключ не считан");
    // The meaning of code 255 depends on the command answered: a wrong access code for the login,
    // no key read for the key command, a format error here.
    EXPECT_EQ(DirectAnswerText(255, 0x82), "Неверный формат команды");
    EXPECT_EQ(DirectAnswerText(8, 0x82), "Прибор занят");
    EXPECT_EQ(DirectAnswerText(42, 0x82), "Неизвестная ошибка");
    EXPECT_EQ(NetAnswerText(20), "Неверный формат команды");
    EXPECT_EQ(NetAnswerText(22), "Пароль заблокирован, ждите 3 мин...");
    EXPECT_EQ(NetAnswerText(19), "Конец набора данных");
}

TEST(Records, DeviceInfoLayout)
{
    DeviceInfoRecord r;
    r.SetTypeCode(0x1234);
    r.SetSerial(0xA1B2C3D4);
    r.SetSystemId(0xBEEF);
    EXPECT_EQ(r.Bytes[12], 0x34);
    EXPECT_EQ(r.Bytes[13], 0x12);
    EXPECT_EQ(r.Bytes[22], 0xD4);
    // The two halves of the system identifier lie apart, the high byte at 5 and the low byte at
    // 59, so it must be set and read through the accessors.
    EXPECT_EQ(r.Bytes[5], 0xBE);
    EXPECT_EQ(r.Bytes[59], 0xEF);
    EXPECT_EQ(r.SystemId(), 0xBEEF);

    const QByteArray name = ToCp1251(QString::fromUtf8("Tovrin Vyr GSM 12345"));
    r.SetName(UBytes(name), int(name.size()));
    EXPECT_EQ(r.Name(), "Tovrin Vyr GSM 1");  // 16 characters and NUL
    EXPECT_EQ(r.Bytes[76], 0);
    const QByteArray hw("HW-0123456789ABCDEF");
    r.SetHardwareVersion(UBytes(hw), int(hw.size()));
    EXPECT_EQ(r.HardwareVersion(), "HW-0123456789AB");  // 15 characters
    // The explicit length of 12 keeps the bytes after the NUL in the array; the version must still
    // end at that NUL.
    const QByteArray sw("14.7\0garbage", 12);
    r.SetSoftwareVersion(UBytes(sw), int(sw.size()));
    EXPECT_EQ(r.SoftwareVersion(), "14.7");
    r.SetSerial(42);
    r.SetName(QString::fromUtf8("  Прибор "));
    // The name is trimmed of blanks and the serial number is padded with zeros to ten digits.
    EXPECT_EQ(r.NamePanelText(), QString::fromUtf8("Прибор <0000000042>"));
}

TEST(Records, TimeAndHeader)
{
    const auto wire = DeviceTimeRecord::Encode(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    // Second, minute, hour, a zero byte, day, month, then the year less 2000: 2026 gives 26 = 1A.
    EXPECT_EQ(HexLine(wire.data(), 7), "09 08 07 00 05 03 1A ");
    DeviceTimeRecord t;
    std::copy(wire.begin(), wire.end(), t.Bytes.begin());
    EXPECT_EQ(t.ToDateTime(), QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    // A month of 13 must give no value rather than a date rolled over into the next year.
    t.Bytes[5] = 13;
    EXPECT_FALSE(t.ToDateTime().has_value());

    CfgFileHeader h;
    h.Bytes.fill(0xEE);
    h.InitCfgHeader();
    EXPECT_EQ(HexLine(h.Bytes.data(), 16), "56 49 52 49 52 49 52 41 56 00 01 00 00 00 00 00 ");
    EXPECT_TRUE(h.SignatureValid());
    h.SetSeed(0xABCD);
    h.SetTypeCode(52);
    EXPECT_EQ(h.Bytes[12], 0xCD);
    EXPECT_EQ(h.Bytes[14], 52);
    // The zero at byte 9 counts as part of the signature, so changing it alone makes the header
    // invalid.
    h.Bytes[9] = 'X';
    EXPECT_FALSE(h.SignatureValid());
}

TEST(Records, ViewsWorkInPlaceAndKeepOtherBits)
{
    quint8 b[17];  // a name slot: 16 characters and its NUL
    std::memset(b, 0xFF, sizeof b);
    TimerRecord t(b);
    t.SetPartition(2);
    t.SetActive(false);
    // Active is bit 0 and the partition bits 2 to 5, together the mask 0x3D. From 0xFF the other
    // bits leave 0xC2, and partition 2 adds 0x08, giving 0xCA.
    EXPECT_EQ(b[4], (0xFF & ~0x3D) | (2 << 2));
    EXPECT_EQ(t.Partition(), 2);

    std::memset(b, 0, sizeof b);
    GatewayRecord g(b);
    g.SetWord(0, 0xF123);
    // The sender replaces the low 12 bits and must keep the kind in the top four: 0xF123 becomes
    // 0xFABC.
    g.SetSender(0x0ABC);
    EXPECT_EQ(g.Word(0), 0xFABC);
    EXPECT_EQ(g.Kind(), 0xF);
    g.SetFrequency(433920000);
    EXPECT_EQ(GetLe32(b + 7), 433920000u);

    std::memset(b, 0, sizeof b);
    UserRecord u(b);
    u.SetKeyCode(0x0000A1B2C3D4E5F6ull);
    EXPECT_EQ(b[6], 0xF6);
    EXPECT_EQ(b[11], 0xA1);
    EXPECT_EQ(u.KeyCode(), 0xA1B2C3D4E5F6ull);
    // Above 2147483647, so this fails if the code passes through a signed 32-bit value.
    u.SetKeypadCode(4000000000u);
    EXPECT_EQ(u.KeypadCode(), 4000000000u);

    std::memset(b, 0, sizeof b);
    PackedOutputFunctionRecord p(b);
    p.SetType(63);
    p.SetEnabled(true);
    p.SetInverse(true);
    EXPECT_EQ(b[6], 0xFF);
    // The type is the low six bits. Changing it from 63 to 1 must keep the enabled and inverse
    // flags in the top two: 0xC0 | 1 = 0xC1.
    p.SetType(1);
    EXPECT_EQ(b[6], 0xC1);

    std::memset(b, 0, sizeof b);
    NameSlot n(b);
    n.SetText(QString::fromUtf8("Раздел 1"));
    EXPECT_EQ(n.Text(), QString::fromUtf8("Раздел 1"));
    EXPECT_EQ(b[15], ' ');
    EXPECT_EQ(b[16], 0);
}

TEST(OrderedIni, KeepsOrderAndCodePage)
{
    TOrderedIni ini;
    ini.SetValue("Presets", "P2", QString::fromUtf8("Сирена"));
    ini.SetValue("Presets", "P1", "Lamp");
    ini.SetValue("P2", "Type", 5);
    // Setting an existing key replaces its value where it stands, so P2 stays ahead of P1. Keys
    // are neither sorted nor moved to the end.
    ini.SetValue("Presets", "P2", QString::fromUtf8("Сирена 2"));
    const QByteArray bytes = ini.Serialize();
    EXPECT_EQ(bytes, QByteArray("[Presets]\r\nP2=\xD1\xE8\xF0\xE5\xED\xE0 2\r\nP1=Lamp\r\n\r\n[P2]\r\nType=5\r\n"));

    TOrderedIni back;
    ASSERT_TRUE(back.Parse(bytes));
    EXPECT_EQ(back.Keys("Presets"), QStringList({"P2", "P1"}));
    // Section and key lookup ignores case, although the spelling first written is the one saved.
    EXPECT_EQ(back.Value("presets", "p2"), QString::fromUtf8("Сирена 2"));
    EXPECT_EQ(back.IntValue("P2", "Type"), 5);
    EXPECT_EQ(back.IntValue("P2", "Missing"), 0);
    EXPECT_EQ(back.Serialize(), bytes);
}

TEST(OrderedIni, MalformedFileChangesNothing)
{
    TOrderedIni ini;
    ini.SetValue("A", "k", "v");
    QString error;
    // Three ways to be malformed: a key before the first section, a line without an equals sign
    // and an unclosed section bracket. After all of them the old value must still be there.
    EXPECT_FALSE(ini.Parse("k=v\r\n", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ini.Parse("[A]\r\nnot a key\r\n"));
    EXPECT_FALSE(ini.Parse("[A\r\n"));
    EXPECT_EQ(ini.Value("A", "k"), "v");

    QTemporaryDir dir;
    const QString path = dir.path() + "/t.ini";
    ASSERT_TRUE(ini.Save(path));
    TOrderedIni missing;
    // A file that does not exist loads successfully as an empty ini, unlike a malformed text,
    // which makes Parse return false.
    EXPECT_TRUE(missing.Load(dir.path() + "/none.ini"));
    EXPECT_TRUE(missing.Sections().isEmpty());
    TOrderedIni loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.Value("A", "k"), "v");
}
