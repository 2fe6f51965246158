#include "pages/EditForm.h"

#include "pages/CommForm.h"
#include "pages/TreeNodes.h"
#include "pages/WheelGuard.h"
#include "protocol/Records.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidgetItem>

#include <algorithm>
#include <optional>
#include <vector>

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
    // Made before it joins a window: its fields are the configurator's own
    // from the start.
    MarkOwnWindow(this);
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

namespace {
// Lays out the widget and everything in it now, pages not shown included,
// so that every caption stands where it will be shown.
void LayOutNow(QWidget* widget)
{
    if (widget->layout())
        widget->layout()->activate();
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            LayOutNow(w);
}

bool HiddenByProgram(const QWidget* w)
{
    return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// The caption's left edge in the editor, or nothing when the caption is
// hidden (itself or a panel around it; a page of a tab or stack that is not
// the current one counts as shown, at the place of the current one).
std::optional<int> CaptionLeft(const QWidget* caption, const QWidget* editor)
{
    int x = 0;
    for (const QWidget* w = caption; w && w != editor; w = w->parentWidget()) {
        auto* stack = qobject_cast<const QStackedWidget*>(w->parentWidget());
        if (stack) {
            if (const QWidget* current = stack->currentWidget())
                x += current->x();
        } else {
            if (HiddenByProgram(w))
                return std::nullopt;
            x += w->x();
        }
        if (w->isWindow())
            return std::nullopt;
    }
    return x;
}
}  // namespace

int TEditForm::LongCaptionWidth(const QLabel* caption)
{
    return caption->fontMetrics().averageCharWidth() * LongCaptionLength;
}

int TEditForm::NaturalWidth(const QLabel* caption)
{
    if (!caption->wordWrap())
        return caption->sizeHint().width();
    const QMargins margins = caption->contentsMargins();
    return caption->fontMetrics().size(0, caption->text()).width() + margins.left() + margins.right() +
           2 * caption->margin() + 2 * caption->frameWidth();
}

void TEditForm::LimitListWidth(QComboBox* list)
{
    const auto policy = list->sizeAdjustPolicy();
    if (policy != QComboBox::AdjustToContentsOnFirstShow && policy != QComboBox::AdjustToContents)
        return;
    int longest = 0;
    for (int i = 0; i < list->count(); ++i)
        longest = std::max(longest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
    if (longest <= list->fontMetrics().averageCharWidth() * LongChoiceLength)
        return;
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(LongChoiceLength);
    // The list measures its sizes again (it keeps its minimum otherwise).
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(list, &changed);
    list->updateGeometry();
}

bool TEditForm::event(QEvent* event)
{
    const bool done = QWidget::event(event);
    if ((event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) && isVisible())
        AlignCaptionColumns();
    return done;
}

void TEditForm::AlignCaptionColumns()
{
    if (aligning_)
        return;
    aligning_ = true;
    LayOutNow(this);
    struct Caption
    {
        QWidget* Label;
        int Left;
        int Width;
        bool Wrapped;
    };
    std::vector<Caption> captions;
    for (QFormLayout* form : findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
            QWidget* label = item ? item->widget() : nullptr;
            if (!label || !form->isRowVisible(row))
                continue;
            const std::optional<int> left = CaptionLeft(label, this);
            if (!left)
                continue;
            // What the caption asks for itself, before any column width was
            // given to it here.
            const QVariant own = label->property("fyxOwnMinimumWidth");
            const int ownMinimum = own.isValid() ? own.toInt() : label->minimumWidth();
            if (!own.isValid())
                label->setProperty("fyxOwnMinimumWidth", ownMinimum);
            int width = std::max(label->sizeHint().width(), ownMinimum);
            // A long caption wraps onto a second line instead of widening
            // the column of every row (and the editor beyond a small pane).
            bool wrapped = false;
            if (auto* text = qobject_cast<QLabel*>(label);
                text && ownMinimum == 0 && text->textFormat() != Qt::RichText && !Qt::mightBeRichText(text->text())) {
                const int longest = LongCaptionWidth(text);
                const int natural = NaturalWidth(text);
                const bool ours = text->property("fyxWrapped").toBool();
                wrapped = natural > longest;
                if (wrapped || ours) {
                    if (text->wordWrap() != wrapped)
                        text->setWordWrap(wrapped);
                    text->setProperty("fyxWrapped", wrapped);
                    if (!wrapped)
                        text->setMaximumWidth(QWIDGETSIZE_MAX);
                    width = wrapped ? longest : natural;
                }
            }
            captions.push_back({label, *left, width, wrapped});
        }
        // A list whose longest item is long does not widen its row: it
        // takes the room the column gives and its popup shows every item
        // whole.
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
            if (auto* list = item ? qobject_cast<QComboBox*>(item->widget()) : nullptr)
                LimitListWidth(list);
        }
    }
    // Columns: captions whose left edges are near one another (the insets of
    // group boxes and panels apart); a form beside another starts further on.
    std::sort(captions.begin(), captions.end(), [](const Caption& a, const Caption& b) { return a.Left < b.Left; });
    constexpr int Inset = 40;
    bool changed = false;
    for (size_t first = 0; first < captions.size();) {
        size_t end = first + 1;
        while (end < captions.size() && captions[end].Left - captions[end - 1].Left <= Inset)
            ++end;
        int right = 0;
        for (size_t i = first; i < end; ++i)
            right = std::max(right, captions[i].Left + captions[i].Width);
        for (size_t i = first; i < end; ++i) {
            const int width = right - captions[i].Left;
            if (captions[i].Label->minimumWidth() != width) {
                captions[i].Label->setMinimumWidth(width);
                changed = true;
            }
            if (captions[i].Wrapped && captions[i].Label->maximumWidth() != width) {
                captions[i].Label->setMaximumWidth(width);
                changed = true;
            }
        }
        first = end;
    }
    // The fields follow their captions now, not at a later layout pass that
    // a click shown in the meantime would find half done.
    if (changed)
        LayOutNow(this);
    aligning_ = false;
}

QFormLayout* TEditForm::NewFormLayout(QWidget* parent)
{
    auto* form = new QFormLayout(parent);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    return form;
}
