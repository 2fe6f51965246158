#pragma once
// Panels of an editor side by side while the room gives each the width it
// asks for, one under another when it does not: an editor of two columns
// then fits a narrow pane without sideways scrolling, and a wide one keeps
// them beside each other.  Side by side, the columns share the row's height
// and the room left over; stacked, each takes the full width and the height
// it needs at that width.

#include <QLayout>
#include <QList>

class TColumnsLayout : public QLayout
{
public:
    explicit TColumnsLayout(QWidget* parent = nullptr);
    ~TColumnsLayout() override;

    void addItem(QLayoutItem* item) override;
    // A column made of a layout (the column takes it over).
    void AddLayout(QLayout* layout);
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

    // Whether the columns stand side by side in a layout that wide.
    bool SideBySide(int width) const;

private:
    QList<QLayoutItem*> items_;
    // Lays the items out in the rectangle inside the margins (only measures
    // when apply is false); returns the height used.
    int Arrange(const QRect& inner, bool apply) const;
};
