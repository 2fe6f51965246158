#pragma once
// Shared by the large-series page tests: requests as short tokens, the
// request sequences the pages must produce, and a distinctive configuration
// for the simulated device.

#include "models/large/LargeSeriesPages.h"
#include "pages/PageHost.h"
#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"
#include "sim/DeviceSimulator.h"
#include "sim/SimModels.h"
#include "support/RequestTokens.h"

#include <QStringList>
#include <QTreeWidget>
#include <initializer_list>

// The pages registered and shown in a headless host; the firmware advisory's
// clipboard text and web page are caught, never acted on.
struct LargePagesOnHost
{
    THeadlessHost host;
    QStringList clipboard;
    QStringList opened;
    std::function<void(const QString&)> oldClipboard = TLargeSeriesPage::CopyToClipboard;
    std::function<void(const QString&)> oldOpen = TLargeSeriesPage::OpenWebPage;

    LargePagesOnHost()
    {
        TCommForm::DefaultHost = &host;
        RegisterLargeSeriesPages();
        TLargeSeriesPage::CopyToClipboard = [this](const QString& t) { clipboard << t; };
        TLargeSeriesPage::OpenWebPage = [this](const QString& a) { opened << a; };
    }
    ~LargePagesOnHost()
    {
        TCommForm::DefaultHost = nullptr;
        TLargeSeriesPage::CopyToClipboard = oldClipboard;
        TLargeSeriesPage::OpenWebPage = oldOpen;
    }

    // The top-level node of the host's tree with that text.
    QTreeWidgetItem* Top(const QString& text) const
    {
        QTreeWidget* tree = const_cast<THeadlessHost&>(host).TreeView1();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == text)
                return tree->topLevelItem(i);
        return nullptr;
    }
};

// A request sequence written the way the pages' lists read: "per user 6, 5,
// 31" is Each('r', {6, 5, 31}, 64).
struct Seq
{
    QStringList t;
    Seq& Each(char op, std::initializer_list<int> types, int n)
    {
        for (int i = 0; i < n; ++i)
            for (int type : types)
                t << QString("%1%2.%3").arg(op).arg(type).arg(i);
        return *this;
    }
    Seq& R(int type, int n = 1) { return Each('r', {type}, n); }
    Seq& W(int type, int n = 1) { return Each('w', {type}, n); }
    Seq& L()
    {
        t << "L";
        return *this;
    }
    Seq& I(std::initializer_list<int> items)
    {
        for (int i : items)
            t << QString("i%1").arg(i);
        return *this;
    }
};

struct LargeCase
{
    const char* ClassName;
    int Code;
    bool Gsm;
    int Inputs;
    bool Sms;
    bool NetGroups;
    int Rs485;  // RS-485 gateways announced
};

inline const LargeCase kLargeCases[] = {
    {"TVarskVyr_GSM", 70, true, 16, true, true, 1},
    {"TVarskVyr_GSM", 52, true, 16, false, false, 1},
    {"TVarskVyr_GSM", 59, true, 16, false, true, 1},
    {"TVarskVyr_GSM", 79, true, 16, true, true, 0},
    {"TVarskVyr", 50, false, 16, false, false, 1},
    {"TVarskVyr", 54, false, 16, false, false, 1},
    {"TVarskJux_GSM", 69, true, 8, true, true, 1},
    {"TVarskJux_GSM", 56, true, 8, false, true, 1},
    {"TVarskJux", 57, false, 8, false, false, 1},
};

// The reads of a whole read on a direct link, identity and prologue included,
// with the counts that InitDefaults announces.
inline QStringList ExpectedRead(const LargeCase& c)
{
    const QString page = c.ClassName;
    Seq s;
    if (c.Gsm)
        s.R(17).I({1, 2, 3});
    else
        s.R(17).I({1, 2, 3}).R(18).R(19);
    const auto body = [&] {
        s.R(64).R(28).R(27).R(30, 4);
    };
    const auto tail = [&] {
        s.Each('r', {13, 12}, 16).R(15, 4).R(14, 4).R(11, 4);
    };
    if (page == "TVarskVyr" || page == "TVarskJux") {
        s.R(16);
        if (page == "TVarskJux")
            s.R(63);
        body();
        s.R(10, 4).Each('r', {2, 60}, c.Inputs).R(62, 36).R(29, 6).Each('r', {6, 5, 31}, 64);
        tail();
        if (page == "TVarskVyr")
            s.R(63);
        s.R(25);
    } else if (page == "TVarskVyr_GSM") {
        s.R(63).R(16).R(90, 2);
        if (c.Sms)
            s.R(91, 2).R(92, 2).R(101);
        s.R(89, 2);
        body();
        s.R(10, 1 + c.Rs485).Each('r', {2, 60}, 16).R(62, 36).R(29, 6).Each('r', {6, 5, 31}, 64);
        if (c.NetGroups)
            s.R(97).R(98);
        tail();
        s.R(25);
    } else {
        s.R(16).R(63).R(89, 2).R(90, 2);
        body();
        s.R(10, 2).Each('r', {2, 60}, 8).R(62, 36).R(29, 6).Each('r', {6, 5, 31}, 64).R(97).R(98);
        tail();
        if (c.Sms)
            s.R(101).R(91, 2).R(92, 2);
        s.R(25);
    }
    return s.t;
}

// The requests of WriteAll (behind the identification) with the partitions
// the main window announces, and with or without a common partition.
inline QStringList ExpectedWrite(const LargeCase& c, int partitions = 4, bool common = true)
{
    const QString page = c.ClassName;
    Seq s;
    const bool logins = page != "TVarskJux";
    const auto groups = [&] {
        s.W(11, 4).Each('w', {2, 60}, c.Inputs);
        if (logins)
            s.L();
        s.W(62, 36);
        if (logins)
            s.L();
        if (partitions > 1) {
            s.W(29, 6).W(28);
            if (common)
                s.W(27);
            s.W(30, 4);
        }
        if (logins)
            s.L();
        s.Each('w', {6, 5, 31}, 64);
        if (logins)
            s.L();
        s.W(14, 4);
        if (logins)
            s.L();
        s.Each('w', {12, 13}, 4 * partitions);
        if (logins)
            s.L();
        s.W(15, partitions);
        if (logins)
            s.L();
    };
    // The channel record follows the system record: its offline changes
    // reach the device with a whole write.
    if (page == "TVarskVyr_GSM") {
        s.W(16).W(63).W(64).W(89, 2).W(90, 2);
        if (c.Sms)
            s.W(91, 2).W(92, 2).W(101);
        s.L().W(10, 1 + c.Rs485).L();
        groups();
        if (c.NetGroups)
            s.W(97).W(98);
    } else if (page == "TVarskJux_GSM") {
        s.W(16).W(63).W(64).W(89, 2).W(90, 2);
        if (c.Sms)
            s.W(101).W(91, 2).W(92, 2);
        s.L().W(10, 2).L();
        groups();
        s.W(97).W(98);
    } else if (page == "TVarskVyr") {
        s.W(16).W(63).W(64).L().W(10, 4).L();
        groups();
    } else {
        s.L().W(16).W(63).W(64).W(10, 4);
        groups();
    }
    return s.t;
}

// A name of 16 characters, blank-padded, then NUL, as the device keeps it.
inline QByteArray DeviceName(const QString& text)
{
    QByteArray b = ToCp1251(text.left(16).leftJustified(16, ' '));
    b.append('\0');
    return b;
}

// Every record of the device different, inside what each record may hold:
// names are texts, arming types use their zone and flag bits, the common
// partition is partition 2, the group count is even.
inline void FillDistinctive(TDeviceSimulator& device, int inputs)
{
    for (const TSimRecordKind& k : device.Model()) {
        for (int i = 0; i < k.Count; ++i) {
            QByteArray b(k.Size, '\0');
            for (int j = 0; j < k.Size; ++j)
                b[j] = char(k.Type * 31 + i * 7 + j * 3 + 1);
            switch (k.Type) {
            case 2: case 6: case 13: case 30:
                b = DeviceName(QString("Имя%1-%2").arg(k.Type).arg(i));
                break;
            case 12:
                for (int j = 0; j < inputs; ++j)
                    b[j] = char((i + j * 5) % 8);
                b[0] = char(i % 8);
                b[1] = char(i / 8);
                b[inputs] = char(i % 4);
                break;
            case 27:
                b[4] = char(0x40 | 2);
                break;
            case 28:
                b[0] = 0x13;  // four partitions, one of them common
                break;
            case 98:
                b = QByteArray::fromHex("0C0A");
                break;
            case 17: case 18: case 19: case 26:
                continue;  // the service records keep their own values
            default:
                break;
            }
            device.SetRecord(k.Type, quint8(i), b);
        }
    }
    device.SetSerial(0x01020304);
    device.SetRange(868000000, 2000000);
}

// The image a read of that device must give.
inline std::vector<quint8> ImageOf(const TDeviceSimulator& device, const TConfigLayout& layout, int inputs)
{
    std::vector<quint8> image(size_t(layout.ImageSize), 0);
    for (const TSimRecordKind& k : device.Model()) {
        const TRecordLayout* r = layout.Find(k.Type);
        if (!r)
            continue;
        for (int i = 0; i < std::min(k.Count, r->Count); ++i) {
            const QByteArray b = device.Record(k.Type, quint8(i));
            quint8* at = image.data() + r->Offset + i * r->Size;
            switch (k.Type) {
            case 12:
                std::copy_n(UBytes(b), inputs, at);
                image[size_t(layout.Find(kSetTypeFlagsTable)->Offset + i)] = ByteAt(b, inputs);
                break;
            case 27:
                std::copy_n(UBytes(b), 5, image.data() + r->Offset + (ByteAt(b, 4) & 0x0F) * r->Size);
                break;
            case 98:
                PutLe16(at, quint16(GetLe16(UBytes(b)) / 2));
                break;
            default:
                std::copy_n(UBytes(b), std::min<int>(r->Size, int(b.size())), at);
                break;
            }
        }
    }
    return image;
}
