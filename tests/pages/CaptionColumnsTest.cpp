// The editor base lines up the caption columns of an editor's forms: the
// fields of the whole editor start at one x, across its group boxes, panels
// and tab pages; what the editor hides does not count until it is shown;
// forms side by side keep their own columns.

#include "pages/EditForm.h"
#include "support/Wait.h"
#include "support/LayoutCheck.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
int LeftIn(QWidget* w, QWidget* editor)
{
    return w->mapTo(editor, QPoint(0, 0)).x();
}

struct TStackedEditor : TEditForm
{
    QLineEdit* Name = new QLineEdit;
    QLineEdit* Address = new QLineEdit;
    QSpinBox* Period = new QSpinBox;
    QLineEdit* First = new QLineEdit;
    QLineEdit* Second = new QLineEdit;
    QGroupBox* Extra = new QGroupBox("Дополнительно");
    QLineEdit* ExtraField = new QLineEdit;
    QLineEdit* Hidden = new QLineEdit;
    QTabWidget* Tabs = new QTabWidget;

    TStackedEditor()
    {
        auto* top = NewFormLayout();
        top->addRow("Имя:", Name);
        top->addRow("Подпись скрытой строки, очень и очень длинная:", Hidden);
        top->setRowVisible(Hidden, false);
        auto* group = new QGroupBox("Связь");
        auto* inGroup = NewFormLayout(group);
        inGroup->addRow("Адрес основного сервера:", Address);
        inGroup->addRow("Период:", Period);
        auto* page1 = new QWidget;
        NewFormLayout(page1)->addRow("Первый:", First);
        auto* page2 = new QWidget;
        NewFormLayout(page2)->addRow("На второй странице длиннее:", Second);
        Tabs->addTab(page1, "Один");
        Tabs->addTab(page2, "Два");
        NewFormLayout(Extra)->addRow("Поле дополнительной группы, самое длинное из всех подписей:", ExtraField);
        Extra->hide();
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addWidget(group);
        layout->addWidget(Tabs);
        layout->addWidget(Extra);
        layout->addStretch();
    }
};
}  // namespace

TEST(CaptionColumns, FieldsOfStackedFormsStartAtOneXAcrossGroupsAndTabPages)
{
    TStackedEditor editor;
    editor.resize(900, 500);
    editor.show();
    Spin(30);
    EXPECT_TRUE(LayoutCheck::MisalignedFields(&editor).isEmpty())
        << LayoutCheck::MisalignedFields(&editor).join("\n").toStdString();
    const int x = LeftIn(editor.Name, &editor);
    EXPECT_EQ(LeftIn(editor.Address, &editor), x);
    EXPECT_EQ(LeftIn(editor.Period, &editor), x);
    EXPECT_EQ(LeftIn(editor.First, &editor), x);
    // The caption of the page not shown counts: switching pages moves nothing.
    QLabel probe("На второй странице длиннее:");
    EXPECT_GE(x, probe.sizeHint().width());
    editor.Tabs->setCurrentIndex(1);
    Spin(30);
    EXPECT_EQ(LeftIn(editor.Second, &editor), x);
    EXPECT_EQ(LeftIn(editor.Name, &editor), x);
    // Neither the hidden row nor the hidden group widened the column...
    QLabel hidden("Поле дополнительной группы, самое длинное из всех подписей:");
    EXPECT_LT(x, hidden.sizeHint().width());
    // ...until the group is shown: then every field moves to its column.
    editor.Extra->show();
    Spin(50);
    const int wider = LeftIn(editor.ExtraField, &editor);
    EXPECT_GT(wider, x);
    EXPECT_EQ(LeftIn(editor.Name, &editor), wider);
    EXPECT_EQ(LeftIn(editor.Second, &editor), wider);
    EXPECT_TRUE(LayoutCheck::MisalignedFields(&editor).isEmpty())
        << LayoutCheck::MisalignedFields(&editor).join("\n").toStdString();
    EXPECT_TRUE(LayoutCheck::Faults(&editor).isEmpty()) << LayoutCheck::Faults(&editor).join("\n").toStdString();
}

TEST(CaptionColumns, FormsSideBySideKeepTheirOwnColumns)
{
    TEditForm editor;
    auto* left = new QGroupBox("Слева");
    auto* leftField = new QLineEdit;
    TEditForm::NewFormLayout(left)->addRow("Короткая:", leftField);
    auto* right = new QGroupBox("Справа");
    auto* rightField = new QLineEdit;
    auto* rightCaption = new QLabel("Подпись правой формы намного длиннее:");
    TEditForm::NewFormLayout(right)->addRow(rightCaption, rightField);
    auto* row = new QHBoxLayout(&editor);
    row->addWidget(left);
    row->addWidget(right);
    editor.resize(1000, 200);
    editor.show();
    Spin(30);
    // The left form's fields start right after its own short caption.
    QLabel probe("Короткая:");
    EXPECT_LT(leftField->x(), probe.sizeHint().width() + 40);
    EXPECT_GT(LeftIn(rightField, &editor), LeftIn(rightCaption, &editor) + probe.sizeHint().width());
}
