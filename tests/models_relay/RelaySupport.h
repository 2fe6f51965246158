#pragma once
// Shared by the relay family's tests: the pages registered and shown in a
// headless host, requests as short tokens, and log lines without their time.

#include "models/relay/RelayPage.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"

#include <QStringList>
#include <QTreeWidget>

struct RelayPagesOnHost
{
    THeadlessHost host;

    RelayPagesOnHost()
    {
        TCommForm::DefaultHost = &host;
        RegisterRelayPages();
    }
    ~RelayPagesOnHost() { TCommForm::DefaultHost = nullptr; }

    QTreeWidget* Tree() { return host.TreeView1(); }
    QTreeWidgetItem* Top(const QString& text)
    {
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            if (Tree()->topLevelItem(i)->text(0) == text)
                return Tree()->topLevelItem(i);
        return nullptr;
    }
    QStringList TopTexts()
    {
        QStringList out;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            out << Tree()->topLevelItem(i)->text(0);
        return out;
    }
};

// A request as a token: configuration requests "r88.0" (read), "w5.2"
// (write), "L" (login), "i1" (identity item); remote-node requests
// "n<group>.<operation>:<address>" with "/<qualifier>" when it is not 0.
inline QString Token(const QByteArray& request)
{
    if (request.size() < 5)
        return "?";
    if (ByteAt(request, 0) == 0xD1) {
        if (request.size() < 7)
            return "?";
        const int control = ByteAt(request, 2);
        const int word = GetLe16(UBytes(request) + 5);
        QString t = QString("n%1.%2:%3").arg(control & 7).arg((control >> 3) & 0xF).arg(word & 0xFFF);
        if (word >> 12)
            t += "/" + QString::number(word >> 12);
        return t;
    }
    const int command = ByteAt(request, 2), type = ByteAt(request, 3), index = ByteAt(request, 4);
    switch (command) {
    case 2: return QString("r%1.%2").arg(type).arg(index);
    case 1: return QString("w%1.%2").arg(type).arg(index);
    case 4: return "L";
    case 7: return QString("i%1").arg(type);
    default: return QString("c%1").arg(command);
    }
}

template <typename Requests>
QStringList Tokens(const Requests& requests)
{
    QStringList out;
    for (const QByteArray& r : requests)
        out << Token(r);
    return out;
}

// Log lines without the "mm:ss " time prefix.
inline QStringList Untimed(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        out << (l.size() >= 6 && l[2] == ':' && l[5] == ' ' ? l.mid(6) : l);
    return out;
}

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}
