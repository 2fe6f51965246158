// An editor in a narrow pane (the window at 800×600): a long caption wraps
// instead of widening its column, a list with a long item takes the width
// its row gives (its popup still shows the item whole), and panels side by
// side stand one under another.  Nothing then needs sideways scrolling, and
// in a wide pane everything is shown on one line again.

#include "pages/ColumnsLayout.h"
#include "pages/EditForm.h"
#include "pages/EditorArea.h"
#include "pages/PageHost.h"
#include "support/LayoutCheck.h"
#include "support/Wait.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
const QString LongCaption = "Период передачи SMS телеметрии (часы):";
const QString LongItem = "GPRS, переход на SMS при отсутствии связи ";

struct TDeliveryEditor : TEditForm
{
    QSpinBox* Period = new QSpinBox;
    QComboBox* Mode = new QComboBox;
    QLineEdit* Server = new QLineEdit;
    QLabel* PeriodCaption = new QLabel(LongCaption);

    TDeliveryEditor()
    {
        Mode->addItems({"Только GPRS", "Только SMS", "И GPRS и SMS", LongItem});
        Mode->setCurrentIndex(3);
        auto* group = new QGroupBox("Настройки доставки данных");
        auto* form = NewFormLayout(group);
        form->addRow(PeriodCaption, Period);
        form->addRow("Режим доставки данных:", Mode);
        auto* top = NewFormLayout();
        top->addRow("Адрес основного сервера:", Server);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addWidget(group);
        layout->addStretch();
    }
};

struct Pane
{
    THeadlessHost Host;
    explicit Pane(int width)
    {
        Host.Panel()->resize(width, 500);
        Host.Panel()->show();
    }
    void Show(TEditForm* editor)
    {
        Host.ShowEditor(editor);
        Spin(40);
    }
    int Sideways() const { return Host.Area()->horizontalScrollBar()->maximum(); }
};
}  // namespace

TEST(NarrowPane, ALongCaptionWrapsAndALongListTakesItsRowsWidth)
{
    // Wider than a 480 px pane while the caption and the list keep one line.
    QLabel probe(LongCaption);
    QComboBox probeList;
    probeList.addItem(LongItem);
    ASSERT_GT(probe.sizeHint().width() + probeList.sizeHint().width(), 440);

    Pane pane(480);
    auto* editor = new TDeliveryEditor;
    pane.Show(editor);
    EXPECT_EQ(pane.Sideways(), 0) << LayoutCheck::WidestControls(editor).join("\n").toStdString();
    EXPECT_LE(editor->width(), pane.Host.Area()->viewport()->width());
    // The caption keeps its text, on two lines.
    EXPECT_EQ(editor->PeriodCaption->text(), LongCaption);
    EXPECT_TRUE(editor->PeriodCaption->wordWrap());
    EXPECT_LT(editor->PeriodCaption->width(), probe.sizeHint().width());
    EXPECT_GE(editor->PeriodCaption->height(), 2 * editor->PeriodCaption->fontMetrics().lineSpacing());
    EXPECT_TRUE(LayoutCheck::MisalignedFields(editor).isEmpty()) << LayoutCheck::MisalignedFields(editor).join("\n").toStdString();
    EXPECT_TRUE(LayoutCheck::Faults(editor).isEmpty()) << LayoutCheck::Faults(editor).join("\n").toStdString();
    // The list fills its row; its popup shows the long item whole.
    EXPECT_EQ(editor->Mode->currentText(), LongItem);
    EXPECT_EQ(editor->Mode->geometry().right(), editor->Period->geometry().right());
    editor->Mode->showPopup();
    Spin(20);
    QWidget* popup = editor->Mode->view()->window();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_GE(editor->Mode->view()->viewport()->width(), editor->Mode->fontMetrics().horizontalAdvance(LongItem));
    editor->Mode->hidePopup();

    // A short caption stays on its line.
    auto* server = qobject_cast<QLabel*>(
        editor->findChildren<QFormLayout*>().constFirst()->labelForField(editor->Server));
    if (server)
        EXPECT_FALSE(server->wordWrap());
}

TEST(NarrowPane, PanelsSideBySideStandOneUnderAnotherWhenTheRoomIsShort)
{
    const auto make = [] {
        auto* editor = new TEditForm;
        auto* columns = new TColumnsLayout;
        auto* left = new QGroupBox("Конфигурация выхода");
        auto* leftLayout = new QVBoxLayout(left);
        auto* functions = new QListWidget;
        functions->addItems({"Функция выхода 1", "Функция выхода 2"});
        leftLayout->addWidget(functions);
        auto* right = new QGroupBox("Параметры функции:");
        auto* form = TEditForm::NewFormLayout(right);
        form->addRow("Время включения * 0.1с", new QLineEdit);
        form->addRow("Период * 0.1c", new QLineEdit);
        columns->addWidget(left);
        auto* column = new QVBoxLayout;
        column->addWidget(new QComboBox);
        column->addWidget(right);
        column->addStretch();
        columns->AddLayout(column);
        auto* top = new QVBoxLayout(editor);
        top->addLayout(columns);
        top->addStretch();
        return std::make_tuple(editor, columns, left, right);
    };
    {
        auto [editor, columns, left, right] = make();
        const int wanted = columns->sizeHint().width();
        Pane narrow(wanted - 60);
        narrow.Show(editor);
        EXPECT_EQ(narrow.Sideways(), 0);
        EXPECT_FALSE(columns->SideBySide(columns->geometry().width()));
        // One under the other, each the full width, nothing overlapping.
        EXPECT_GT(right->mapTo(editor, QPoint(0, 0)).y(), left->mapTo(editor, QPoint(0, 0)).y() + left->height() - 1);
        EXPECT_EQ(right->mapTo(editor, QPoint(0, 0)).x(), left->mapTo(editor, QPoint(0, 0)).x());
        EXPECT_GE(editor->height(), right->mapTo(editor, QPoint(0, right->height())).y());
        EXPECT_TRUE(LayoutCheck::Faults(editor).isEmpty()) << LayoutCheck::Faults(editor).join("\n").toStdString();
    }
    {
        auto [editor, columns, left, right] = make();
        const int wanted = columns->sizeHint().width();
        Pane wide(wanted + 60);
        wide.Show(editor);
        EXPECT_EQ(wide.Sideways(), 0);
        EXPECT_TRUE(columns->SideBySide(columns->geometry().width()));
        // Side by side, the parameters at the top of their column.
        EXPECT_GE(right->mapTo(editor, QPoint(0, 0)).x(), left->mapTo(editor, QPoint(left->width(), 0)).x());
        EXPECT_LT(right->mapTo(editor, QPoint(0, 0)).y(), left->mapTo(editor, QPoint(0, left->height() / 2)).y());
        EXPECT_TRUE(LayoutCheck::Faults(editor).isEmpty()) << LayoutCheck::Faults(editor).join("\n").toStdString();
    }
}
