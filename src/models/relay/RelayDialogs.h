#pragma once
// The property dialogs of the relay lists: a local object (TLocalPropForm on
// the transmitters, TLocalPropFormQop on the relay/router) and a route
// (TRouteForm on the transmitters, TRouteFormQop on the relay/router).  Each
// checks its fields when OK is pressed (Button1Click); the first refused
// field is named in an error box, takes the focus, and the dialog stays open.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// What every relay property dialog has: the field rows, OK and "Отмена".
class TRelayPropDialog : public QDialog
{
    Q_OBJECT
public:
    TRelayPropDialog(QWidget* parent, const QString& caption);

    // Checks the fields; on success closes the dialog with OK.
    void Button1Click();

    QPushButton* Button1;
    QPushButton* CancelButton;

    // A decimal integer (an optional sign, digits only); nothing else.
    static bool ParseInteger(const QString& text, qint64* value);

protected:
    virtual bool Validate() = 0;
    // Shows the message, moves the focus to the field when it can take it;
    // always false.
    bool Refuse(const QString& message, QWidget* field);
    // The field holds an integer within [minimum, maximum].
    static bool InRange(const QLineEdit* edit, qint64 minimum, qint64 maximum);
    QLabel* AddRow(const QString& caption, QWidget* field);
    static void ShowRow(QLabel* label, QWidget* field, bool shown);

    QFormLayout* Form;
};

// A transmitter's local object: address and the two flags.
class TLocalPropForm : public TRelayPropDialog
{
    Q_OBJECT
public:
    explicit TLocalPropForm(QWidget* parent = nullptr);

    QLineEdit* AdrEdit;
    QCheckBox* TelemetrCheckBox;
    QCheckBox* TrassCheckBox;

protected:
    TLocalPropForm(QWidget* parent, bool relayRouter);
    bool Validate() override;
    bool CheckAddress();
};

// A relay/router's local object: besides, its interface and, for a radio
// object, the time-out and the reception threshold.
class TLocalPropFormQop : public TLocalPropForm
{
    Q_OBJECT
public:
    explicit TLocalPropFormQop(QWidget* parent = nullptr);

    // The threshold is kept in 7 bits with an offset of 40.
    static constexpr int kThresholdMin = -30;
    static constexpr int kThresholdMax = 87;

    void InterfaceComboClick();
    bool Radio() const;

    QComboBox* InterfaceCombo;
    QLineEdit* TimeoutEdit;
    QLineEdit* TresholdEdit;
    QLabel* TimeoutLabel;
    QLabel* TresholdLabel;

protected:
    bool Validate() override;
};

// The fields both route dialogs have.
class TRouteFormBase : public TRelayPropDialog
{
    Q_OBJECT
public:
    TRouteFormBase(QWidget* parent, const QString& caption);

    // The accepted frequencies in Hz; a minimum of 0 accepts any.
    void SetRange(qint64 minimum, qint64 maximum);
    // Shows the frequency and power while "Радиоканал" is chosen; fields
    // that come back into view after an RS485 route get the range minimum
    // and power 0.
    void InterfaceComboClick();
    bool Radio() const;
    bool Acknowledged() const;
    // Shows or hides the two choices with their labels.
    void ShowChoices(bool shown);

    QLineEdit* AdrEdit;
    QLineEdit* RetrEdit;
    QLineEdit* FrequencyEdit;
    QLineEdit* PowerEdit;
    QComboBox* InterfaceCombo;
    QComboBox* ProtoCombo;
    QLabel* FrequencyLabel;
    QLabel* PowerLabel;
    QLabel* InterfaceLabel;
    QLabel* ProtoLabel;

    qint64 Minimum = 1000;
    qint64 Maximum = 1000000;

protected:
    // Address, relay, frequency and power, in this order.
    bool CheckFields();
};

class TRouteForm : public TRouteFormBase
{
    Q_OBJECT
public:
    explicit TRouteForm(QWidget* parent = nullptr);

protected:
    bool Validate() override;
};

class TRouteFormQop : public TRouteFormBase
{
    Q_OBJECT
public:
    // rows: the route list, for the rule that an alternative route needs its
    // main route (column 0: the receiver).
    TRouteFormQop(QWidget* parent, const QTreeWidget* rows);

    // The address field is open only for an alternative route.
    void PriorityComboClick();
    // A main route's address is its receiver.
    void IDEditExit();

    QLineEdit* IDEdit;
    QComboBox* PriorityCombo;

protected:
    bool Validate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QTreeWidget* rows_;
};
