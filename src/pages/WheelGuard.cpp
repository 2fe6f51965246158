#include "pages/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>

namespace {
constexpr char kOwnWindow[] = "fyxOwnWindow";

// The fields that change a value when the wheel turns over them.
bool ChangesValueByWheel(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget));
}

class TWheelGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!IsOwnWidget(widget))
            return false;
        if (event->type() == QEvent::Polish) {
            // The wheel alone never gives a field the focus.
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
        } else if (ChangesValueByWheel(widget)) {
            const QWidget* focused = QApplication::focusWidget();
            if (!focused || (focused != widget && !widget->isAncestorOf(focused))) {
                // Not taken: the toolkit hands the wheel on to the field's
                // parents, and the scroll area around it scrolls.
                event->ignore();
                return true;
            }
        }
        return false;
    }
};
}  // namespace

bool InstallWheelGuard()
{
    static QPointer<TWheelGuard> installed;
    if (installed)
        return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    installed = new TWheelGuard(app);
    app->installEventFilter(installed);
    return true;
}

void MarkOwnWindow(QWidget* window)
{
    if (window)
        window->setProperty(kOwnWindow, true);
}

bool IsOwnWidget(const QWidget* widget)
{
    // Up through the owners: a dialog's owner is the window it was opened
    // from.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property(kOwnWindow).toBool())
            return true;
    return false;
}
