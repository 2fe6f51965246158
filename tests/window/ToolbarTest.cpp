// The network bar keeps its order whatever profile is chosen: "Сеть:" beside
// its list, "Прибор:" beside its list when the profile has devices, the port
// label where it always is.

#include "connection/ProfilesForm.h"
#include "connection/RemoteProfile.h"
#include "window/WindowSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QToolButton>

namespace {
int X(QWidget* w, QWidget* window)
{
    return w->mapTo(window, QPoint(0, 0)).x();
}
}  // namespace

TEST_F(WindowFixture, TheNetworkBarKeepsItsOrderWhenProfilesChange)
{
    UserWindow& w = Open();
    w.resize(800, 600);
    TNetworkBar* bar = w.NetworkBar;
    // A network over the USB adaptor with a device, beside the direct COM one.
    TRemoteInfo head = NetworkProfile::BuiltInHeader();
    head.LinkKind = LinkUsb;
    head.Port = 0;
    TRemoteDeviceRow row;
    row.NumberText = "12";
    row.Name = "Склад";
    // The places folder is the test program's: the profile goes with this test.
    const QString profile = NetworkProfile::ProfilePath(w.PlacesDir, "Объекты USB");
    const auto removeProfile = qScopeGuard([&profile] { QFile::remove(profile); });
    NetworkProfile::Write(profile, NetworkProfile::Build(head, {row}, false));
    {
        TProfilesForm refill(&w, *bar->ConnectForm());
    }
    QLabel* netLabel = nullptr;
    for (QLabel* label : bar->findChildren<QLabel*>())
        if (label->text() == "Сеть:")
            netLabel = label;
    ASSERT_TRUE(netLabel);

    int portX = -1, listX = -1;
    for (const QString& profile : {"Прямое COM подключение", "Объекты USB", "Прямое COM подключение", "Объекты USB"}) {
        SCOPED_TRACE(profile.toStdString());
        const int index = bar->ConnectionList->findText(profile);
        ASSERT_GE(index, 0);
        bar->ConnectionList->setCurrentIndex(index);
        Q_EMIT bar->ConnectionList->activated(index);
        Spin(30);
        const bool devices = profile == "Объекты USB";
        EXPECT_EQ(bar->DevicesList->isVisible(), devices);
        EXPECT_EQ(bar->Label2->isVisible(), devices);
        // Left to right, each beside the next.
        QList<QWidget*> order{w.Panel7, netLabel, bar->ConnectionList, bar->SpeedButton1};
        if (devices)
            order << bar->Label2 << bar->DevicesList << bar->SpeedButton2;
        for (int i = 0; i + 1 < order.size(); ++i) {
            ASSERT_TRUE(order[i]->isVisible()) << i;
            EXPECT_LT(X(order[i], &w) + order[i]->width() - 1, X(order[i + 1], &w)) << i;
            EXPECT_EQ(order[i]->mapTo(&w, QPoint(0, 0)).y() / 8, order[i + 1]->mapTo(&w, QPoint(0, 0)).y() / 8) << i;
        }
        // Nothing of the bar moves when another profile is chosen.
        if (portX < 0) {
            portX = X(w.Panel7, &w);
            listX = X(bar->ConnectionList, &w);
        }
        EXPECT_EQ(X(w.Panel7, &w), portX);
        EXPECT_EQ(X(bar->ConnectionList, &w), listX);
        EXPECT_EQ(bar->ConnectionList->currentText(), profile);
    }
}
