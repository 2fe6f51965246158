#pragma once
// TTimerForm: the editor of one timer (node kind 1): whether it is active,
// what it does, when it fires (monthly, daily or hourly) and which partition
// it concerns.

#include "pages/EditForm.h"

#include <QSet>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidgetItem;

class TTimerForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TTimerForm(TCommForm* owner = nullptr);

    // node: the timer's node; record: its TimerRecord (null fails with
    // "Конфигурация таймера некорректна."); partitionCount: partitions to
    // choose from (0 disables the choice; clamped to 16); partitionNames:
    // their name slots; armingTypeNames: the page's whole arming-type table,
    // four name slots per partition.
    void BindTimer(QTreeWidgetItem* node, quint8* record, int partitionCount, const quint8* partitionNames,
                   const quint8* armingTypeNames);
    void Apply() override;
    void Revert() override;

    enum Schedule : int { Monthly = 0, Daily = 1, Hourly = 2 };

    QCheckBox* ActivityCBox1;
    QWidget* Panel1;
    QComboBox* ActionComboBox;
    QComboBox* TypeComboBox;
    QLineEdit* DateEdit;
    QLineEdit* HoursEdit;
    QLineEdit* MinEdit;
    QLabel* Label2;  // "в "
    QComboBox* PartNamesCombo;

    void TypeComboBoxClick();
    void ActionComboBoxDropDown();
    // The check of one edit as it loses the focus: shows the message, gives
    // the edit the focus back and selects its text; false when refused.
    bool CheckField(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The reason an edit's text is refused, empty when it is accepted.
    QString FieldProblem(const QLineEdit* edit) const;
    void ShowSchedule(int schedule);
    void FillActions(int partition, int action);
    void ShowMessage(const QString& text);

    // The fields the user typed in since the bind: only they are checked.
    QSet<const QLineEdit*> typed_;
    QTreeWidgetItem* node_ = nullptr;
    quint8* record_ = nullptr;
    int count_ = 0;
    const quint8* names_ = nullptr;
    const quint8* armingNames_ = nullptr;
    bool checking_ = false;
    QLabel* dateLabel_ = nullptr;
    QLabel* hoursLabel_ = nullptr;
};
