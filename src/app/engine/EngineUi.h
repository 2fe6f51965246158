#pragma once
// What the session engine asks of the window: the user's answers and the
// effects on the window's tree and editor.  The main window implements it
// with dialogs; tests implement it with scripted answers.

#include <QString>
#include <optional>

class TDevicePage;

class TEngineUi
{
public:
    virtual ~TEngineUi() = default;

    // The access-code prompt; the typed text, or nothing when cancelled.
    virtual std::optional<QString> AskAccessCode() = 0;
    // A one-line input box titled with the application title.
    // password: the text is typed in a password field.
    virtual std::optional<QString> AskText(const QString& prompt, bool password = false) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
    // A Yes/No question whose Yes can lose work (changes, records, a device's
    // settings): No is the answer a plain Enter gives.  True for Yes.
    virtual bool AskRiskyYesNo(const QString& text) { return AskYesNo(text); }
    // A message box with an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    virtual void Beep() = 0;

    // The mode selector's item: 0 configuration, 1 firmware, 2 device state.
    virtual int Mode() = 0;
    // Before an exchange: applies a modified editor.  False when its values
    // are invalid (the user was asked to correct or revert).
    virtual bool ApplyPendingEdit() = 0;
    // Marks the shown editor modified (its change is still pending).
    virtual void SetEditorModified() = 0;
    virtual void HideEditor() = 0;
    virtual bool IsBatchPageShown() = 0;
    virtual void ClearTree() = 0;
    // Lets the current page build its tree, sorts it and reselects the node
    // selected before.  May throw.
    virtual void RebuildTree() = 0;
    // A page became current: install its tree handlers.
    virtual void PageAttached(TDevicePage* page) = 0;
    // The time editor's difference field; false when no time editor is open.
    virtual bool ShowTimeDelta(const QString& text) = 0;
};

// Answers nothing and changes nothing; the engine's default.
class TNullUi : public TEngineUi
{
public:
    std::optional<QString> AskAccessCode() override { return std::nullopt; }
    std::optional<QString> AskText(const QString&, bool) override { return std::nullopt; }
    bool AskYesNo(const QString&) override { return false; }
    void ShowMessage(const QString&) override {}
    void Beep() override {}
    int Mode() override { return 0; }
    bool ApplyPendingEdit() override { return true; }
    void SetEditorModified() override {}
    void HideEditor() override {}
    bool IsBatchPageShown() override { return false; }
    void ClearTree() override {}
    void RebuildTree() override {}
    void PageAttached(TDevicePage*) override {}
    bool ShowTimeDelta(const QString&) override { return false; }
};
