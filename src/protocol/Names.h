#pragma once
// Names of parameter types, list types and commands for the protocol log and
// request scripts, and the texts of the devices' answer codes.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

constexpr int kMaxParamType = 109;

// "Конфигурация, парам.: " + type for types without a name and above 109.
QString ParamTypeName(int type);
QString ListName(int listType);  // list types 0-2 of commands 9 and 10
// A record type as the window names it to the user: the log's name, and for
// the types that the log knows by number only, a name of their own.
QString RecordTypeName(int type);
// The words of a request or reply (bit 7 of the command ignored); empty when
// the log writes no line for it.  A request script's text (forScript) has a
// blank before the index and names no type 109.
QString CommandDescription(quint8 command, quint8 type, quint8 index, bool forScript = false);
// The parameter-type names of request scripts: those of the log without 109.
QString ScriptParamTypeName(int type);

// Text of an answer code in a failed direct reply (the command decides what
// 255 means).
QString DirectAnswerText(quint8 code, quint8 command);
// Text of an answer code in a failed network reply.
QString NetAnswerText(quint8 code);

// A change of an entry of a relay node's table: a remote-node request of the
// route table (group 0) or the local-object table (group 2) that writes
// (operation 2: adds or replaces) or deletes (operation 3) an entry.
// Address: the route's receiver, or the object's address (a write's from
// its record); 0 in a delete: the whole table.  Priority: a route's (0 the
// main route).
struct TNodeTableChange
{
    int Group = 0;
    int Operation = 0;
    int Address = 0;
    int Priority = 0;
};
// The change a request makes; nothing for any other request.
std::optional<TNodeTableChange> NodeTableChangeOf(const QByteArray& request);
// The change as the relay lists name its entry: "маршрут к 300",
// "маршрут к 5, альтернативный 1", "удаление объекта 21", "очистка таблицы
// маршрутов" ...
QString NodeTableChangeName(const TNodeTableChange& change);
