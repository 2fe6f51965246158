#pragma once
// TFrame1: a small frame that edits a 16-bit partition mask as a list of
// partitions with "+" and "-" buttons.  Every list and combo item carries its
// 0-based partition index.

#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QListWidget;
class QToolButton;

class TFrame1 : public QWidget
{
    Q_OBJECT
public:
    explicit TFrame1(QWidget* parent = nullptr);

    // names: count 17-byte name slots.  Every partition but ownIndex is
    // offered in the combo; those with their mask bit set are listed.
    void Fill(const quint8* names, int count, quint16 mask, int ownIndex);
    // The mask of the listed partitions.
    void Store(quint16* mask) const;

    QComboBox* ComboBox1;
    QListWidget* ListBox1;
    QAction* ActionAddItem;
    QAction* ActionRemoveItem;
    int OwnIndex = -1;
    // Called after "+" and "-".
    std::function<void()> OnChange;

    void ActionAddItemExecute();
    void ActionRemoveItemExecute();

private:
    void UpdateActions();
    QToolButton* addButton_;
    QToolButton* removeButton_;
};
