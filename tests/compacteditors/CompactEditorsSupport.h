#pragma once
// Shared by the compact editors' tests: an editor owned by a bare page on a
// session engine with scripted answers and an in-memory serial link.

#include "link/IOUnit.h"
#include "pages/CommForm.h"
#include "pages/EditForm.h"
#include "support/HostedEngine.h"

#include <QByteArray>
#include <QString>

// Applies and returns the refusal's text, or "" when the editor applied.
template <typename Form>
QString ApplyText(Form& form)
{
    try {
        form.Apply();
    } catch (const TEditError& e) {
        return e.Text;
    }
    return QString();
}

struct TEditorBench
{
    THostedEngine hosted;
    TCommForm* page;
    QByteArray written;

    TEditorBench()
    {
        TSessionEngine& e = hosted.engine;
        e.IOUnit = new TIOUnit(&e);
        e.IOUnit->TestSink = [this](const QByteArray& b) { written.append(b); };
        e.PortName = "COM1";
        page = new TCommForm(&e);
    }
    ~TEditorBench() { delete page; }
    TSessionEngine& Engine() { return hosted.engine; }
    void SetDeviceType(quint16 code) { hosted.engine.DeviceInfo.SetTypeCode(code); }
    // The queued requests as hexadecimal lines.
    QStringList Queue()
    {
        QStringList out;
        for (const QByteArray& r : hosted.engine.ConfigQueue)
            out << QString::fromLatin1(r.toHex(' ').toUpper());
        return out;
    }
};
