/*
 * Pins down the byte layout of network profile files and the rules of the form that loads and
 * saves them. A test builds a file from a head and rows, LoadProfile reads it into the form's rows
 * and the caller's TRemoteInfo, and SaveProfile writes it back, where fixed offsets are checked. A
 * file is a 44-byte head followed by 206 bytes per device, with little-endian numbers. Loading
 * comes before saving or StoreSelection, and a load that failed bars saving to the same file.
 */
#include "app/engine/Settings.h"
#include "ConnectionFixture.h"

#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"
#include "connection/RemEdForm.h"

#include <QComboBox>
#include <QFileInfo>
#include <QTreeWidget>

using namespace NetworkProfile;

namespace {
using ProfileFile = ConnectionFixture;

// Returns the number column in row order, so a single comparison checks both content and sorting.
QStringList NumberTexts(const TRemEdForm& form)
{
    QStringList texts;
    for (const TRemoteDeviceRow& row : form.Rows())
        texts << row.NumberText;
    return texts;
}
}  // namespace

TEST_F(ProfileFile, BuiltInHeadIsTheKnownFortyFourBytes)
{
    // No rows are given, so the result is the bare head with no device records behind it.
    EXPECT_EQ(HexLine(Build(BuiltInHeader(), {}, false)),
              "00 00 56 43 46 47 4F 42 FF FF FF FF 00 00 00 00 BB D8 00 00 0B 01 01 00 D9 21 FF 0C 00 00 00 00 "
              "00 00 00 00 01 00 00 00 FF 0F 00 00 ");
}

TEST_F(ProfileFile, NewNetworkCodesComeFromTheSettings)
{
    {
        // The block closes the settings before BuiltInHeader reads them.
        auto settings = OpenSettings();
        settings->setValue("Config/DefaultAccessCode", "123");
        settings->setValue("Config/DefaultRemoteAccessCode", "not a number");
    }
    const TRemoteInfo h = BuiltInHeader();
    EXPECT_EQ(h.AccessCode, 123u);
    // 218046937 is 0x0CFF21D9, the bytes D9 21 FF 0C at offset 24 of the built-in head.
    EXPECT_EQ(h.RemoteAccessCode, 218046937u);  // an unusable setting keeps the default
}

TEST_F(ProfileFile, ThreeDevicesRoundTripFullWidthTextsInCodePage1251)
{
    // Pads 22 characters to 29 and ends with a different letter, filling the 30-character field
    // exactly; a field cut one short would lose the last letter. № and ё lie outside the
    // continuous run of Russian letters in code page 1251, so they test the conversion table.
    const QString name30 = QString("Прибор охраны склада №").leftJustified(29, QChar(0x0416)) + "Я";
    // 15 times 9 characters is 135, cut to 127 plus one letter: exactly the 128 the field holds.
    const QString description128 = QString("Описание ").repeated(15).left(127) + "ё";
    ASSERT_EQ(name30.size(), 30);
    ASSERT_EQ(description128.size(), 128);
    // Device 30 is given first, so its record starts right behind the head at offset 44.
    WriteProfile("Сеть", Header(LinkUsb, 0, 30),
                 {Row("30", name30, 123456, 4, description128, 987654321), Row("5", "Пять   ", 5, 1),
                  Row("17", "Семнадцать", 17, 9, "  с пробелами  ")});

    const QByteArray bytes = ReadBytes(PathOf("Сеть"));
    ASSERT_EQ(bytes.size(), 44 + 3 * 206);
    // The name field holds the code page 1251 bytes, no terminator.
    EXPECT_EQ(bytes.mid(44 + 6, 30), ToCp1251(name30));
    EXPECT_EQ(ByteAt(bytes, 44 + 6), 0xCF);  // 'П'
    // Within a record the number is at 2, the name at 6, the type index at 36, the description at
    // 48 and the codes at 181 and 186. The codes are not aligned, so they have to be read byte by
    // byte and not through a plain struct.
    EXPECT_EQ(bytes.mid(44 + 48, 128), ToCp1251(description128));
    EXPECT_EQ(GetLe32(UBytes(bytes) + 44 + 181), 123456u);
    EXPECT_EQ(GetLe32(UBytes(bytes) + 44 + 186), 987654321u);
    // These gaps must be written as zeros, not left with whatever was in memory.
    EXPECT_EQ(bytes.mid(44 + 176, 5), QByteArray(5, '\0'));
    EXPECT_EQ(bytes.mid(44 + 190, 16), QByteArray(16, '\0'));

    TRemoteInfo info;
    TRemEdForm form(nullptr, info, true, places, "Сеть");
    EXPECT_EQ(form.LoadProfile(), TReadResult::Loaded);
    // Compared as numbers; sorted as text, "17" and "30" would come before "5".
    EXPECT_EQ(NumberTexts(form), QStringList({"5", "17", "30"}));  // sorted by number
    const QList<TRemoteDeviceRow> rows = form.Rows();
    EXPECT_EQ(rows[2].Name, name30);
    EXPECT_EQ(rows[2].Description, description128);
    EXPECT_EQ(rows[2].AccessCode, 123456u);
    EXPECT_EQ(rows[2].RemoteAccessCode, 987654321u);
    // The name belonging to type index 4 from the row.
    EXPECT_EQ(rows[2].TypeName, "Xeb GSM");
    EXPECT_EQ(rows[0].Name, "Пять");  // trailing blanks do not survive
    EXPECT_EQ(rows[1].Description, "с пробелами");
    EXPECT_EQ(form.windowTitle(), "Список приборов сети: 'Сеть'");

    // Saved again, the file is the same.
    form.SaveProfile(form.FileName());
    // A separate record and form, so nothing held by the first form can hide a loss in the file.
    TRemoteInfo again;
    TRemEdForm reread(nullptr, again, false, places, "Сеть");
    reread.LoadProfile();
    EXPECT_EQ(reread.Rows()[2].Name, name30);
    EXPECT_EQ(reread.Rows()[2].Description, description128);
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(ProfileFile, HeadFieldsGoToTheirRecordFields)
{
    // The link kind, port and object number are given here; the codes 111 and 222, retranslator
    // 12, system 4321 and configurator 4000 are the fixture's fixed values.
    WriteProfile("Сеть", Header(LinkIp, 1086, 7), {});
    ASSERT_EQ(ReadBytes(PathOf("Сеть")).size(), 44);
    TRemoteInfo info;
    // Filled beforehand to show that loading leaves the texts of the record alone.
    info.Name = "прежнее";
    TRemEdForm form(nullptr, info, true, places, "Сеть");
    EXPECT_EQ(form.LoadProfile(), TReadResult::Loaded);
    EXPECT_EQ(info.RetranslatorAddress, 12);
    EXPECT_EQ(info.SystemId(), 4321);
    EXPECT_EQ(info.AccessCode, 111u);
    EXPECT_EQ(info.RemoteAccessCode, 222u);
    EXPECT_EQ(info.ObjectNumber, 7);
    EXPECT_EQ(info.LinkKind, LinkIp);
    EXPECT_EQ(info.Port, 1086);
    EXPECT_EQ(info.ConfiguratorAddress, 4000);
    EXPECT_EQ(info.Name, "прежнее");  // texts are not stored
    EXPECT_EQ(form.DevList->topLevelItemCount(), 0);
}

TEST_F(ProfileFile, SignatureAndHeadChecks)
{
    // One head and one record, 250 bytes; each case below damages a fresh copy of it.
    const QByteArray good = Build(Header(LinkCom, 3), {Row("9", "Девять")}, false);
    struct Case
    {
        const char* what;
        int offset;  // byte changed; -1: cut to 43 bytes
        bool loads;
    } cases[] = {
        {"leading zero bytes", 0, true}, {"second leading byte", 1, true}, {"sixth signature character", 7, true},
        {"first signature character", 2, false}, {"fifth signature character", 6, false},
        {"file ends inside the head", -1, false},
    };
    for (const Case& c : cases) {
        // Names the failing case in the test output, since all cases share the same checks.
        SCOPED_TRACE(c.what);
        QByteArray bytes = good;
        if (c.offset < 0)
            bytes.truncate(43);
        else
            bytes[c.offset] = 'x';
        WriteBytes(PathOf("Чужой"), bytes);
        // Messages is shared by the whole test, so texts from the previous case must go first.
        Messages.clear();
        TRemoteInfo info;
        // 77 differs from the file's port 3, which tells an untouched record from a loaded one.
        info.Port = 77;
        TRemEdForm form(nullptr, info, true, places, "Чужой");
        if (c.loads) {
            EXPECT_EQ(form.LoadProfile(), TReadResult::Loaded);
            EXPECT_EQ(form.DevList->topLevelItemCount(), 1);
            EXPECT_EQ(info.Port, 3);
            EXPECT_TRUE(Messages.isEmpty());
        } else {
            EXPECT_EQ(form.LoadProfile(), TReadResult::Failed);
            EXPECT_EQ(form.DevList->topLevelItemCount(), 0);
            EXPECT_EQ(info.Port, 77);  // the record is untouched
            EXPECT_EQ(Messages, QStringList{"Не удалось прочитать файл:" + PathOf("Чужой") + "!"});
            EXPECT_EQ(CountDevices(PathOf("Чужой")), -1);
        }
    }
}

TEST_F(ProfileFile, RecordCutShortKeepsWhatWasReadAndIsNeverWrittenBack)
{
    QByteArray bytes = Build(Header(LinkCom, 3, 9), {Row("9", "Девять")}, false);
    // 100 of the 206 bytes of a second record: the first device is complete, the second is not.
    bytes.append(QByteArray(100, '\x55'));
    WriteBytes(PathOf("Битый"), bytes);

    TRemoteInfo info;
    TRemEdForm form(nullptr, info, true, places, "Битый");
    EXPECT_EQ(form.LoadProfile(), TReadResult::Failed);
    EXPECT_EQ(Messages, QStringList{"Не удалось прочитать файл:" + PathOf("Битый") + "!"});
    EXPECT_EQ(NumberTexts(form), QStringList{"9"});
    // Unlike a bad signature, a damaged record is found after the head has already been copied
    // into info.
    EXPECT_EQ(info.Port, 3);  // the head was read
    EXPECT_EQ(form.windowTitle(), "Список приборов сети: 'Битый'");

    // Neither OK nor an explicit save replaces the file with what was read.
    Messages.clear();
    form.Button1Click();
    // OK turns into Cancel with one message, whereas a direct SaveProfile throws to its caller.
    EXPECT_EQ(form.result(), int(QDialog::Rejected));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_THROW(form.SaveProfile(form.FileName()), TProfileError);
    EXPECT_EQ(ReadBytes(PathOf("Битый")), bytes);
    // Another file is written as usual.
    form.SaveToFile(PathOf("Копия"), info);
    // The copy holds the one complete device; the 100 stray bytes are not carried over.
    EXPECT_EQ(ReadBytes(PathOf("Копия")).size(), 44 + 206);
}

TEST_F(ProfileFile, HardwareAddressesOfUdpNetworks)
{
    const QString prefix = HardwareAddressPrefix();
    // Three hex pairs, each followed by a colon, so the number's three pairs can be appended
    // directly.
    ASSERT_EQ(prefix.size(), 9);
    // 258 is 0x000102, which splits into the pairs 00, 01 and 02.
    EXPECT_EQ(NumberToMac(258), prefix + "00:01:02");
    EXPECT_EQ(MacToNumber(prefix + "AB:CD:EF"), 0xABCDEF);
    // An address with another prefix has no number in this scheme and gives 0.
    EXPECT_EQ(MacToNumber("11:22:33:AB:CD:EF"), 0);
    // A pair that is not hex counts as 00, and the other pairs are still used.
    EXPECT_EQ(MacToNumber(prefix + "ZZ:01:02"), 0x000102);
    // The number has 27 bits; the leading 7 does not fit into three pairs and is dropped.
    EXPECT_EQ(NumberToMac(0x7ABCDEF), prefix + "AB:CD:EF");

    // The prefix is a setting.
    OpenSettings()->setValue("Config/HardwareAddressPrefix", "0A:0B:0C:");
    EXPECT_EQ(NumberToMac(1), "0A:0B:0C:00:00:01");
    // A value that does not have the form of a prefix is ignored in favour of the default.
    OpenSettings()->setValue("Config/HardwareAddressPrefix", "no prefix");
    EXPECT_EQ(HardwareAddressPrefix(), prefix);
    // Restores the default, because the rows checked below are built with the same setting.
    OpenSettings()->remove("Config/HardwareAddressPrefix");

    // On a UDP network numbers are shown as addresses, every type is the
    // module's, and a number above 24 bits is stored back without its upper
    // bits.
    WriteBytes(PathOf("Модули"), Build(Header(LinkUdp, 41973, 0x7ABCDEF),
                                       {Row("123456789", "М1", 1, 5), Row("258", "М2", 1, 3)}, false));
    TRemoteInfo info;
    TRemEdForm form(nullptr, info, true, places, "Модули");
    form.LoadProfile();
    const QList<TRemoteDeviceRow> rows = form.Rows();
    ASSERT_EQ(rows.size(), 2);
    // 123456789 is 0x75BCD15, so the row shows 5B:CD:15 behind the prefix. It stays ahead of 258,
    // as in the file.
    EXPECT_EQ(rows[0].NumberText, NumberToMac(123456789));
    EXPECT_EQ(rows[0].TypeName, "RS485-Ethernet");
    // The file says type 5, but on a UDP network the index becomes 0, and the save below stores
    // that 0.
    EXPECT_EQ(rows[0].TypeIndex, 0);
    EXPECT_EQ(form.DevList->headerItem()->text(0), "MAC адрес");
    EXPECT_EQ(form.FieldComboBox->itemText(0), "MAC адрес");
    EXPECT_EQ(form.RowNumber(form.DevList->topLevelItem(0)), 123456789 & 0xFFFFFF);
    form.SaveProfile(form.FileName());
    const QByteArray bytes = ReadBytes(PathOf("Модули"));
    // Saved from the shown address, so 6016277 (0x5BCD15) replaces the original number.
    EXPECT_EQ(GetLe32(UBytes(bytes) + 44 + 2), quint32(123456789 & 0xFFFFFF));
    EXPECT_EQ(GetLe32(UBytes(bytes) + 44 + 36), 0u);
    // The second record starts at 44 + 206 = 250, with its number two bytes further on.
    EXPECT_EQ(GetLe32(UBytes(bytes) + 44 + 206 + 2), 258u);
}

TEST_F(ProfileFile, UnknownTypeIndexesShowQuestionMarkAndAreKept)
{
    // 10 still has a name while 11 and -1 do not, which marks the upper and lower ends of the
    // known types.
    WriteProfile("Типы", Header(LinkUsb, 0), {Row("1", "a", 1, 11), Row("2", "b", 1, -1), Row("3", "c", 1, 10)});
    TRemoteInfo info;
    TRemEdForm form(nullptr, info, true, places, "Типы");
    form.LoadProfile();
    const QList<TRemoteDeviceRow> rows = form.Rows();
    EXPECT_EQ(rows[0].TypeName, "?");
    EXPECT_EQ(rows[1].TypeName, "?");
    EXPECT_EQ(rows[2].TypeName, "Tovrin Wyv");
    form.SaveProfile(form.FileName());
    const QByteArray bytes = ReadBytes(PathOf("Типы"));
    EXPECT_EQ(GetLe32(UBytes(bytes) + 44 + 36), 11u);
    // The cast to a signed type lets the stored FF FF FF FF compare as -1.
    EXPECT_EQ(qint32(GetLe32(UBytes(bytes) + 44 + 206 + 36)), -1);
}

TEST_F(ProfileFile, LoadSelectsTheCurrentObjectOrTheFirstRow)
{
    struct Case
    {
        int current;
        // Listed in ascending order, so an index here is also the index after the form has sorted
        // the rows.
        QList<TRemoteDeviceRow> rows;
        int selected;  // row index, -1 none
    } cases[] = {
        {17, {Row("5", "Пять"), Row("17", "Семнадцать"), Row("30", "Тридцать")}, 1},
        {99, {Row("5", "Пять"), Row("17", "Семнадцать")}, 0},
        {5, {}, -1},
    };
    // The current object 17 is found at row 1, 99 matches nothing and falls back to row 0, and an
    // empty list selects nothing.
    for (const Case& c : cases) {
        WriteProfile("Выбор", Header(LinkUsb, 0, c.current), c.rows);
        TRemoteInfo info;
        TRemEdForm form(nullptr, info, false, places, "Выбор");
        form.LoadProfile();
        QComboBox combo;
        form.FillCombo(&combo);
        EXPECT_EQ(combo.count(), c.rows.size());
        EXPECT_EQ(combo.currentIndex(), c.selected);
        // With no selection the index is -1, which must not be used on the rows.
        if (c.selected >= 0) {
            EXPECT_EQ(combo.currentData().toInt(), c.rows[c.selected].NumberText.toInt());
            EXPECT_EQ(combo.currentText(), c.rows[c.selected].Name);
            EXPECT_EQ(form.DevList->selectedItems().size(), 1);
        }
    }
}

TEST_F(ProfileFile, OkWithoutSelectionStoresObjectZeroAndWrites)
{
    WriteProfile("Сеть", Header(LinkUsb, 0, 17), {Row("17", "Семнадцать")});
    TRemoteInfo info;
    TRemEdForm form(nullptr, info, true, places, "Сеть");
    form.LoadProfile();
    // Loading selected device 17, so the selection has to be cleared afterwards.
    form.DevList->clearSelection();
    form.Button1Click();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(info.ObjectNumber, 0);
    EXPECT_EQ(GetLe32(UBytes(ReadBytes(PathOf("Сеть"))) + 28), 0u);
}

TEST_F(ProfileFile, StoreSelectionCopiesTheRowAndKeepsTheNetworkFields)
{
    WriteProfile("Сеть", Header(LinkUsb, 5, 17), {Row("17", "Семнадцать", 1717, 3, "Склад", 171717)});
    TRemoteInfo info;
    TRemEdForm form(nullptr, info, true, places, "Сеть");
    form.LoadProfile();
    // Starts with a link kind, port and system identifier that differ from the file, to show which
    // fields StoreSelection replaces: the kind becomes USB, while port 9 and system 777 stay.
    TRemoteInfo selected = Header(LinkCom, 9);
    selected.SetSystemId(777);
    form.StoreSelection(selected);
    EXPECT_EQ(selected.ObjectNumber, 17);
    EXPECT_EQ(selected.Name, "Семнадцать");
    EXPECT_EQ(selected.Description, "Склад");
    EXPECT_EQ(selected.AccessCode, 1717u);
    EXPECT_EQ(selected.RemoteAccessCode, 171717u);
    EXPECT_EQ(selected.RetranslatorAddress, 12);
    EXPECT_EQ(selected.LinkKind, LinkUsb);
    EXPECT_EQ(selected.SystemId(), 777);  // unchanged, not the type index
    EXPECT_EQ(selected.Port, 9);
    EXPECT_EQ(selected.ConfiguratorAddress, 4000);

    form.DevList->clearSelection();
    form.StoreSelection(selected);
    // Without a selection the number becomes 0, while the texts of the last device remain.
    EXPECT_EQ(selected.ObjectNumber, 0);
    EXPECT_EQ(selected.Name, "Семнадцать");

    // A profile saved after a selection still carries its system identifier.
    form.SaveProfile(form.FileName());
    // The form saves its own loaded head, so offset 16 holds 4321 and neither 777 from the other
    // record nor type index 3.
    EXPECT_EQ(GetLe32(UBytes(ReadBytes(PathOf("Сеть"))) + 16), 4321u);
}

TEST_F(ProfileFile, FilesAreReadableByTheirOwnerOnly)
{
    // True when group and others have no rights at all and the owner can both read and write. The
    // path is looked up afresh on each call, so a change made by Write is seen.
    const auto ownerOnly = [](const QString& path) {
        const QFileDevice::Permissions p = QFileInfo(path).permissions();
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        return (p & others) == 0 && (p & QFileDevice::ReadOwner) && (p & QFileDevice::WriteOwner);
    };
    const QString path = PathOf("Коды");
    WriteBytes(path, "old");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    // Proves that the wider rights took hold; otherwise the check after Write would show nothing.
    ASSERT_FALSE(ownerOnly(path));
    Write(path, Build(Header(LinkCom, 1), {}, false));
    EXPECT_TRUE(ownerOnly(path));
    const QString fresh = PathOf("Новый");
    // A file that did not exist before must get the same narrow rights as one that is replaced.
    Write(fresh, Build(Header(LinkCom, 1), {}, false));
    EXPECT_TRUE(ownerOnly(fresh));
}

TEST_F(ProfileFile, CountDevicesCountsWholeRecords)
{
    const QByteArray three = Build(Header(LinkCom, 1), {Row("1", "a"), Row("2", "b"), Row("3", "c")}, false);
    WriteBytes(PathOf("Три"), three);
    EXPECT_EQ(CountDevices(PathOf("Три")), 3);
    // 44 + 618 + 10 = 672 bytes: three whole records, and the ten left over are not counted. The
    // count reports no error for such a tail, while LoadProfile does.
    WriteBytes(PathOf("Хвост"), three + QByteArray(10, '\0'));
    EXPECT_EQ(CountDevices(PathOf("Хвост")), 3);
    WriteBytes(PathOf("Короткий"), three.left(43));
    // 43 bytes do not hold a head, which gives the same -1 as a file that does not exist.
    EXPECT_EQ(CountDevices(PathOf("Короткий")), -1);
    EXPECT_EQ(CountDevices(PathOf("Нет такого")), -1);
}

TEST_F(ProfileFile, ProfileNamesStayInsideThePlacesFolder)
{
    // Blank names, both kinds of slash, a control character and two dots in a row are each refused
    // with an empty path, even where the dots stand inside a name as in "a..b".
    for (const char* bad : {"", "   ", "../x", "a/b", "a\\b", "..", "a..b", "x\ny"})
        EXPECT_TRUE(ProfilePath(places, QString::fromUtf8(bad)).isEmpty()) << bad;
    // Single dots and spaces are allowed, and the extension is appended to the full name.
    EXPECT_EQ(ProfilePath(places, "Сеть 1.2"), places + "/Сеть 1.2.rmt2");
    // A form for such a name reads and writes nothing.
    TRemoteInfo info;
    TRemEdForm form(nullptr, info, true, places, "../escape");
    // A refused name counts as a missing file, not a failed read, yet saving still throws instead
    // of passing silently.
    EXPECT_EQ(form.LoadProfile(), TReadResult::Missing);
    EXPECT_THROW(form.SaveProfile(form.FileName()), TProfileError);
}
