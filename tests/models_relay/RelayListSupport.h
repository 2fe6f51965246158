#pragma once
// The relay list pages against the simulated node on a pseudo-terminal: a
// read, a node of the tree opened in the headless host, the property dialogs
// answered through their widgets, and the requests the node received.

#include "RelaySupport.h"
#include "connection/DialogHooks.h"
#include "models/relay/RelayDialogs.h"
#include "models/relay/RelayLists.h"
#include "models/relay/RelayStatistics.h"
#include "sim/SimModels.h"
#include "sim/SimRelayNode.h"
#include "support/SimFixture.h"
#include "support/Typing.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <deque>

// The dialogs' answers in order: each fills its dialog through the widgets
// and presses its buttons; the dialog's result is returned.  Error and
// information boxes are kept.
struct DialogScript
{
    std::deque<std::function<void(QDialog&)>> Dialogs;
    QStringList Boxes;
    int Execs = 0;

    DialogScript()
    {
        TDialogHooks::Exec = [this](QDialog& d) {
            ++Execs;
            if (Dialogs.empty())
                return int(QDialog::Rejected);
            auto step = Dialogs.front();
            Dialogs.pop_front();
            d.setResult(QDialog::Rejected);
            d.show();
            step(d);
            const int result = d.result();
            d.hide();
            return result;
        };
        TDialogHooks::Message = [this](TBoxKind, const QString& text) { Boxes << text; };
    }
    ~DialogScript()
    {
        TDialogHooks::Exec = nullptr;
        TDialogHooks::Message = nullptr;
    }
};

struct RelayListRoad : SimFixture, RelayPagesOnHost, DialogScript
{
    TSimRelayNode node{sim.Device};

    RelayListRoad()
    {
        TVarskQop::StatisticsFolder = dir.path();
        sim.Device.AccessCode = 777;
        ui.DefaultAccessCode = QString("777");
        ui.OnRebuildTree = [this] {
            Tree()->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(Tree());
        };
    }
    ~RelayListRoad() override
    {
        host.ShowEditor(nullptr);
        engine.SetPage(nullptr);
        TVarskQop::StatisticsFolder.clear();
    }

    void Device(int code)
    {
        sim.Device.TypeCode = quint16(code);
        sim.Device.SetModel(SimModelFor(quint16(code)));
        sim.Device.SetRange(433000, 2000);
        sim.Device.SetSerial(0x1234 + code);
        node.FillDemo();
    }
    void Read()
    {
        engine.ActionLoadFromDeviceExecute();
        ASSERT_TRUE(WaitIdle(20000));
    }
    TRelayPage* Page() { return dynamic_cast<TRelayPage*>(engine.CurrentPage()); }
    // Opens a top node of the tree and returns its editor.
    template <class Form>
    Form* Open(const QString& text)
    {
        QTreeWidgetItem* n = Top(text);
        if (!n || !Page())
            return nullptr;
        Tree()->setCurrentItem(n);
        Page()->TreeChange(n);
        auto* form = dynamic_cast<Form*>(host.ShownEditor());
        if (form) {
            form->resize(700, 400);
            form->show();
        }
        return form;
    }
    QStringList Received(qsizetype from) const { return Tokens(Requests().mid(from)); }
    // The data of the remote-node requests received after `from`.
    QList<QByteArray> Payloads(qsizetype from, const QString& token) const
    {
        QList<QByteArray> out;
        const auto all = Requests().mid(from);
        for (const QByteArray& r : all)
            if (Token(r) == token)
                out << r.mid(7);
        return out;
    }
    bool Apply(TEditForm* form)
    {
        form->Apply();
        return WaitIdle(20000);
    }
};

// Widgets as a user works them.
inline void ClickRow(QTreeWidget* list, QTreeWidgetItem* row)
{
    list->scrollToItem(row);
    const QRect r = list->visualItemRect(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

inline void Type(QLineEdit* edit, const QString& text)
{
    TypeInto(edit, text);
}

inline void Choose(QComboBox* combo, int index)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

// A check box ticked or cleared with the space bar.
inline void Tick(QCheckBox* box)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

inline void Press(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// The texts of a list's rows, columns joined with "|".
inline QStringList Rows(const QTreeWidget* list, int from = 0)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = from; c < list->columnCount() - 1; ++c)
            cells << list->topLevelItem(i)->text(c);
        out << cells.join("|");
    }
    return out;
}
