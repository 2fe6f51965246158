#pragma once
// The firmware chooser "Выберите файл с прошивкой": every .BSK file of a
// folder and its subfolders with the device model, hardware and software
// versions from the file's head; by default only the files whose hardware
// version fits the connected device.

#include "firmware/BootFile.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TOpenFirmwareForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOpenFirmwareForm(QWidget* owner = nullptr);
    ~TOpenFirmwareForm() override;

    QLineEdit* DirEdit = nullptr;
    QToolButton* DirBrowse = nullptr;
    QCheckBox* ShowAllCheckBox = nullptr;  // "Показывать только совместимые прошивки"
    QTreeWidget* ListView = nullptr;
    QLineEdit* FileEdit = nullptr;
    QPushButton* Button2 = nullptr;  // "ОК"
    QPushButton* Button1 = nullptr;  // "Отмена"

    // The device's hardware numbers, used by the filter.
    quint8 DeviceFirst = 0;
    quint16 DeviceMiddle = 0;
    // The head read last.
    std::optional<BootFileHeader> LastHead;

    // Fills the list from the folder and its subfolders (symbolic links are
    // not followed).
    void ScanFolder(const QString& folder, bool clearFirst);
    // Reads and checks one file's head; true when the file is listed.
    bool ReadFileHeader(const QString& path, quint8 first, quint16 middle, bool acceptAll);
    static QString ModelName(quint8 first, quint16 middle);
    // The selected row's file (folder, "/", name) when it still exists; empty
    // otherwise.
    QString SelectedFilePath() const;

    // Events: the folder chosen or confirmed, the check box clicked, a row
    // selected, a row double-clicked, OK.
    void DirEditChange();
    void ShowAllCheckBoxClick();
    void ListViewSelectItem();
    void ListViewDblClick();
    void ButtonOkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ScanLevel(const QString& folder);
    // The folder typed in DirEdit is confirmed (Return, or the focus left).
    void DirEditConfirmed();
};
