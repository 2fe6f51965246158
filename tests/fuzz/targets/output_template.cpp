// Output-function templates and presets (INI files a user picks): the keys
// are turned into the functions the output editors show and store.  Both
// editor designs load the same file; what Apply then stores stays within the
// output's records.
#include "fuzz/FuzzTarget.h"
#include "app/window/Application.h"
#include "app/window/MainForm.h"
#include "editors/OutputEditForm.h"
#include "editors/OutputVyrEditForm.h"
#include "pages/CommForm.h"
#include "pages/EditForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>

namespace {
struct QuietWindow : TMainForm
{
    void ShowMessage(const QString&) override {}
    void Beep() override {}
};

enum : quint8 { PartitionNames = 30, PackedFunctions = 62, PackedPartitions = 29, FullFunctions = 70, FullPartitions = 71 };

// Guard bytes after each table show a store past the output's records.
const TConfigLayout& Layout()
{
    static const TConfigLayout layout = {220,
                                         {
                                             {PartitionNames, 4, 17, 0, -1},
                                             {PackedFunctions, 6, 7, 70, -1},
                                             {PackedPartitions, 1, 1, 114, -1},
                                             {FullFunctions, 6, 14, 116, -1},
                                             {FullPartitions, 1, 1, 202, -1},
                                         }};
    return layout;
}

template <typename Editor>
void LoadInto(TCommForm* page, const QString& path, quint8 functions, quint8 partition, int count, int type)
{
    page->ConfigBlock.assign(size_t(Layout().ImageSize), 0xA5);
    auto* editor = new Editor(page, QDir::tempPath());
    page->ShowEditor(editor);
    editor->BindOutput(page->Record(functions, 0), page->Record(partition, 0), page->Record(PartitionNames, 0), 4, 0,
                       count, type);
    editor->LoadPreset(path, "P1");
    editor->LoadTemplate(path);
    try {
        editor->Apply();
    } catch (const std::exception&) {
    }
    // Bytes 68-69, 112-113, 115, 200-201 and 203-219 belong to no record.
    for (int i : {68, 69, 112, 113, 115, 200, 201, 203, 219})
        if (page->ConfigBlock[size_t(i)] != 0xA5)
            std::abort();
}
}  // namespace

FYX_FUZZ_TARGET(output_template)
{
    static QuietWindow* form = [] {
        RegisterAllPages();
        auto* w = new QuietWindow;
        w->Main.Timer2.stop();
        return w;
    }();
    static TCommForm* page = new TCommForm(&form->Main, &Layout());
    const QString path =
        QDir::tempPath() + QStringLiteral("/fyx-fuzz-%1.ini").arg(QCoreApplication::applicationPid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    LoadInto<TOutputsVyrForm>(page, path, PackedFunctions, PackedPartitions, 6, 54);
    LoadInto<TOutputsForm>(page, path, FullFunctions, FullPartitions, 4, 9);
    QFile::remove(path);
    // The editors replaced by the next one are deleted by the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
