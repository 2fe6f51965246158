#pragma once
// The output editor of the older panel family and the compact panels: one
// output of six 14-byte OutputFunctionRecords, of which the device's number
// of functions per output are shown, and a partition byte with the output's
// active flag in bit 0 and its partition in bits 1-4.

#include "editors/OutputsFormBase.h"

class TOutputsForm : public TOutputsFormBase
{
    Q_OBJECT
public:
    // presetsDir: the presets folder of the device type (the page host's
    // OutputPresetsDir); created when missing.
    TOutputsForm(TCommForm* owner, const QString& presetsDir);

    // The function type lists the opening pages choose from (the stored
    // type code is the position in the list shown).  The form's own list is
    // FunctQelOldList.
    static QStringList FunctQelOldList();
    static QStringList FunctQelList();
    static QStringList FunctQelListNew();
    static QStringList FunctQimOldList();
    static QStringList FunctQimList();
};
