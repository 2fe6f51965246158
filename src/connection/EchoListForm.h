#pragma once
// The search window "Поиск доступных приборов": collects the devices that
// announce themselves during a timed search (50 ticks of 600 ms).  Mode 0
// lists the devices found, marking the ones not yet registered; mode 1 starts
// with the registered devices, all marked, and unmarks every one that
// answers, so that the marked ones are those to remove.

#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TEchoListForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTicks = 50;

    explicit TEchoListForm(QWidget* owner = nullptr);
    ~TEchoListForm() override;

    // Prepares the window; registered: the device list (number text in its
    // first column, name in its second).
    void SetMode(int mode, const QTreeWidget* registered);
    // One announcing device (taken only while the search runs).
    void AddEcho(const QTreeWidget* registered, int number, const QString& text);
    // One answering Ethernet-RS485 module with its 6-byte hardware address in
    // the order of its text, prefix first (taken only while the search runs).
    void AddModuleEcho(QWidget* sender, const quint8* address);

    // The search: started when the window is shown.
    void StartSearch();
    bool Searching() const { return Timer1.isActive(); }
    void Timer1Timer();
    // "Стоп".
    void Button3Click();
    // Recounts the marked rows.
    void NewListView2Click();
    // "Добавить" / "Удалить".
    void Button1Click();
    // The number texts of the marked rows.
    QStringList CheckedNumbers() const;

    int Tag = 0;  // the mode: 0 found devices, 1 unavailable devices
    // Called with the window at every tenth tick while set; cleared when the
    // search ends.
    std::function<void(TEchoListForm*)> OnProgress;

    QTreeWidget* ListView;
    QLabel* AllLabel;
    QLabel* SelectedLabel;
    QProgressBar* ProgressBar1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QTimer Timer1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTreeWidgetItem* FindRow(const QString& caption) const;
    void AddRow(const QString& caption, const QString& text, bool checked);
    void EndSearch();
    bool filling_ = false;
};
