#pragma once
// A small device page whose image holds one table of every record the
// shared editors edit, with helpers to type into editors and to check that a
// refused Apply changed nothing.

#include "support/HostedEngine.h"
#include "app/engine/SessionEngine.h"
#include "pages/CommForm.h"
#include "pages/EditForm.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"
#include "support/ScriptedUi.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Parameter types of the test image.
enum TestTable : quint8 {
    PartitionNames = 1,
    ArmingTypeNames = 2,  // four per partition
    Partitions = 3,
    PartitionCount = 4,
    Inputs = 5,
    Measures = 6,
    InputNames = 7,
    ButtonSetTypes = 8,
    ZoneFlagRows = 10,  // 16 bytes per arming type
    SetTypeFlags = 11,
    ExtDevices = 12,
    Descriptions = 13,
    Timers = 14,
    ShortInputs = 15,
};

inline TConfigLayout MakeTestLayout()
{
    const std::vector<std::pair<quint8, std::pair<int, int>>> tables = {
        {PartitionNames, {16, 17}}, {ArmingTypeNames, {64, 17}}, {Partitions, {16, 5}},   {PartitionCount, {1, 1}},
        {Inputs, {16, 16}},         {Measures, {16, 76}},        {InputNames, {16, 17}},  {ButtonSetTypes, {16, 1}},
        {ZoneFlagRows, {4, 16}},    {SetTypeFlags, {4, 1}},      {ExtDevices, {2, 7}},    {Descriptions, {1, 28}},
        {Timers, {4, 5}},           {ShortInputs, {16, 14}},
    };
    TConfigLayout layout;
    int offset = 0;
    for (const auto& [type, shape] : tables) {
        layout.Records.push_back({type, shape.first, shape.second, offset, -1});
        offset += shape.first * shape.second;
    }
    layout.ImageSize = offset;
    return layout;
}

struct EditorPage : ::testing::Test, THostedEngine
{
    TConfigLayout layout = MakeTestLayout();
    std::unique_ptr<TCommForm> page;
    QTreeWidget tree;
    QTreeWidgetItem* root = nullptr;

    EditorPage()
    {
        page = std::make_unique<TCommForm>(&engine, &layout);
        root = AddNode(&tree, nullptr, "root", KindList, 0);
        for (int p = 0; p < 16; ++p)
            Name(PartitionNames, p, "Раздел " + QString::number(p + 1));
        for (int i = 0; i < 64; ++i)
            Name(ArmingTypeNames, i, "П" + QString::number(i / 4 + 1) + "т" + QString::number(i % 4 + 1));
        for (int i = 0; i < 16; ++i)
            Name(InputNames, i, "Вход " + QString::number(i + 1));
    }

    quint8* Rec(quint8 type, int index = 0) { return page->Record(type, index); }
    void Name(quint8 type, int index, const QString& text) { NameSlot(Rec(type, index)).SetText(text); }
    QString NameOf(quint8 type, int index) { return NameSlot(Rec(type, index)).Raw(); }
    QTreeWidgetItem* Node(int kind, int state, const QString& text = "node")
    {
        return AddNode(&tree, root, text, kind, 0, state);
    }
    std::vector<quint8> Image() const { return page->ConfigBlock; }
    void SetBytes(quint8 type, int index, std::initializer_list<int> bytes, int at = 0)
    {
        quint8* r = Rec(type, index);
        for (int b : bytes)
            r[at++] = quint8(b);
    }

    // Apply must fail with exactly this text and leave the image unchanged.
    void ExpectRefused(TEditForm* editor, const QString& text)
    {
        const std::vector<quint8> before = Image();
        try {
            editor->Apply();
            ADD_FAILURE() << "Apply accepted; expected: " << text.toStdString();
        } catch (const TEditError& e) {
            EXPECT_EQ(e.Text, text);
        }
        EXPECT_EQ(Image(), before);
    }
};

// The message of a refused Apply; empty when Apply succeeded.
inline QString ApplyErrorText(TEditForm* editor)
{
    try {
        editor->Apply();
    } catch (const TEditError& e) {
        return e.Text;
    }
    return QString();
}

// The user's typing: the edit's text replaced, as by keyboard.
inline void Type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->textEdited(text);
}

// The user's choice of an item.
inline void Choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

inline QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

inline QByteArray Bytes(const quint8* p, int n)
{
    return QByteArray(reinterpret_cast<const char*>(p), n);
}
