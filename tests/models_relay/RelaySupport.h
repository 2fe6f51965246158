#pragma once
// Shared by the relay family's tests: the pages registered and shown in a
// headless host, requests as short tokens, and log lines without their time.

#include "models/relay/RelayPage.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "support/RequestTokens.h"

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
