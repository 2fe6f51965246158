#pragma once
// Names of parameter types, list types and commands for the protocol log and
// request scripts, and the texts of the devices' answer codes.

#include "protocol/Request.h"

#include <QString>
#include <QtGlobal>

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

// The change as the relay lists name its entry: "маршрут к 300",
// "маршрут к 5, альтернативный 1", "удаление объекта 21", "очистка таблицы
// маршрутов" ...
QString NodeTableChangeName(const TNodeTableChange& change);
