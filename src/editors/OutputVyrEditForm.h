#pragma once
// The output editors of the pages with packed output records: six 7-byte
// PackedOutputFunctionRecords and a partition byte per output.  They differ
// only in the group caption, their function type list and whether the
// presets menu is rebuilt on every bind.

#include "editors/OutputsFormBase.h"

// TVarskVyr_GSM: relays, then outputs; 64 function types.
class TOutputsVyrForm_gsm : public TOutputsFormBase
{
    Q_OBJECT
public:
    TOutputsVyrForm_gsm(TCommForm* owner, const QString& presetsDir);
    static QStringList TypeList();
};

// TVarskVyr and TVarskJux: relays, then outputs; 50 function types.
class TOutputsVyrForm : public TOutputsFormBase
{
    Q_OBJECT
public:
    TOutputsVyrForm(TCommForm* owner, const QString& presetsDir);
    static QStringList TypeList();
};

// TVarskJux_GSM: relays, then outputs; 49 function types.
class TOutputsJuxForm_gsm : public TOutputsFormBase
{
    Q_OBJECT
public:
    TOutputsJuxForm_gsm(TCommForm* owner, const QString& presetsDir);
    static QStringList TypeList();
};

// TVarskZuk: outputs only, no partitions; 16 function types.
class TOutputsZukFormgsm : public TOutputsFormBase
{
    Q_OBJECT
public:
    TOutputsZukFormgsm(TCommForm* owner, const QString& presetsDir);
    static QStringList TypeList();
};
