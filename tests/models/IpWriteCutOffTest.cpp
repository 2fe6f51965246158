// A whole write through the receiver cut off by an object that stops
// answering in the middle of it: the end says how far the write got, as on
// the direct link.

#include "NetworkWindow.h"

#include <QPlainTextEdit>
#include <QSet>

TEST(MainWindowIpRoad, AWholeWriteCutOffByASilentObjectSaysHowFarItGot)
{
    TGsmPanelOverIp ip("IP C");
    TNetWindow& form = ip.form;
    TSimObject& object = ip.object;
    ASSERT_NO_FATAL_FAILURE(ip.ConnectAndRead());
    ASSERT_FALSE(form.Main.ChangesUnsaved);

    // The object goes silent at the write of user 4's code record: it
    // answers neither that request nor any after it.
    QSet<QByteArray> taken;
    object.Device.Faults.Tamper = [&](const QByteArray& reply) {
        const bool write = reply.size() > 5 && quint8(reply[3]) == CmdWriteParam;
        if (write && quint8(reply[4]) == 5 && quint8(reply[5]) == 4) {
            object.Device.Faults.Silent = 1 << 20;
            return QByteArray();
        }
        if (write)
            taken.insert(reply.mid(3, 3));
        return reply;
    };
    form.Main.ResponseTimeout = 200;
    form.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil(
        [&] { return form.Main.IdleFlag() == 1 && form.StatusText->text() != "Запись конфигурации в прибор..."; },
        60000));
    Spin(30);
    ASSERT_GT(taken.size(), 0);
    EXPECT_EQ(form.Messages, QStringList{"Нет ответа от прибора. Сеанс связи будет завершен!"});
    const QString count = "Запись конфигурации прервана: прибор принял " + QString::number(taken.size());
    const QString status = count + " записей, первая не принятая — пользователь <4> «Конф. кода доступа».";
    EXPECT_TRUE(form.StatusText->text().startsWith(status)) << form.StatusText->text().toStdString();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return form.Memo1->toPlainText().contains(
                count + " записей, первая не принятая — пользователь <4> «Конф. кода доступа» (тип 5, индекс 4). Нет "
                        "ответа от прибора. Сеанс связи будет завершен!");
        },
        2000))
        << form.Memo1->toPlainText().toStdString();
    EXPECT_TRUE(form.Main.ChangesUnsaved);
    EXPECT_TRUE(WaitUntil([&] { return form.windowTitle().contains(" * - "); }, 2000))
        << form.windowTitle().toStdString();
}
