// Output presets and templates of the output editors.
//
// Presets: "Presets.prs" in the presets folder; section "Presets" lists the
// presets in order (key "P" + n, value the preset's name), and each preset is
// the section its key names, holding the keys of one function.
// Templates: any INI file; section "Functions" lists "F1" .. "F" + N and
// sections "F1" .. "F" + N hold the functions of the output.
// Both keep their order and code page 1251 (TOrderedIni) and are written
// whole; a file that cannot be read or parsed is reported and left as it is.

#include "editors/OutputsFormBase.h"

#include "app/engine/SessionEngine.h"
#include "protocol/OrderedIni.h"

#include "pages/SmallDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {
const char* const kPresets = "Presets";

QString Unreadable(const QString& fileName)
{
    return "Не удалось прочитать файл:\n'" + QDir::toNativeSeparators(fileName) + "'!";
}

QString Unwritable(const QString& fileName)
{
    return "Не удалось записать файл:\n'" + QDir::toNativeSeparators(fileName) + "'!";
}
}  // namespace

QString TOutputsFormBase::PresetsFile() const
{
    return PresetsDir + "/Presets.prs";
}

bool TOutputsFormBase::LoadIni(TOrderedIni& ini, const QString& fileName)
{
    if (ini.Load(fileName))
        return true;
    Say(Unreadable(fileName));
    return false;
}

bool TOutputsFormBase::SaveIni(const TOrderedIni& ini, const QString& fileName)
{
    if (ini.Save(fileName))
        return true;
    Say(Unwritable(fileName));
    return false;
}

// ---- presets ------------------------------------------------------------------------------

void TOutputsFormBase::FillPresetsMenu()
{
    PresetsMenu->clear();
    TOrderedIni ini;
    presetsUnreadable_ = !ini.Load(PresetsFile());
    if (presetsUnreadable_)
        return;
    const QStringList keys = ini.Keys(kPresets);
    for (int i = 0; i < keys.size(); ++i) {
        QAction* item = PresetsMenu->addAction(ini.Value(kPresets, keys[i], "???"));
        item->setData(keys[i]);  // the preset's section
        connect(item, &QAction::triggered, this, &TOutputsFormBase::Y1Click);
    }
}

void TOutputsFormBase::PresetsButClick()
{
    if (presetsUnreadable_) {
        Say(Unreadable(PresetsFile()));
        return;
    }
    PresetsMenu->popup(PresetsBut->mapToGlobal(QPoint(0, PresetsBut->height())));
}

void TOutputsFormBase::Y1Click()
{
    if (auto* item = qobject_cast<QAction*>(sender()))
        LoadPreset(PresetsFile(), item->data().toString());
}

void TOutputsFormBase::LoadPreset(const QString& fileName, const QString& section)
{
    const int k = NumCombo->currentIndex();
    if (k < 0 || k >= int(WorkCopy.size()))
        return;
    TOrderedIni ini;
    if (!LoadIni(ini, fileName))
        return;
    WorkCopy[size_t(k)] = store_.ReadKeys(ini, section);
    ShowFunction(k);
    Modified = true;
}

bool TOutputsFormBase::SavePreset(const QString& fileName, const QString& section, const QString& name)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    if (!StoreShownFunction())
        return false;
    const int k = NumCombo->currentIndex();
    if (k < 0 || k >= int(WorkCopy.size()))
        return false;
    TOrderedIni ini;
    if (!LoadIni(ini, fileName))
        return false;
    store_.WriteKeys(ini, section, WorkCopy[size_t(k)]);
    ini.SetValue(kPresets, section, name);
    return SaveIni(ini, fileName);
}

void TOutputsFormBase::AddPresetClick()
{
    const QString prompt = "Введите название предустановки";
    std::optional<QString> name;
    if (Main()) {
        name = Main()->Ui->AskText(prompt);
    } else {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, ApplicationTitle, prompt, QLineEdit::Normal, QString(), &ok);
        if (ok)
            name = text;
    }
    if (name) {
        TOrderedIni ini;
        if (LoadIni(ini, PresetsFile())) {
            // The next number after the listed presets that names no preset yet.
            int n = int(ini.Keys(kPresets).size()) + 1;
            while (ini.HasKey(kPresets, "P" + QString::number(n)) || ini.HasSection("P" + QString::number(n)))
                ++n;
            SavePreset(PresetsFile(), "P" + QString::number(n), *name);
        }
    }
    FillPresetsMenu();
}

// ---- templates -------------------------------------------------------------------------------

bool TOutputsFormBase::SaveTemplate(const QString& fileName)
{
    // The functions as the work copy holds them: values typed into the
    // shown function since it was shown are stored only on leaving it.
    TOrderedIni ini;
    if (!LoadIni(ini, fileName))
        return false;
    store_.WriteTemplate(ini, WorkCopy);
    return SaveIni(ini, fileName);
}

bool TOutputsFormBase::LoadTemplate(const QString& fileName)
{
    TOrderedIni ini;
    if (!LoadIni(ini, fileName))
        return false;
    store_.ReadTemplate(ini, WorkCopy);
    for (int k = 0; k < int(WorkCopy.size()); ++k)
        if (QListWidgetItem* item = FSelListBox->item(k)) {
            const QSignalBlocker block(FSelListBox);
            item->setCheckState(WorkCopy[size_t(k)].Enabled ? Qt::Checked : Qt::Unchecked);
        }
    ShowFunction(NumCombo->currentIndex());
    Modified = true;
    return true;
}

void TOutputsFormBase::SaveTemplateFlow()
{
    const QString fileName = SaveDialog ? SaveDialog(PresetsDir) : QString();
    if (!fileName.isEmpty())
        SaveTemplate(fileName);
}

void TOutputsFormBase::LoadTemplateFlow()
{
    const QString fileName = OpenDialog ? OpenDialog(PresetsDir) : QString();
    if (!fileName.isEmpty())
        LoadTemplate(fileName);
}
