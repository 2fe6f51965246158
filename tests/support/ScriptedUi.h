/*
 * Lets a test drive the engine without dialogs: answers are queued before an action, and the
 * recorded prompts, messages and counts are checked after it. The three prompt methods note the
 * call first and then take the front answer of their own queue, so a queue must follow the order
 * in which the engine asks. Nothing here waits or resets itself, so counts and lists grow until
 * the test clears them.
 */
#pragma once
// A TEngineUi that answers from scripts and records what was shown.

#include "app/engine/EngineUi.h"

#include <QStringList>
#include <deque>
#include <functional>

class TScriptedUi : public TEngineUi
{
public:
    // Answers in order; an empty optional is "Cancel".  When the script is
    // empty the default answers are used.
    std::deque<std::optional<QString>> AccessCodes;
    // Unlike the other two scripts this one has no default: once it is empty, AskText answers with
    // no value, as for Cancel.
    std::deque<std::optional<QString>> Texts;
    std::deque<bool> YesNo;
    std::optional<QString> DefaultAccessCode;
    bool DefaultYesNo = false;
    bool ApplyResult = true;
    int ModeValue = 0;
    bool BatchShown = false;

    QStringList Messages;
    QStringList Questions;
    QStringList Prompts;
    int Beeps = 0;
    int AccessPrompts = 0;
    int TreeRebuilds = 0;
    int TreeClears = 0;
    int EditorHides = 0;
    int EditorModifiedMarks = 0;
    QStringList TimeDeltas;
    bool HasTimeEditor = true;
    std::function<void()> OnRebuildTree;
    std::function<void(TDevicePage*)> OnPageAttached;

    std::optional<QString> AskAccessCode() override
    {
        ++AccessPrompts;
        if (AccessCodes.empty())
            return DefaultAccessCode;
        auto a = AccessCodes.front();
        AccessCodes.pop_front();
        return a;
    }
    std::optional<QString> AskText(const QString& prompt, bool) override
    {
        Prompts << prompt;
        if (Texts.empty())
            return std::nullopt;
        auto a = Texts.front();
        Texts.pop_front();
        return a;
    }
    bool AskYesNo(const QString& text) override
    {
        Questions << text;
        if (YesNo.empty())
            return DefaultYesNo;
        const bool a = YesNo.front();
        YesNo.pop_front();
        return a;
    }
    void ShowMessage(const QString& text) override { Messages << text; }
    void Beep() override { ++Beeps; }
    int Mode() override { return ModeValue; }
    bool ApplyPendingEdit() override { return ApplyResult; }
    void SetEditorModified() override { ++EditorModifiedMarks; }
    void HideEditor() override { ++EditorHides; }
    bool IsBatchPageShown() override { return BatchShown; }
    void ClearTree() override { ++TreeClears; }
    void RebuildTree() override
    {
        // Counted before the hook runs, so a hook that reads TreeRebuilds already sees the current
        // rebuild included.
        ++TreeRebuilds;
        if (OnRebuildTree)
            OnRebuildTree();
    }
    void PageAttached(TDevicePage* page) override
    {
        if (OnPageAttached)
            OnPageAttached(page);
    }
    bool ShowTimeDelta(const QString& text) override
    {
        TimeDeltas << text;
        // The text is recorded even when HasTimeEditor is false, so a test can check what was
        // offered without an editor.
        return HasTimeEditor;
    }
};
