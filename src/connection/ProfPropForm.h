#pragma once
// The dialog "Свойства сети": one network's name and head fields (connection
// kind, port, configurator address, system identifier, default access codes,
// entry point), with the checks of its OK button.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TProfPropForm : public QDialog
{
    Q_OBJECT
public:
    // previousName: the network's name before editing, empty for a new one;
    // profileNames: the listed profiles, for the name check.
    TProfPropForm(QWidget* owner, const QString& previousName, const QStringList& profileNames);

    // The chosen connection kind; no choice counts as RS232 (0).
    int LinkKind() const;
    // The port box text from its fourth character on, as a number
    // ("COM12" gives 12, "AUTO" 0).
    int ComPort() const;

    void Button1Click();
    void NetSelectClick();
    void CheckBox1Click();
    void RetrEditExit();
    void FillComPorts(int port);
    bool NameTaken(const QString& previousName, const QString& name) const;

    QLineEdit* NameEdit;
    QComboBox* NetSelect;
    QComboBox* COMListBox;
    QLineEdit* AddrEdit;
    QLineEdit* SYSIDEdit;
    QLineEdit* KodeEdit;
    QLineEdit* RKodeEdit;
    QCheckBox* CheckBox1;
    QLineEdit* RetrEdit;
    QLabel* SYSIDLabel;
    QLabel* RKodeLabel;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refuse(QWidget* field, const QString& message);
    QString previousName_;
    QStringList profileNames_;
};
