#pragma once
// The dialog "Свойства прибора": one device of a network's device list.  In
// number mode it edits the device's network number, in address mode the
// hardware address of an Ethernet-RS485 module.  The dialog only checks the
// fields; the device list fills it and reads it back.

#include <QDialog>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TRemoteObjProp : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDescriptionLength = 128;

    // numberTexts: the number texts of the network's rows for the duplicate
    // check; none when absent.
    TRemoteObjProp(QWidget* owner, bool addressMode, std::optional<QStringList> numberTexts = std::nullopt);

    bool AddressMode() const { return addressMode_; }
    // The number text (number mode) or the hardware-address text.
    QString NumberText() const;
    void SetNumberText(const QString& text);
    // The description with Windows line breaks, as the profile keeps it.
    QString Description() const;
    void SetDescription(const QString& text);

    // "ОК": closes with OK only when every check passes.
    void Button1Click();
    // Leaving the number field: an empty name becomes "Прибор " + number.
    void DevNumEditExit();

    // The number the device had before editing; 0 for a new device.
    qint32 RememberedNumber = 0;

    QLabel* Label1;
    QLineEdit* DevNumEdit;
    QLineEdit* MACEdit;
    QLineEdit* NameEdit;
    QLineEdit* CodeEdit;
    QLineEdit* CifrEdit;
    QComboBox* TypeComboBox;
    QPlainTextEdit* DescrMemo;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refuse(QWidget* field, const QString& message, bool selectAll);
    bool NameStillFilled() const;
    bool addressMode_;
    bool nameFilled_ = false;    // the name was filled in from the number
    bool selectOnPress_ = false; // a click gave the name field the focus
    std::optional<QStringList> numberTexts_;
};
