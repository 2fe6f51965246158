// Every input kept for a fuzz target — its seed corpus and the inputs that
// once crashed it or tripped a sanitizer — runs through the target again.

#include "FuzzTarget.h"

#include "app/engine/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FuzzRegressions, EveryKeptInputRunsThroughItsTarget)
{
    ASSERT_FALSE(FuzzTargets().empty());
    QTemporaryDir settings;
    UseSettingsFile(settings.path() + "/settings.ini");
    int inputs = 0;
    for (const auto& [name, body] : FuzzTargets()) {
        for (const char* folder : {"corpus", "regressions"}) {
            const QDir dir(QStringLiteral(FYX_FUZZ_DIR "/%1/%2").arg(folder, QString::fromStdString(name)));
            for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
                SCOPED_TRACE(name + ": " + folder + "/" + file.toStdString());
                QFile f(dir.filePath(file));
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                const QByteArray bytes = f.readAll();
                EXPECT_EQ(body(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), 0);
                ++inputs;
            }
        }
    }
    EXPECT_GT(inputs, 0);
    UseSettingsFile(QString());
}
