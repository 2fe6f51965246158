#include "app/window/Application.h"

#include "app/window/MainForm.h"
#include "models/console/Wox.h"
#include "models/ethernet/TovrinEthernet.h"
#include "models/large/LargeSeriesPages.h"
#include "models/relay/RelayPage.h"
#include "models/older/VarskQel.h"
#include "models/smallradio/SmallRadioPage.h"
#include "pages/EditForm.h"

#include <QMessageBox>

bool NotifyGuarded(const std::function<bool()>& deliver, const std::function<void(const QString&)>& show)
{
    try {
        return deliver();
    } catch (const TEditError& e) {
        show(e.Text);
    } catch (const std::exception& e) {
        show(QString::fromUtf8(e.what()));
    } catch (...) {
        show("Неизвестная ошибка");
    }
    return false;
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    return NotifyGuarded([&] { return QApplication::notify(receiver, event); },
                         [](const QString& text) { QMessageBox::critical(nullptr, ApplicationTitle, text); });
}

void RegisterAllPages()
{
    RegisterLargeSeriesPages();
    RegisterEthernetPages();
    RegisterRelayPages();
    RegisterOlderPages();
    RegisterSmallRadioPages();
    RegisterConsolePages();
}
