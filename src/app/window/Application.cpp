/*
 * Sets up the toolkit for Russian and keeps exceptions from escaping event delivery.
 * UseRussianLocale works through environment variables, which have to be in place before the
 * application object exists; the constructor then installs the translator, which needs that
 * object. Events pass through notify, where NotifyGuarded turns an exception into a message box.
 */
#include "app/window/Application.h"

#include "app/window/MainForm.h"
#include "models/compact/VarskKyv.h"
#include "models/compact/ZukPage.h"
#include "models/console/Wox.h"
#include "models/ethernet/TovrinEthernet.h"
#include "models/large/LargeSeriesPages.h"
#include "models/relay/RelayPage.h"
#include "models/compact/CompactGsmPages.h"
#include "models/compact/VarskXeb.h"
#include "models/older/VarskQel.h"
#include "models/smallradio/SmallRadioPage.h"
#include "pages/EditForm.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InstallStandardDialogTexts();
    InstallWheelGuard();
}

bool InstallStandardDialogTexts()
{
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    if (!QCoreApplication::instance())
        return false;
    Q_INIT_RESOURCE(StandardTexts);
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const bool loaded =
        translator->load(russian, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        translator->load(":/translations/qt_ru.qm");
    // A failed attempt leaves installed null, so a later call tries again.
    if (!loaded || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

void UseRussianLocale()
{
    const QByteArray all = qgetenv("LC_ALL");
    // The first non-empty one of LC_ALL, LC_TIME and LANG decides. With LC_ALL empty,
    // LC_TIME=de_DE.UTF-8 and LANG=ru_RU.UTF-8 the result is de_DE.UTF-8, so LC_TIME is replaced
    // below.
    const QByteArray time = !all.isEmpty() ? all : !qgetenv("LC_TIME").isEmpty() ? qgetenv("LC_TIME") : qgetenv("LANG");
    if (!time.startsWith("ru")) {
        if (!all.isEmpty()) {
            // LC_ALL outranks every category: it stays in force for all the
            // others, and only the time category is taken from it.
            for (const char* category : {"LANG", "LC_CTYPE", "LC_NUMERIC", "LC_MONETARY", "LC_MESSAGES", "LC_COLLATE"})
                qputenv(category, all);
            // Left set, LC_ALL would override the LC_TIME written next.
            qunsetenv("LC_ALL");
        }
        qputenv("LC_TIME", "ru_RU.UTF-8");
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
}

bool NotifyGuarded(const std::function<bool()>& deliver, const std::function<void(const QString&)>& show)
{
    try {
        return deliver();
    } catch (const TEditError& e) {
        // TEditError is caught first so that its message comes from Text, not from what().
        show(e.Text);
    } catch (const std::exception& e) {
        show(QString::fromUtf8(e.what()));
    } catch (...) {
        show("Неизвестная ошибка");
    }
    // An event whose handler threw is reported as not handled.
    return false;
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // The box runs an event loop of its own, so notify is entered again, nested, while it is open.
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
    RegisterCompactPages();
    RegisterZukPages();
    RegisterKyvPages();
    RegisterCompactGsmPages();
    RegisterConsolePages();
}
