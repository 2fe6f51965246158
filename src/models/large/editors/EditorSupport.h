#pragma once
// Small pieces the large-series editors share.

#include <QString>
#include <functional>

class QWidget;

// A bind without the record it needs.
[[noreturn]] void ThrowMissingRecord();

// Reads a fixed text field up to its NUL (at most size bytes), code page
// 1251, trimmed of leading and trailing blanks and control characters.
QString ReadTrimmedField(const unsigned char* field, int size);

// A plain message box with the application title.
void ShowPlainMessage(QWidget* parent, const QString& text);
using TMessageHook = std::function<void(const QString&)>;

class TCommForm;
// The record (type, index) of a page's image when its table holds records of
// at least size bytes; null otherwise.
unsigned char* PageRecord(TCommForm* page, unsigned char type, int index, int size);
