/*
 * Turns an open configuration file into a device page in two steps that share the stream's
 * position. The header step checks the file and settles type code, format and seed; the body step
 * creates the page and lets it read on from where the stream stands, so the calls must run in that
 * order.
 */
#include "app/engine/ConfigFile.h"

#include "app/engine/DevicePage.h"
#include "app/engine/ModelTable.h"
#include "protocol/Bytes.h"

#include <QIODevice>
#include <cstring>
#include <memory>

TConfigFileHead ReadConfigFileHead(QIODevice& file)
{
    const QByteArray bytes = file.read(CfgFileHeader::Size);
    if (bytes.size() < CfgFileHeader::Size)
        throw TFileError("BadFormat1");
    CfgFileHeader header;
    std::memcpy(header.Bytes.data(), bytes.constData(), CfgFileHeader::Size);
    if (!header.SignatureValid())
        throw TFileError("BadFormat2");
    if (header.Version() != 1 && header.Version() != 2)
        throw TFileError("BadFormat3");
    TConfigFileHead head;
    head.TypeCode = header.TypeCode();
    head.Format2 = header.Version() == 2;
    head.Seed = header.Seed();
    if (!head.Format2) {
        // The identity record is reached by skipping the image; its code replaces the header's.
        // The seek back below restores the position the body step relies on.
        if (!file.seek(CfgFileHeader::Size + kPanelConfigImageSize))
            throw TFileError("BadFormat5");
        const QByteArray info = file.read(DeviceInfoRecord::Size);
        if (info.size() < DeviceInfoRecord::Size)
            throw TFileError("BadFormat5");
        head.TypeCode = GetLe16(reinterpret_cast<const quint8*>(info.constData()) + 12);
        if (!file.seek(CfgFileHeader::Size))
            throw TFileError("BadFormat5");
    }
    return head;
}

TDevicePage* LoadConfigBody(const TConfigFileHead& head, QIODevice& file, TSessionEngine* main)
{
    // Owned here until the body has loaded, so a throw from LoadFromStream deletes the page.
    std::unique_ptr<TDevicePage> page(TModelTable::Create(head.TypeCode, main));
    if (!page)
        return nullptr;
    page->TypeCode = head.TypeCode;
    page->InitDefaults();
    page->LoadFromStream(file, head.Format2, head.Seed);
    return page.release();
}
