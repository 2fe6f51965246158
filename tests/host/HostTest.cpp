// A host program that loads the configurator library, as the monitoring
// station's software does.  The configurator's wheel guard keeps to its
// own windows: the host's fields take the wheel as the toolkit gives it.

#include "../support/Wheel.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWindow>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstring>

TEST(HostInterface, LoadInitialiseShowAndRelease)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and the places folder in a scratch folder, not the user's.
    const QByteArray scratch = QByteArray("/tmp/fyx-host-") + QByteArray::number(qint64(getpid()));
    qputenv("XDG_CONFIG_HOME", scratch + "/config");
    qputenv("XDG_DATA_HOME", scratch + "/data");
    void* library = dlopen(DORNAK_HOST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto init = reinterpret_cast<int (*)(int)>(dlsym(library, "_InitDLL"));
    auto destroy = reinterpret_cast<int (*)()>(dlsym(library, "_DestroyDLL"));
    auto show = reinterpret_cast<int (*)()>(dlsym(library, "_Show"));
    auto mainForm = reinterpret_cast<void* (*)()>(dlsym(library, "_GetMainForm"));
    auto getCfg = reinterpret_cast<int (*)(void*, int)>(dlsym(library, "_GetCFG"));
    ASSERT_TRUE(init && destroy && show && mainForm && getCfg);

    EXPECT_EQ(mainForm(), nullptr);
    EXPECT_EQ(init(7), 0);
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(QCoreApplication::instance()->property("Tag").toInt(), 7);
    void* form = mainForm();
    ASSERT_NE(form, nullptr);
    auto* window = static_cast<QWidget*>(form);
    EXPECT_EQ(window->windowTitle(), "Tovrin Fyx ПО Конфигурирование объектового прибора");

    // The host's own spin box keeps the toolkit's wheel: polished, it still
    // takes the focus from the wheel, and the wheel over it changes it.
    {
        QWidget hostWindow;
        auto* box = new QSpinBox(&hostWindow);
        box->setRange(0, 10);
        box->setValue(5);
        auto* other = new QSpinBox(&hostWindow);
        other->move(0, 40);
        hostWindow.resize(200, 100);
        hostWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&hostWindow));
        EXPECT_EQ(box->focusPolicy(), Qt::WheelFocus);
        other->setFocus();
        ASSERT_TRUE(TurnWheel(box, 1));
        EXPECT_EQ(box->value(), 6);
    }

    char buffer[16];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(getCfg(buffer, sizeof buffer), 1);
    for (char c : buffer)
        EXPECT_EQ(c, 0x5A);

    // The configurator's own field is guarded in its window: the mode
    // selector, not focused, neither takes the focus from the wheel nor
    // changes its mode.  The modal window then ends with its close button:
    // Cancel.
    QComboBox* modes = nullptr;
    for (QComboBox* combo : window->findChildren<QComboBox*>())
        if (combo->count() > 1 && combo->itemText(0) == "Конфигурация")
            modes = combo;
    ASSERT_NE(modes, nullptr);
    bool turned = false;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed())
            return;
        check.stop();
        if (modes->hasFocus())
            window->setFocus();
        turned = TurnWheel(modes, -1);
        window->close();
    });
    check.start(20);
    EXPECT_EQ(show(), 2);
    EXPECT_TRUE(turned);
    EXPECT_EQ(modes->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(modes->currentIndex(), 0);
    EXPECT_EQ(destroy(), 0);
    EXPECT_EQ(mainForm(), form);  // the window object stays
}
