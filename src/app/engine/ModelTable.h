#pragma once
// The device model table: which page class configures which device type
// code, the codes that cannot be configured, the models offered for a new
// offline configuration and their default names.  Page classes register a
// creator under their class name; a code whose class is not registered yet is
// refused like an unsupported device.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class TDevicePage;
class TSessionEngine;

using PageCreator = std::function<TDevicePage*(TSessionEngine* main)>;

struct ModelMenuItem
{
    QString Caption;  // empty: a separator
    int TypeCode = 0;
};

class TModelTable
{
public:
    // The page class of a type code, or empty for codes without a page.
    static QString ClassForCode(int code);
    // Every code the table serves, ascending.
    static std::vector<int> Codes();
    // The message shown for a code without a page.
    static QString RefusalMessage(int code);
    // The name put into a new configuration, or nothing for codes without one.
    static std::optional<QString> DefaultName(int code);
    // "Создать конфигурацию", in order, with separators.
    static const std::vector<ModelMenuItem>& MenuItems();

    static void RegisterPageClass(const QString& className, PageCreator creator);
    static bool IsRegistered(const QString& className);
    // Creates a page of the code's class; null when none is registered.
    static TDevicePage* Create(int code, TSessionEngine* main);
};
