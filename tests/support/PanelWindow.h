#pragma once
// The real main window against a simulated panel on COM1, driven the way a
// user drives it: connected through the built-in COM profile, a whole read,
// every node of the tree opened, the configuration file out and back in,
// "Стоп" in the middle of a read.  The steps check as they go; call them
// inside ASSERT_NO_FATAL_FAILURE.

#include "app/window/NetworkBar.h"
#include "connection/ConnectForm.h"
#include "editors/CompactTimeForm.h"
#include "pages/CommForm.h"
#include "pages/EditForm.h"
#include "protocol/Cp1251.h"
#include "sim/SimModels.h"
#include "support/RequestTokens.h"
#include "support/ScriptedWindow.h"
#include "support/Wait.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <utility>
#include <QTreeWidget>

// The simulated panel becomes one of that type code with access code 777,
// its records as the model's table starts them.
inline void UseSimPanel(TDeviceSimulator& device, quint16 typeCode)
{
    device.TypeCode = typeCode;
    device.AccessCode = 777;
    device.SetModel(SimModelFor(typeCode));
}

// The requests the simulated device received, as tokens.
inline QStringList SentTokens(const TPtySimulator& sim)
{
    return Tokens(sim.Device.Requests());
}

// The window shown and connected through the COM profile.
inline void ShowOnCom1(TScriptedWindow& form)
{
    form.Main.Timer2.stop();
    form.show();
    form.NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
    ASSERT_EQ(form.Main.PortState, TLinkState::Open);
}

// A whole read through the menu's action, up to the tree.
inline void ReadThroughWindow(TScriptedWindow& form, int ms = 30000)
{
    form.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(
        WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; }, ms));
}

// Every top node and its children; the top nodes expanded.
inline QList<QTreeWidgetItem*> EveryNode(QTreeWidget* tree)
{
    QList<QTreeWidgetItem*> nodes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        nodes << top;
        top->setExpanded(true);
        for (int c = 0; c < top->childCount(); ++c)
            nodes << top->child(c);
    }
    return nodes;
}

// Each node selected in turn shows its page; with FYX_SHOT_DIR set, every
// page is saved there as "<prefix>-NN.png".
inline void OpenEveryNode(TScriptedWindow& form, const QList<QTreeWidgetItem*>& nodes, const QString& prefix)
{
    const QString shots = qEnvironmentVariable("FYX_SHOT_DIR");
    int shot = 0;
    for (QTreeWidgetItem* node : nodes) {
        form.TreeView1()->setCurrentItem(node);
        Spin(5);
        ASSERT_NE(form.ShownEditor(), nullptr) << node->text(0).toStdString();
        EXPECT_TRUE(form.ShownEditor()->isVisibleTo(&form)) << node->text(0).toStdString();
        if (!shots.isEmpty())
            form.grab().save(shots + QString("/%1-%2.png").arg(prefix).arg(++shot, 2, 10, QLatin1Char('0')));
    }
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
}

// With FYX_SHOT_DIR set, the window saved there as "<name>.png".
inline void ShootWindow(TScriptedWindow& form, const QString& name)
{
    const QString shots = qEnvironmentVariable("FYX_SHOT_DIR");
    if (!shots.isEmpty())
        form.grab().save(shots + "/" + name + ".png");
}

// The configuration file out (`size` bytes) and back in: the same block.
inline void FileOutAndIn(TScriptedWindow& form, const QString& path, qint64 size)
{
    ASSERT_TRUE(form.ExportFile(path));
    EXPECT_EQ(QFileInfo(path).size(), size);
    auto* before = dynamic_cast<TCommForm*>(form.Main.CurrentPage());
    ASSERT_NE(before, nullptr);
    const std::vector<quint8> block = before->ConfigBlock;
    ASSERT_TRUE(form.ImportFile(path));
    auto* after = dynamic_cast<TCommForm*>(form.Main.CurrentPage());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->ConfigBlock, block);
}

// The file at `path` cut to `size` bytes (saved as `cut`) is refused with
// the window's message and changes nothing.
inline void RefusesCutFile(TScriptedWindow& form, const QString& path, int size, const QString& cut)
{
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray head = whole.read(size);
    whole.close();
    QFile shortFile(cut);
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(head);
    shortFile.close();
    auto* page = dynamic_cast<TCommForm*>(form.Main.CurrentPage());
    ASSERT_NE(page, nullptr);
    const std::vector<quint8> block = page->ConfigBlock;
    form.Messages.clear();
    EXPECT_FALSE(form.ImportFile(cut));
    EXPECT_EQ(form.Main.CurrentPage(), page);
    EXPECT_EQ(page->ConfigBlock, block);
    EXPECT_EQ(form.Messages, QStringList{"Не удалось загрузить конфигурацию из файла:\n'" + cut + "'!"});
}

// "Стоп" in the middle of a read: the window is idle at once and the link
// goes quiet; then a whole read again.
inline void StopMidReadAndReadAgain(TScriptedWindow& form, TPtySimulator& sim)
{
    form.Messages.clear();
    sim.Device.ClearLog();
    form.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return sim.Device.Frames.size() > 20; }, 10000));
    form.ActionStop->trigger();
    Spin(100);
    EXPECT_EQ(form.Main.IdleFlag(), 1);
    const qsizetype stoppedAt = sim.Device.Frames.size();
    Spin(200);
    EXPECT_LE(sim.Device.Frames.size(), stoppedAt + 1);
    ReadThroughWindow(form);
}

// The lines of a text report the window exported (CR LF, code page 1251).
inline QStringList ReportFileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return FromCp1251(file.readAll()).split("\r\n");
}

// The event repeats typed into the system settings page and applied with OK;
// the report exported afterwards shows them as the page shows them when it
// is opened again.
// The system settings page of a compact panel opened afresh from its node.
inline TCompactTimeForm* OpenSystemSettings(TScriptedWindow& form)
{
    form.TreeView1()->setCurrentItem(form.TreeView1()->topLevelItem(0));
    form.TreeView1()->setCurrentItem(TopNode(form.TreeView1(), "Системные настройки"));
    return dynamic_cast<TCompactTimeForm*>(form.ShownEditor());
}

inline void RepeatsEditedThenReported(TScriptedWindow& form, const QString& path)
{
    TCompactTimeForm* system = OpenSystemSettings(form);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->NumRepeatUpDown, nullptr);
    // Typed over as a user does: the field's text selected, then the number.
    for (const auto& [spin, text] : {std::pair{system->NumRepeatUpDown, "4"}, {system->RepeatPeriodUpDown, "20"}}) {
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, text);
    }
    ASSERT_TRUE(ApplyWithOk(form));
    system = OpenSystemSettings(form);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->NumRepeatUpDown->value(), 4);
    EXPECT_EQ(system->RepeatPeriodUpDown->value(), 20);
    ASSERT_TRUE(form.ExportFile(path));
    const QStringList lines = ReportFileLines(path);
    EXPECT_TRUE(lines.contains("  2.1 Число повторов тревог = " + system->NumRepeatUpDown->text()));
    EXPECT_TRUE(lines.contains("  2.2 Период повторов, С = " + system->RepeatPeriodUpDown->text()));
}
