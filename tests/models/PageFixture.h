#pragma once
// A large-series page on the session engine with an in-memory serial link
// and a headless host for its tree.

#include "LargeSupport.h"
#include "app/EngineFixture.h"
#include "app/engine/Settings.h"

#include <QTemporaryDir>

struct PageFixture : EngineFixture, LargePagesOnHost
{
    QTemporaryDir dir;

    PageFixture() { UseSettingsFile(dir.path() + "/settings.ini"); }
    ~PageFixture() override
    {
        engine.SetPage(nullptr);  // before the host goes
        UseSettingsFile(QString());
    }

    // The page of a type code, made current as an identification makes it.
    TLargeSeriesPage* Make(int code)
    {
        engine.SetPage(nullptr);
        engine.DeviceInfo.Clear();
        engine.DeviceInfo.SetTypeCode(quint16(code));
        auto* page = dynamic_cast<TLargeSeriesPage*>(engine.CreateModelPage(code));
        engine.SetPage(page);
        if (page) {
            page->AttachTreeEvents();
            page->InitDefaults();
        }
        return page;
    }

    static void Reply(TLargeSeriesPage* page, int type, int index, const QByteArray& data)
    {
        page->OnParamReply(UBytes(data), int(data.size()), quint8(type), quint8(index));
    }

    QByteArray ImageBytes(TLargeSeriesPage* page, quint8 type, int index, int count)
    {
        const quint8* r = page->Record(type, index);
        return r ? QByteArray(reinterpret_cast<const char*>(r), count) : QByteArray();
    }

    // The first count data bytes of the queued request with that token.
    QByteArray Sent(const QString& token, int count) const { return RequestData(Queued(token)).left(count); }

    // The request of the queue with that token.
    QByteArray Queued(const QString& token) const
    {
        for (const QByteArray& r : engine.ConfigQueue)
            if (Token(r) == token)
                return r;
        return {};
    }
};
