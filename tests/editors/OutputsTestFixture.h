/*
 * Opens output editors for tests, binds them to the page's records and collects what they report.
 * A test opens an editor first, since the bind helpers take the opened one, then reads the
 * recorded callback arguments and dialog folders. The callbacks and dialog answers hold a pointer
 * to the fixture, so they see its state at the time of the call: chosenFile may still be set after
 * Open().
 */
#pragma once
// The output editors on the small test page, with a presets folder of their
// own and their dialogs answered by the test.

#include "AccessOutputsPage.h"

#include "editors/OutputEditForm.h"
#include "editors/OutputVyrEditForm.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace editors_test {

struct TOutputsFixture : ::testing::Test, TEditorPage
{
    // Must be declared before presetsDir, because members are initialised in declaration order and
    // presetsDir is built from tmp.path().
    QTemporaryDir tmp;
    QString presetsDir;
    std::vector<std::pair<int, int>> applied;
    std::vector<int> partitionChanges;
    QStringList dialogFolders;
    QString chosenFile;  // what the file dialogs answer (empty: cancel)

    TOutputsFixture() : presetsDir(tmp.path() + "/CfgOutsPresets/54/Presets") {}

    template <typename Editor>
    Editor* Open()
    {
        auto* editor = new Editor(page.get(), presetsDir);
        page->ShowEditor(editor);
        editor->OnApplied = [this](int index, int partition) { applied.emplace_back(index, partition); };
        editor->OnPartitionChanged = [this](int partition) { partitionChanges.push_back(partition); };
        auto answer = [this](const QString& folder) {
            dialogFolders << folder;
            return chosenFile;
        };
        editor->OpenDialog = answer;
        editor->SaveDialog = answer;
        return editor;
    }

    PackedOutputFunctionRecord Packed(int output, int function)
    {
        // Function records lie in one run, six to an output, so output 2, function 1 is record 2 *
        // 6 + 1 = 13.
        return PackedOutputFunctionRecord(Rec(PackedFunctions, output * 6 + function));
    }
    OutputFunctionRecord Full(int output, int function)
    {
        return OutputFunctionRecord(Rec(FullFunctions, output * 6 + function));
    }

    void BindPacked(TOutputsFormBase* editor, int output, int partitionCount = kPartitions)
    {
        editor->BindOutput(Rec(PackedFunctions, output * 6), Rec(PackedPartitions, output), Rec(PartitionNames),
                           partitionCount, output, 6, 54);
    }
    void BindFull(TOutputsFormBase* editor, int output, int functionCount, int partitionCount = kPartitions)
    {
        editor->BindOutput(Rec(FullFunctions, output * 6), Rec(FullPartitions, output), Rec(PartitionNames),
                           partitionCount, output, functionCount, 9);
    }
};

}  // namespace editors_test
