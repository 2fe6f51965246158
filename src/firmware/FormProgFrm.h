#pragma once
// The firmware update page: the main window shows it in its right panel in
// the mode "Обновление ПО\Инициализация".  The user picks a .BSK file, starts
// the update, switches the device off and on, and its bootloader then asks
// for the image page by page.  The dialogue itself is TBootDialogue; this
// page shows it and turns its questions into dialogs.

#include "firmware/BootDialogue.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

class QLabel;
class QLineEdit;
class QListWidget;

class QProgressBar;
class QPushButton;
class QToolButton;
class TSessionEngine;

class TFormProgFrm : public QWidget
{
    Q_OBJECT
public:
    // firmwareDir: the main window's firmware folder, which the chooser
    // reads and, on OK, replaces.
    TFormProgFrm(TSessionEngine& main, QString& firmwareDir, QWidget* parent = nullptr);
    ~TFormProgFrm() override;

    TSessionEngine& Main;
    QString& FirmwareDir;
    TBootDialogue Dialogue;

    // ---- controls ----------------------------------------------------------
    QLineEdit* FileNameEdit = nullptr;
    QToolButton* OpenList = nullptr;       // "..."
    QPushButton* BitBtn1 = nullptr;        // "Старт"
    QPushButton* Button1 = nullptr;        // "Стоп"
    QPushButton* BitBtn2 = nullptr;        // "Инициализация"
    QPushButton* Button2 = nullptr;        // "Обновить через TFTP сервер"
    QListWidget* CLMemo = nullptr;
    QListWidget* SCLMemo = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Shape1 = nullptr;

    // ---- actions -----------------------------------------------------------
    void ActionOpenExecute() { Dialogue.ActionOpenExecute(); }
    void OpenListClick();
    void ActionProgramExecute() { Dialogue.ActionProgramExecute(); }
    void ActionProgramStop() { Dialogue.ActionProgramStop(); }
    void ActionInitExecute();
    void Button2Click() { Dialogue.Button2Click(); }
    // Shows the dialogue's state and enables the buttons.
    void UpdateView();

    // The device's hardware first and middle numbers from its hardware
    // version text: the word after the first blank (up to the next), its
    // numbers before the first and between the first and second ".".
    static std::pair<quint8, quint16> HardwareVersionWord(const QString& hardwareText);

    // ---- hooks -------------------------------------------------------------
    // The initialisation action (a confirmation, the command, the wait).
    std::function<void()> InitAction;
    // Runs the firmware chooser; the chosen path or empty.  Replaceable in
    // tests; by default the modal TOpenFirmwareForm.
    std::function<QString(const QString& folder, quint8 first, quint16 middle, QString* newFolder)> ChooseFirmware;

    // The stay-on-top notice (shown without blocking; TShowMsgFrm).
    void ShowNotice(const QString& text);
    void CloseNotice();

private:
    QString OpenDialog1();
    QTimer update_;
};
