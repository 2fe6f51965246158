/*
 * Presets and templates are exercised here from the editor's widgets down to the bytes on disk. A
 * preset holds one function in a numbered section of the shared presets file; a template holds all
 * functions of one output in a file of its own. Tests seed records or files, open an editor, bind
 * it to an output, act on it, then compare the file, the editor's WorkCopy and sometimes the
 * packed records. Prompt answers are queued in ui.Texts and the dialog's choice is set in
 * chosenFile, so both must be in place before the click that uses them.
 */
#include "OutputsTestFixture.h"

#include "support/Typing.h"

#include "protocol/Cp1251.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

using namespace editors_test;

namespace {
// Opened without text mode, so CRLF line ends reach the comparison unchanged. A file that cannot
// be opened gives an empty array, the same as an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves only this helper when it fails, so the calling test
// still runs on. The folder is made first because presets files are seeded before an editor is
// opened.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Values are printed as given, without range checks, so tests can also build out-of-range input
// such as a work time of 70000. Polarity comes before Enabled here, while TOutputFunction lists
// Enabled first.
QString FunctionKeys(int type, int work, int on, int period, int polarity, int enabled)
{
    return QStringLiteral("Type=%1\r\nWorktime=%2\r\nTimeOn=%3\r\nPeriod=%4\r\nPolarity=%5\r\nEnabled=%6\r\n")
        .arg(type)
        .arg(work)
        .arg(on)
        .arg(period)
        .arg(polarity)
        .arg(enabled);
}

struct OutputPresetsTest : TOutputsFixture
{
    QString PresetsFile() const { return presetsDir + "/Presets.prs"; }

    // Output 0 with six distinct functions.
    void FillOutput()
    {
        for (int f = 0; f < 6; ++f) {
            // The record is a view: setters on it write into the page even though the variable is
            // const, and later Packed calls see the values.
            const PackedOutputFunctionRecord r = Packed(0, f);
            r.SetWorkTime(quint16(100 + f));
            r.SetTimeOn(quint16(10 + f));
            r.SetPeriod(quint16(20 + f));
            r.SetType(quint8(30 + f));
            // The two remainders give all four flag combinations: function 0 has both, 1 neither,
            // 2 only enabled, 3 only inverse. Swapped flags therefore show up.
            r.SetEnabled(f % 2 == 0);
            r.SetInverse(f % 3 == 0);
        }
    }
};
}  // namespace

TEST_F(OutputPresetsTest, FirstPresetOfANewDeviceType)
{
    FillOutput();
    auto* editor = Open<TOutputsVyrForm>();
    EXPECT_TRUE(QDir(presetsDir).exists());
    EXPECT_TRUE(editor->PresetsMenu->actions().isEmpty());
    BindPacked(editor, 0);
    Pick(editor->NumCombo, 1);
    Type(editor->Worktime, "4000");  // typed, not yet stored: the preset takes it

    // One queued text answers one prompt. The second click below finds the queue empty, which
    // counts as a cancelled prompt.
    ui.Texts.push_back(QString("Дверь"));
    editor->AddPresetClick();
    ASSERT_EQ(ui.Prompts.size(), 1);
    EXPECT_EQ(ui.Prompts[0], "Введите название предустановки");
    // Function 1 was filled with type 31, time on 11, period 21 and both flags off; only the work
    // time 101 is replaced by the typed 4000.
    const QString expected = "[P1]\r\n" + FunctionKeys(31, 4000, 11, 21, 0, 0) + "\r\n[Presets]\r\nP1=Дверь\r\n";
    EXPECT_EQ(ReadAll(PresetsFile()), ToCp1251(expected));
    ASSERT_EQ(editor->PresetsMenu->actions().size(), 1);
    EXPECT_EQ(editor->PresetsMenu->actions()[0]->text(), "Дверь");
    EXPECT_EQ(Packed(0, 1).WorkTime(), 101);  // the page changes only on Apply

    // A cancelled name writes nothing.
    editor->AddPresetClick();
    EXPECT_EQ(ReadAll(PresetsFile()), ToCp1251(expected));
}

TEST_F(OutputPresetsTest, PresetsAreNumberedOnAndChosenByPosition)
{
    // P2 carries values too large for their fields, while P1 and P3 hold only a type, so loading
    // the wrong section would be noticed.
    WriteAll(PresetsFile(), ToCp1251("[Presets]\r\nP1=Один\r\nP2=Два\r\nP3=Три\r\n\r\n[P1]\r\nType=1\r\n\r\n[P2]\r\n" +
                                     FunctionKeys(200, 70000, 5, 6, 3, 1) + "\r\n[P3]\r\nType=3\r\n"));
    FillOutput();
    auto* editor = Open<TOutputsVyrForm>();
    BindPacked(editor, 0);
    ASSERT_EQ(editor->PresetsMenu->actions().size(), 3);
    EXPECT_EQ(editor->PresetsMenu->actions()[1]->text(), "Два");

    // The second item loads section P2: type in 6 bits, work time in 16,
    // polarity and enabled from bit 0.
    Pick(editor->NumCombo, 1);
    editor->PresetsMenu->actions()[1]->trigger();
    const TOutputFunction loaded = editor->WorkCopy[1];
    // 200 is 128 + 64 + 8, so its low 6 bits give 8. 70000 - 65536 leaves 4464 in 16 bits, and
    // polarity 3 has bit 0 set, which gives true.
    EXPECT_EQ(loaded, (TOutputFunction{200 & 0x3F, 4464, 5, 6, true, true}));
    EXPECT_TRUE(Ticked(editor->FSelListBox, 1));
    EXPECT_EQ(editor->Worktime->text(), "4464");
    EXPECT_EQ(editor->TypeComboBox->currentIndex(), 8);
    EXPECT_TRUE(editor->Modified);

    ui.Texts.push_back(QString("Четыре"));
    editor->AddPresetClick();
    ASSERT_EQ(editor->PresetsMenu->actions().size(), 4);
    EXPECT_EQ(editor->PresetsMenu->actions()[3]->text(), "Четыре");
    // The new section goes to the end of the file but its name joins the list at the top, hence
    // one check for each end. The saved values are the reduced ones, 8 and 4464, not the 200 and
    // 70000 of P2.
    EXPECT_TRUE(ReadAll(PresetsFile()).endsWith(ToCp1251("\r\n[P4]\r\n" + FunctionKeys(8, 4464, 5, 6, 1, 1))));
    EXPECT_TRUE(ReadAll(PresetsFile()).startsWith(ToCp1251("[Presets]\r\nP1=Один\r\nP2=Два\r\nP3=Три\r\nP4=Четыре\r\n")));

    // A missing section loads a zero function.
    Pick(editor->NumCombo, 2);
    // Function 2 was filled as enabled with non-zero values, so the zeros and the cleared tick can
    // only come from this load.
    editor->LoadPreset(PresetsFile(), "P9");
    EXPECT_EQ(editor->WorkCopy[2], TOutputFunction{});
    EXPECT_FALSE(Ticked(editor->FSelListBox, 2));
}

TEST_F(OutputPresetsTest, AGapInTheNumbersNeverOverwritesAPreset)
{
    // Two presets with the highest key P3: numbering by count would give P3 again and replace it,
    // so the next key has to follow the highest number and be P4.
    WriteAll(PresetsFile(), ToCp1251("[Presets]\r\nP1=Один\r\nP3=Три\r\n\r\n[P1]\r\nType=1\r\n\r\n[P3]\r\nType=3\r\n"));
    auto* editor = Open<TOutputsVyrForm>();
    BindPacked(editor, 0);
    editor->PresetsMenu->actions()[1]->trigger();  // the item of key P3
    // Binding shows function 0, so that is the one the preset lands in.
    EXPECT_EQ(editor->WorkCopy[0].Type, 3);
    ui.Texts.push_back(QString("Новая"));
    editor->AddPresetClick();
    const QByteArray file = ReadAll(PresetsFile());
    EXPECT_TRUE(file.contains("P3=" + ToCp1251("Три")));
    EXPECT_TRUE(file.contains("P4=" + ToCp1251("Новая")));
}

TEST_F(OutputPresetsTest, APresetIsSavedOnlyFromValidValues)
{
    auto* editor = Open<TOutputsVyrForm>();
    BindPacked(editor, 0);
    Type(editor->Period, "3001");
    // A name is supplied, so the absent file is due to the rejected period and not to a cancelled
    // prompt.
    ui.Texts.push_back(QString("Плохая"));
    editor->AddPresetClick();
    EXPECT_EQ(ui.Beeps, 1);
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Messages[0], "Ошибка параметра 'Период':\nЗначение параметра должно находиться в пределах 0-3000!");
    EXPECT_FALSE(QFile::exists(PresetsFile()));
    EXPECT_TRUE(editor->PresetsMenu->actions().isEmpty());
}

TEST_F(OutputPresetsTest, TemplateRoundTripGivesTheSameSixFunctions)
{
    FillOutput();
    const QString file = tmp.path() + "/out.ini";
    auto* editor = Open<TOutputsVyrForm_gsm>();
    BindPacked(editor, 0);
    // A value typed into the shown function just before saving is not
    // stored first: the file holds the functions as the work copy has them.
    const std::vector<TOutputFunction> saved = editor->WorkCopy;
    // 2999 is within the 0-3000 limit, so a failed range check cannot be the reason it is missing
    // from the file. The file must keep TimeOn=10.
    TypeInto(editor->PulseWidth, "2999");
    ASSERT_NE(saved[0].TimeOn, 2999);

    chosenFile = file;
    editor->SaveTemplateBut->click();  // saves on this member
    ASSERT_EQ(dialogFolders, QStringList{presetsDir});
    QString expected = "[Functions]\r\n";
    for (int n = 1; n <= 6; ++n)
        expected += QStringLiteral("F%1=F%1\r\n").arg(n);
    for (int n = 1; n <= 6; ++n) {
        const TOutputFunction& f = saved[size_t(n - 1)];
        expected += QStringLiteral("\r\n[F%1]\r\n").arg(n) +
                    FunctionKeys(f.Type, f.WorkTime, f.TimeOn, f.Period, f.Inverse, f.Enabled);
    }
    EXPECT_EQ(ReadAll(file), ToCp1251(expected));

    // Another output loads it: the same six functions, shown and applied.
    auto* other = Open<TOutputsVyrForm_gsm>();
    BindPacked(other, 1);
    // chosenFile still names the file saved above, so this click loads it.
    other->OpenTemplateBut->click();
    EXPECT_EQ(other->WorkCopy, saved);
    EXPECT_TRUE(other->Modified);
    EXPECT_EQ(other->PulseWidth->text(), QString::number(saved[0].TimeOn));
    EXPECT_EQ(ApplyError(*other), "");
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        const PackedOutputFunctionRecord a = Packed(1, f);
        const TOutputFunction& s = saved[size_t(f)];
        // The braces follow the field order of TOutputFunction, with Enabled before Inverse.
        EXPECT_EQ(TOutputFunction({a.Type(), a.WorkTime(), a.TimeOn(), a.Period(), a.Enabled(), a.Inverse()}), s);
    }
}

TEST_F(OutputPresetsTest, TemplatesBetweenEditorsOfDifferentFunctionCounts)
{
    FillOutput();
    const QString file = tmp.path() + "/six.ini";
    auto* packed = Open<TOutputsVyrForm>();
    BindPacked(packed, 0);
    ASSERT_TRUE(packed->SaveTemplate(file));

    // Four functions read F1-F4; the full editor's template buttons are swapped.
    auto* full = Open<TOutputsForm>();
    BindFull(full, 0, 4);
    chosenFile = file;
    EXPECT_EQ(full->SaveTemplateBut->text(), "Загрузить шаблон");
    full->SaveTemplateBut->click();
    ASSERT_EQ(full->WorkCopy.size(), 4u);
    // Section F4 is index 3, filled with work time 100 + 3 and type 30 + 3.
    EXPECT_EQ(full->WorkCopy[3].WorkTime, 103);
    EXPECT_EQ(full->WorkCopy[3].Type, 33);

    // Its own template has four sections; a six-function editor loads zeros
    // for the rest.
    const QString four = tmp.path() + "/four.ini";
    chosenFile = four;
    full->OpenTemplateBut->click();
    EXPECT_TRUE(ReadAll(four).contains("F4=F4"));
    EXPECT_FALSE(ReadAll(four).contains("F5"));
    auto* six = Open<TOutputsVyrForm>();  // the host closes the editor shown before
    BindPacked(six, 0);
    // The full editor never applied, so output 0 still has non-zero functions 5 and 6 when bound;
    // the zeros below come from the template's absent sections.
    six->LoadTemplate(four);
    EXPECT_EQ(six->WorkCopy[3].WorkTime, 103);
    EXPECT_EQ(six->WorkCopy[4], TOutputFunction{});
    EXPECT_EQ(six->WorkCopy[5], TOutputFunction{});

    // A file that does not exist loads zero functions.
    six->LoadTemplate(tmp.path() + "/none.ini");
    for (const TOutputFunction& f : six->WorkCopy)
        EXPECT_EQ(f, TOutputFunction{});
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST_F(OutputPresetsTest, MalformedFilesGiveAMessageAndChangeNothing)
{
    // The last line is neither a section nor a key with a value, which makes the whole file
    // unreadable, including the valid entry before it.
    const QByteArray broken = ToCp1251("[Presets]\r\nP1=Один\r\nэто не ключ\r\n");
    WriteAll(PresetsFile(), broken);
    FillOutput();
    auto* editor = Open<TOutputsVyrForm>();
    BindPacked(editor, 0);
    EXPECT_TRUE(editor->PresetsMenu->actions().isEmpty());
    editor->PresetsButClick();
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].startsWith("Не удалось прочитать файл:\n'")) << ui.Messages[0].toStdString();

    ui.Texts.push_back(QString("Новая"));
    editor->AddPresetClick();
    EXPECT_EQ(ui.Messages.size(), 2);
    // Saving has to read the existing file first and give up when that fails; writing anyway would
    // lose the content already there.
    EXPECT_EQ(ReadAll(PresetsFile()), broken);

    const std::vector<TOutputFunction> before = editor->WorkCopy;
    // The file has no section P1, and a missing section alone would load zeros. The read error
    // must win, leaving the filled WorkCopy as it was.
    editor->LoadPreset(PresetsFile(), "P1");
    EXPECT_EQ(ui.Messages.size(), 3);
    EXPECT_EQ(editor->WorkCopy, before);

    const QString file = tmp.path() + "/broken.ini";
    WriteAll(file, broken);
    EXPECT_FALSE(editor->LoadTemplate(file));
    EXPECT_EQ(editor->WorkCopy, before);
    EXPECT_FALSE(editor->SaveTemplate(file));
    EXPECT_EQ(ReadAll(file), broken);
    // Messages add up over the test: one each from the menu button, the add, the preset load, the
    // template load and the template save.
    EXPECT_EQ(ui.Messages.size(), 5);
    EXPECT_FALSE(editor->Modified);
}

TEST_F(OutputPresetsTest, SavingATemplateKeepsTheFilesOtherContent)
{
    const QString file = tmp.path() + "/kept.ini";
    WriteAll(file, ToCp1251("[Заметки]\r\nАвтор=Иванов\r\n\r\n[F1]\r\nType=9\r\nExtra=1\r\n"));
    auto* editor = Open<TOutputsZukFormgsm>();
    BindPacked(editor, 0, 0);
    chosenFile = QString();
    editor->SaveTemplateBut->click();  // cancelled
    ASSERT_TRUE(editor->SaveTemplate(file));
    const QString text = FromCp1251(ReadAll(file));
    // Type is replaced in place, the unknown key Extra stays where it was, and missing keys such
    // as Worktime are added after it. The foreign section ahead of F1 is untouched.
    EXPECT_TRUE(text.startsWith("[Заметки]\r\nАвтор=Иванов\r\n\r\n[F1]\r\nType=0\r\nExtra=1\r\nWorktime=0\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("[Functions]\r\nF1=F1\r\n"));
}

TEST_F(OutputPresetsTest, SixPresetsSavedAndLoadedGiveTheSameFunctions)
{
    FillOutput();
    auto* editor = Open<TOutputsJuxForm_gsm>();
    BindPacked(editor, 0);
    const std::vector<TOutputFunction> saved = editor->WorkCopy;
    for (int k = 0; k < 6; ++k) {
        // A preset is taken from the shown function, so function k must be picked before saving,
        // and again before loading, for preset k to match it.
        Pick(editor->NumCombo, k);
        ASSERT_TRUE(editor->SavePreset(editor->PresetsFile(), "P" + QString::number(k + 1), "Ф" + QString::number(k)));
    }
    editor->FillPresetsMenu();
    ASSERT_EQ(editor->PresetsMenu->actions().size(), 6);
    // Without this reset the final comparison would pass even if the presets loaded nothing.
    editor->LoadTemplate(tmp.path() + "/none.ini");  // every function zero
    for (int k = 0; k < 6; ++k) {
        Pick(editor->NumCombo, k);
        editor->PresetsMenu->actions()[k]->trigger();
    }
    EXPECT_EQ(editor->WorkCopy, saved);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(Ticked(editor->FSelListBox, k), saved[size_t(k)].Enabled);
}
