#pragma once
// The base of every editor page.  An editor is bound to records inside its
// page's configuration image, changes them only in Apply and tells the page
// through OnApplied, so that the page writes them to the device.  Validation
// happens in Apply, before anything is stored: a failed Apply throws
// TEditError and leaves the records exactly as they were.

#include <QString>
#include <QWidget>
#include <functional>
#include <stdexcept>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTreeWidgetItem;
class TCommForm;
class TSessionEngine;

// A refused value; Text names the parameter ("Ошибка параметра '...':\n...")
// or is a plain reason.
class TEditError : public std::runtime_error
{
public:
    explicit TEditError(const QString& text) : std::runtime_error(text.toStdString()), Text(text) {}
    QString Text;
};

class TEditForm : public QWidget
{
    Q_OBJECT
public:
    // owner: the device page that opens the editor (may be null in tests).
    explicit TEditForm(TCommForm* owner = nullptr);
    ~TEditForm() override;

    // Validates every field, stores, updates the node, clears Modified,
    // calls OnApplied and then OnPartitionChanged when the partition changed.
    virtual void Apply();
    // Binds again with the arguments of the last bind.
    virtual void Revert();
    // Status pages poll the device while shown; leaving one stops the polling.
    virtual bool IsStatusPage() const { return false; }

    bool Modified = false;
    int Tag = 0;          // the node kind this editor serves
    int HelpContext = 0;  // help context for F1
    std::function<void(int index, int value)> OnApplied;
    std::function<void(int partition)> OnPartitionChanged;
    std::function<void(int input, TEditForm* editor)> OnLinkedInputChanged;

    TCommForm* Owner() const { return owner_; }
    TSessionEngine* Main() const;

    // "Ошибка параметра '" + caption + "':\n" + reason.
    [[noreturn]] static void ParamError(const QString& caption, const QString& reason);
    // The error prompt's text behind an Apply failure.
    static QString CorrectOrRevertText(const QString& error);

    // Fills a partition choice with the trimmed names of count NameSlots
    // (17 bytes each); disabled when count is 0.
    static void FillPartitionCombo(QComboBox* combo, const quint8* names, int count);
    // Lets only the digits 0-9 (and editing keys) through; other keys beep.
    static void MakeDigitsOnly(QLineEdit* edit);
    // Reads a line edit as a non-negative decimal number.
    static bool ReadNumber(const QLineEdit* edit, qint64* value);
    // Every change of the given controls (and their children) sets Modified.
    void WatchChanges(QWidget* root);
    // "<" + (index + 1) + "> " + the trimmed name.
    static void SetNodeText(QTreeWidgetItem* node, int index, const QString& name);

    // The layout of an editor's captions and fields: captions in one
    // column, fields aligned in the next, rows never wrapped; a field fills
    // its column unless its size is fixed (a choice list then always shows
    // its longest item).  parent may be null (a layout nested in another).
    static QFormLayout* NewFormLayout(QWidget* parent = nullptr);
    // Lines up the caption columns of the editor's form layouts that stand
    // one under another (in the editor itself, in its group boxes and panels,
    // on its tab pages): each column as wide as the widest, so that the
    // fields of the whole editor start at one x, as in one form.  Forms side
    // by side keep their own columns; rows and panels the editor hides do not
    // count.  Done whenever the editor is shown or laid out again, so an
    // editor only builds its captions and fields with form layouts.
    // A caption longer than LongCaptionLength average characters wraps
    // onto more lines at that width instead of widening its column; a
    // choice list in a form row whose longest item is longer than
    // LongChoiceLength asks for that many characters only (its popup still
    // shows the items whole).  Captions keep their texts.
    void AlignCaptionColumns();
    static constexpr int LongCaptionLength = 32;
    static constexpr int LongChoiceLength = 20;
    static int LongCaptionWidth(const QLabel* caption);
    // The width of the caption on one line.
    static int NaturalWidth(const QLabel* caption);
    // Lets a list with long items take the width its column gives.
    static void LimitListWidth(QComboBox* list);

    // A partition choice's change mark: 1 after the user changed it.
    int PartitionChoiceTag = 0;

protected:
    bool event(QEvent* event) override;

private:
    TCommForm* owner_;
    bool aligning_ = false;
};
