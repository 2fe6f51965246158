#pragma once
// Reading a configuration file (.vkf): the 16-byte header and the body that
// the page of the file's type code loads.  The main window's import and the
// fuzz target of configuration files share this.

#include <QtGlobal>

class QIODevice;
class TDevicePage;
class TSessionEngine;

// What a configuration file's header says: the type code (a format 1 file
// keeps it in the identity record behind the image), the format and the
// seed its body is scrambled with.
struct TConfigFileHead
{
    int TypeCode = 0;
    bool Format2 = false;
    quint16 Seed = 0;
};

// Reads the header and leaves the file at the body; a short header, a wrong
// signature or an unknown version throws TFileError.
TConfigFileHead ReadConfigFileHead(QIODevice& file);

// A new page of the head's type code with the file's body loaded (its
// defaults first); null when no page serves the type code.  A body the page
// refuses throws TFileError and leaves no page behind.
TDevicePage* LoadConfigBody(const TConfigFileHead& head, QIODevice& file, TSessionEngine* main);
