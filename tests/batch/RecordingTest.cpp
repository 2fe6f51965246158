// The recording hook copies what an applied edit queued, without the login
// and its access code; the script file is readable by its owner only.

#include "app/engine/SessionEngine.h"
#include "batch/BatchScript.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Recording, CopiesTheQueueButNeverTheLogin)
{
    TSessionEngine engine;
    engine.Timer2.stop();
    engine.AccessCode = 0x00C0FFEE;
    engine.QueueLogin();
    engine.QueueReadParam(17, 0);
    const quint8 data[2] = {1, 2};
    engine.QueueWriteParam(data, 2, 32, 0);
    engine.RecordRequests();
    engine.RecordRequests();
    ASSERT_EQ(engine.ScriptQueue.Count(), 4);
    EXPECT_EQ(engine.ConfigQueue.Count(), 3);

    QTemporaryDir dir;
    const QString name = dir.filePath("record.sc");
    ASSERT_TRUE(BatchScript::SaveScriptFile(name, engine.ScriptQueue, nullptr));
    // The requests may carry codes: the file is its owner's alone.
    EXPECT_EQ(QFile(name).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("EEFFC000"));
    EXPECT_FALSE(bytes.contains("D00804"));
    EXPECT_TRUE(bytes.endsWith("D004021100\r\nD006012000" "0102\r\n"));
}
