// "Удалить → Все недоступные приборы" and the automatic add when no link can
// carry a device search: the list says so and changes nothing.

#include "ConnectionFixture.h"

#include "connection/RemEdForm.h"

#include <QTreeWidget>

using namespace NetworkProfile;

TEST_F(ConnectionFixture, NoSearchWithoutALinkThatCarriesIt)
{
    WriteProfile("Сеть", Header(LinkIp, 0, 0), {Row("1", "a"), Row("2", "b")});
    TRemoteInfo info;
    TRemEdForm form(nullptr, info, true, places, "Сеть");
    form.LoadProfile();
    int searches = 0;
    form.RefreshEchoList = [&] { ++searches; };
    form.CanSearch = [] { return false; };
    int windows = 0;
    OnExec = [&](QDialog&) {
        ++windows;
        return int(QDialog::Accepted);
    };
    for (auto action : {&TRemEdForm::ActionRemovePassiveExecute, &TRemEdForm::ActionAddToCurExecute}) {
        Messages.clear();
        (form.*action)();
        EXPECT_EQ(Messages,
                  QStringList{"Поиск приборов через выбранное подключение невозможен.\nСписок приборов не изменен."});
        EXPECT_EQ(form.DevList->topLevelItemCount(), 2);
    }
    EXPECT_EQ(searches, 0);
    EXPECT_EQ(windows, 0);
    // With the search's link present it runs.
    form.CanSearch = [] { return true; };
    form.ActionRemovePassiveExecute();
    EXPECT_EQ(searches, 1);
}
