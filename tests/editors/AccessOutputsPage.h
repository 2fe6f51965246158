#pragma once
// A small device page for the access-code, gateway and output editors: a
// TCommForm whose image holds users with names and partition masks,
// partition and arming-type names, gateways, packed and full output
// records with their partition bytes.

#include "support/HostedEngine.h"
#include "app/engine/SessionEngine.h"
#include "pages/CommForm.h"
#include "pages/EditForm.h"
#include "pages/PageHost.h"
#include "protocol/Records.h"
#include "support/ScriptedUi.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <memory>
#include <vector>

namespace editors_test {

enum PageType : quint8 {
    Users = 5,
    UserNames = 6,
    Masks = 31,
    PartitionNames = 30,
    SetTypeNames = 13,
    Gateways = 10,
    PackedFunctions = 62,
    PackedPartitions = 29,
    FullFunctions = 70,
    FullPartitions = 71,
};

constexpr int kUsers = 6;
constexpr int kPartitions = 4;

inline const TConfigLayout& PageLayout()
{
    static const TConfigLayout layout = {846,
                                         {
                                             {Users, kUsers, 14, 0, -1},
                                             {UserNames, kUsers, 17, 84, -1},
                                             {Masks, kUsers, 2, 186, -1},
                                             {PartitionNames, kPartitions, 17, 198, -1},
                                             {SetTypeNames, 16, 17, 266, -1},
                                             {Gateways, 4, 13, 538, -1},
                                             {PackedFunctions, 12, 7, 590, -1},
                                             {PackedPartitions, 2, 1, 674, -1},
                                             {FullFunctions, 12, 14, 676, -1},
                                             {FullPartitions, 2, 1, 844, -1},
                                         }};
    return layout;
}

struct TEditorPage : THostedEngine
{
    std::unique_ptr<TCommForm> page;

    TEditorPage()
    {
        page = std::make_unique<TCommForm>(&engine, &PageLayout());
        for (int p = 0; p < kPartitions; ++p)
            NameSlot(Rec(PartitionNames, p)).SetText("Раздел " + QString::number(p + 1));
        for (int s = 0; s < 16; ++s)
            NameSlot(Rec(SetTypeNames, s)).SetText("Пост" + QString::number(s / 4 + 1) + "." + QString::number(s % 4 + 1));
        for (int u = 0; u < kUsers; ++u)
            NameSlot(Rec(UserNames, u)).SetPlainText("Пользователь " + QString::number(u));
    }

    quint8* Rec(quint8 type, int index = 0) { return page->Record(type, index); }
    std::vector<quint8>& Image() { return page->ConfigBlock; }
};

// The user's edits: a text typed into an edit, an item chosen in a list.
inline void Type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->textEdited(text);
}

inline void Pick(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

inline void Tick(QListWidget* list, int row, bool on)
{
    list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

inline bool Ticked(QListWidget* list, int row)
{
    return list->item(row)->checkState() == Qt::Checked;
}

// The message of a failed Apply; empty when it succeeded.
template <typename Editor>
QString ApplyError(Editor& editor)
{
    try {
        editor.Apply();
    } catch (const TEditError& e) {
        return e.Text;
    }
    return QString();
}

}  // namespace editors_test
