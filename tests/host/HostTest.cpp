// A host program that loads the configurator library, as the monitoring
// station's software does.

#include <QApplication>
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

    // The wheel guard is in place under a host too: the wheel alone gives a
    // spin box no focus.
    {
        QSpinBox box;
        EXPECT_EQ(box.focusPolicy(), Qt::WheelFocus);
        box.ensurePolished();
        EXPECT_EQ(box.focusPolicy(), Qt::StrongFocus);
    }

    char buffer[16];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(getCfg(buffer, sizeof buffer), 1);
    for (char c : buffer)
        EXPECT_EQ(c, 0x5A);

    // The modal window ends with its close button: Cancel.
    QTimer::singleShot(100, [window] { window->close(); });
    EXPECT_EQ(show(), 2);
    EXPECT_EQ(destroy(), 0);
    EXPECT_EQ(mainForm(), form);  // the window object stays
}
