#include "pages/EditForm.h"

#include "pages/CommForm.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidgetItem>

namespace {
class DigitsOnlyFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            if (!text.isEmpty() && text.at(0).isPrint() && !(text.at(0) >= '0' && text.at(0) <= '9')) {
                QApplication::beep();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
}  // namespace

TEditForm::TEditForm(TCommForm* owner) : QWidget(nullptr), owner_(owner)
{
    if (owner_)
        owner_->AdoptEditor(this);
}

TEditForm::~TEditForm() = default;

void TEditForm::Apply() {}
void TEditForm::Revert() {}

TSessionEngine* TEditForm::Main() const
{
    return owner_ ? owner_->Main() : nullptr;
}

void TEditForm::ParamError(const QString& caption, const QString& reason)
{
    throw TEditError("Ошибка параметра '" + caption + "':\n" + reason);
}

QString TEditForm::CorrectOrRevertText(const QString& error)
{
    return error +
           "\nНажмите кнопку 'Да' и исправьте некорректное значение\nили нажмите кнопку 'Нет' для отмены изменений.";
}

void TEditForm::FillPartitionCombo(QComboBox* combo, const quint8* names, int count)
{
    const QSignalBlocker block(combo);
    combo->clear();
    for (int i = 0; names && i < count; ++i)
        combo->addItem(NameSlot(const_cast<quint8*>(names) + i * NameSlot::Size).Text());
    combo->setEnabled(count > 0);
}

void TEditForm::MakeDigitsOnly(QLineEdit* edit)
{
    edit->installEventFilter(new DigitsOnlyFilter(edit));
}

bool TEditForm::ReadNumber(const QLineEdit* edit, qint64* value)
{
    bool ok = false;
    const qint64 v = edit->text().trimmed().toLongLong(&ok);
    if (!ok || v < 0)
        return false;
    *value = v;
    return true;
}

void TEditForm::WatchChanges(QWidget* root)
{
    auto mark = [this] { Modified = true; };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            connect(e, &QLineEdit::textEdited, this, mark);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            connect(c, &QComboBox::activated, this, mark);
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->isCheckable())
                connect(b, &QAbstractButton::clicked, this, mark);
        } else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            connect(t, &QPlainTextEdit::textChanged, this, [this, t] {
                if (t->hasFocus())
                    Modified = true;
            });
        else if (auto* l = qobject_cast<QListWidget*>(w))
            connect(l, &QListWidget::itemChanged, this, mark);
    }
}

void TEditForm::SetNodeText(QTreeWidgetItem* node, int index, const QString& name)
{
    if (node)
        node->setText(0, NumberedText(index + 1, name.trimmed()));
}

QFormLayout* TEditForm::NewFormLayout(QWidget* parent)
{
    auto* form = new QFormLayout(parent);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    return form;
}
