#include "app/window/Application.h"

#include "app/window/MainForm.h"
#include "models/large/LargeSeriesPages.h"
#include "pages/EditForm.h"

#include <QMessageBox>

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const TEditError& e) {
        QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle), e.Text);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle), QString::fromUtf8(e.what()));
    }
    return false;
}

void RegisterAllPages()
{
    RegisterLargeSeriesPages();
}
