#pragma once
// The output editors: one output of a device, its partition and its
// functions (what starts each, how long it works, its on-time and period for
// pulsed operation, its polarity and whether it is enabled).  The full-record
// editor (TOutputsForm, 14-byte OutputFunctionRecord) and the four packed
// editors (7-byte PackedOutputFunctionRecord) share this form and its logic;
// TOutputsVariant holds what differs.  The editor also keeps output presets
// ("Presets.prs" in the presets folder) and templates (INI files the user
// chooses).
//
// The functions being edited live in WorkCopy until Apply; Apply writes only
// the fields the editor shows (type, times, enabled, polarity) of the
// output's own functions, and the partition only when the user changed it.
// Everything else in the records comes through unchanged.

#include "editors/OutputFunctionStore.h"
#include "pages/EditForm.h"

#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QWidget;
class TOrderedIni;

struct TOutputsVariant
{
    enum CaptionRule { NumberedOutputs, RelaysThenOutputs, OutputsOnly };
    bool Packed = true;              // 7-byte records, the partition byte is the index
    CaptionRule Caption = RelaysThenOutputs;
    bool RebuildPresetsOnBind = false;
    bool TemplateButtonsSwapped = false;  // OpenTemplateBut saves, SaveTemplateBut loads
    QStringList TypeItems;           // the form's function types
};

class TOutputsFormBase : public TEditForm
{
    Q_OBJECT
public:
    static constexpr int kMaxFunctions = 6;  // record slots the pages reserve per output
    ~TOutputsFormBase() override;

    // Binds the editor to one output:
    //   records         the output's first function record
    //   partitionByte   its OutputPartitionByte
    //   partitionNames  the page's partition NameSlots (partitionCount of them)
    //   partitionCount  0: no partitions (the list keeps "Раздел 1" and is disabled)
    //   outputIndex     0-based output number (reported to OnApplied)
    //   functionCount   functions per output (the full-record editor shows
    //                   that many, at most six; the packed editors always six)
    //   deviceType      the device type code (handed back on Revert)
    void BindOutput(quint8* records, quint8* partitionByte, const quint8* partitionNames, int partitionCount,
                    int outputIndex, int functionCount, int deviceType);
    void Apply() override;
    void Revert() override;

    void ShowFunction(int k);
    // Validates the controls and stores them into WorkCopy[k]; throws
    // TEditError with the range message and stores nothing on a bad value.
    void StoreFunction(int k);

    // ---- presets and templates -------------------------------------------------
    QString PresetsFile() const;
    void FillPresetsMenu();
    void LoadPreset(const QString& fileName, const QString& section);
    bool SavePreset(const QString& fileName, const QString& section, const QString& name);
    bool SaveTemplate(const QString& fileName);
    bool LoadTemplate(const QString& fileName);

    // ---- state ---------------------------------------------------------------------
    int ShownFunction = -1;
    int DeviceType = 0;
    quint8* BoundRecords = nullptr;
    quint8* BoundPartitionByte = nullptr;
    const quint8* PartitionNames = nullptr;
    int PartitionCount = 0;
    int OutputIndex = 0;
    int FunctionCount = kMaxFunctions;
    QString PresetsDir;
    std::vector<TOutputFunction> WorkCopy;

    // ---- components -------------------------------------------------------------------
    QWidget* Panel1;
    QGroupBox* GroupBox1;
    QLabel* Label2;
    QComboBox* PartNamesCombo;
    QLabel* Label5;
    QListWidget* FSelListBox;
    QPushButton* OpenTemplateBut;
    QPushButton* SaveTemplateBut;
    QCheckBox* CheckBox1;  // hidden, without function
    QWidget* Panel2;       // hidden test panel
    QPushButton* TestBut;
    QGroupBox* ParamsGBox;
    QMenu* PopupMenu1;
    QAction* AddPreset;
    QLabel* Label6;
    QComboBox* TypeComboBox;
    QLabel* Label1;
    QComboBox* PolarityComboBox;
    QLabel* Label3;
    QLineEdit* Worktime;
    QLabel* Label4;
    QLineEdit* Period;
    QLabel* Label7;
    QLineEdit* PulseWidth;
    QPushButton* PresetsBut;
    QMenu* PresetsMenu;
    QComboBox* NumCombo;
    QCheckBox* UsedCheckBox;

    // ---- dialogs (tests replace them) ----------------------------------------------------
    // The template file dialogs, opening in the given folder; an empty result
    // is a cancel.
    std::function<QString(const QString& folder)> OpenDialog;
    std::function<QString(const QString& folder)> SaveDialog;

public slots:
    void NumComboClick();
    void FSelListBoxClick(QListWidgetItem* item);
    void FSelListBoxClickCheck(QListWidgetItem* item);
    void TypeComboBoxClick();
    void PartNamesComboChange();
    void UsedCheckBoxClick();
    void OpenTemplateButClick();
    void SaveTemplateButClick();
    void PresetsButClick();
    void Y1Click();
    void AddPresetClick();

protected:
    TOutputsFormBase(TCommForm* owner, const QString& presetsDir, TOutputsVariant variant);

    // Building blocks of the function type lists: codes 0-21, common to the
    // large lists except the caption of code 11; and prefix + first .. last.
    static QStringList CommonTypes(const QString& type11);
    static QStringList Numbered(const QString& prefix, int first, int last);
    static QStringList AccessTypes();  // the room accesses and the key read
    static QStringList GeneralTypes();  // blocked access and the general alarms

private:
    QString GroupCaption(int index) const;
    void SaveTemplateFlow();
    void LoadTemplateFlow();
    bool LoadIni(TOrderedIni& ini, const QString& fileName);
    bool SaveIni(const TOrderedIni& ini, const QString& fileName);
    bool StoreShownFunction();
    void Say(const QString& text);
    void Beep();

    TOutputsVariant variant_;
    TOutputFunctionStore store_;
    bool updating_ = false;
    bool presetsUnreadable_ = false;
    struct BindArgs
    {
        quint8* records = nullptr;
        quint8* partitionByte = nullptr;
        const quint8* partitionNames = nullptr;
        int partitionCount = 0;
        int outputIndex = 0;
        int functionCount = 0;
        int deviceType = 0;
    } last_;
};
