#pragma once
// The firmware update's dialogue with a device's bootloader, without a
// window: the image loaded from a .BSK file, the start through programming
// mode, the frames the bootloader sends, the replies with the pages it asks
// for, the version checks of page 0 and the outcome.  The update page
// (TFormProgFrm) owns one and shows its state; tests drive it directly.
//
// Questions and messages go through the engine's TEngineUi; the notice, the
// file dialog, the initialisation and the update through the receiver are
// hooks that the page fills.

#include "firmware/BootFile.h"
#include "protocol/BootFrames.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>

class QTimer;
class TIOUnit;
class TSessionEngine;

class TBootDialogue : public QObject
{
    Q_OBJECT
public:
    explicit TBootDialogue(TSessionEngine& main, QObject* parent = nullptr);
    ~TBootDialogue() override;

    TSessionEngine& Main;

    // ---- the image ---------------------------------------------------------
    // The image loaded last; empty while none is (the page size 0 of the
    // original: requests are then not answered).
    std::optional<TBootImage> Image;
    // The file the next load reads (the open dialog's file name).
    QString DialogFileName;
    // The loaded file's full path (FileNameEdit).
    QString FileName;
    // The page caption after a load.
    QString Caption;
    // Loads DialogFileName whole; true when it loaded.  A file that does not
    // load changes nothing and is reported with "Неверный формат файла.".
    bool LoadBootFile();
    // The compatible versions as texts, sorted as the list boxes show them.
    QStringList CompatibleHardwareTexts() const;
    QStringList CompatibleSoftwareTexts() const;

    // ---- the version checks ------------------------------------------------
    // The software check is off (Label8 "Проверка версии отключена!").
    bool SoftwareCheckOff = false;

    // ---- what the page shows -----------------------------------------------
    QString Label1Text = QStringLiteral("Прогресс загрузки:");
    int LastRequested = -1;   // Label2: its number + 1 "/" page count; "0/0" before any
    int LastConfirmed = -1;   // Label7: its number + 1; "0" before any
    bool ShapeGreen = true;   // Shape1 alternates on every request
    int ProgressPosition = 0;
    int ProgressMaximum = 0;
    QString Label2Text() const;
    QString Label7Text() const;
    bool Finished = false;    // Label7 shows the page count after a complete load

    // ---- actions -----------------------------------------------------------
    // "...": the file dialog; true when a file was chosen (loaded or not).
    bool ActionOpenExecute();
    // "Старт": loads the file again and asks for the power-off; then the
    // link watchdog switches the port into programming mode.  True when the
    // update was started.
    bool ActionProgramExecute();
    // "Стоп".
    void ActionProgramStop() { FinishProgramming(); }
    // "Обновить через TFTP сервер".
    void Button2Click();
    // Enabling: "Старт" and "Инициализация" outside programming mode,
    // "Стоп" in it.
    bool ActionStartUpdate() const;
    bool ActionStopUpdate() const;
    bool ActionInitUpdate() const { return ActionStartUpdate(); }

    // ---- the bootloader ----------------------------------------------------
    // The COM link's data callback in programming mode: takes every complete
    // frame from the front of the buffer and leaves an incomplete one.
    void OnBootData(TIOUnit* sender, QByteArray& buffer);
    // One frame whose check matched; raw holds its 12 bytes.
    void OnBootFrame(const BootFrame& frame, const QByteArray& raw);
    // Leaves programming mode and reports the outcome.
    void FinishProgramming() { Finish(QString()); }
    // The device has asked for nothing for this long since its last frame
    // (several of its one-second repeats): the update is given up.
    int SilenceLimit = 5000;
    // Every page of the image was confirmed in the current attempt.
    bool AllPagesConfirmed() const;
    // The protocol log's text of a byte buffer: a blank and two hex digits
    // per byte, a line break after the first byte and every sixteenth.
    static QString HexDump(const quint8* bytes, int count);

    // ---- hooks -------------------------------------------------------------
    // The open dialog: the chosen file, or empty when cancelled.
    std::function<QString()> AskBootFile;
    // The stay-on-top notice.
    std::function<void(const QString& text)> ShowNotice;
    std::function<void()> CloseNotice;
    // The initialisation action (it asks its own confirmation).
    std::function<void()> RunInitialisation;
    // The update that the device fetches itself through the receiver (by
    // default the engine's: the cipher code, then the update command).
    std::function<void()> BeginTftpUpdate;
    // Shows the link indicator's text in red.
    std::function<void()> MarkLinkIndicator;

    // The texts of the dialogue.
    static const char* const StartQuestion;
    static const char* const Boot2Notice;
    static const char* const IncompleteText;
    static const char* const SuccessText;
    static const char* const InitOfferText;
    static const char* const PowerCycleText;
    static const char* const HardwareQuestion;
    static const char* const HardwareRefusal;
    static const char* const SoftwareQuestion;
    static const char* const SoftwareRefusal;
    static const char* const PageRefusal;
    static const char* const FaultRefusal;
    static const char* const TftpQuestion;
    static const char* const PortLostText;
    static const char* const SilenceText;

Q_SIGNALS:
    // Anything the page shows has changed.
    void changed();

private:
    // Leaves programming mode; an update that ended for a reason (the port
    // lost, the device silent) says so ahead of the outcome.
    void Finish(const QString& reason);
    void LinkStateChanged();
    void HandleFrame(const BootFrame& frame, const QByteArray& raw);
    void Refuse(const QString& text);
    void HandleRequest(const BootFrame& frame);
    void HandleConfirmation(int page);
    void DoCloseNotice();

    QTimer* silence_ = nullptr;
    std::set<int> confirmed_;
    std::set<QString> refused_;  // refusals shown in this attempt
    bool inHandler_ = false;
    bool finishing_ = false;
};
