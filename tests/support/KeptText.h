#pragma once
// Kept texts (reports as a fresh configuration prints them) written with
// their repeated blocks once.

#include "app/engine/DevicePage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

// A kept text in the folder `reports` beside a test source (`source` is the
// test's __FILE__; a relative one is relative to the build folder, the
// parent of the test program's folder).
inline QString KeptFile(const char* source, const QString& name)
{
    const QString path = QDir(QCoreApplication::applicationDirPath() + "/..").filePath(QString::fromUtf8(source));
    QFile file(QFileInfo(path).absolutePath() + "/reports/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The block once for each number 1 .. count, `mark` in it standing for the
// number.
inline QString Repeat(const QString& block, int count, const QString& mark = "{n}")
{
    QString out;
    for (int n = 1; n <= count; ++n)
        out += QString(block).replace(mark, QString::number(n));
    return out;
}

// The lines against the kept text, line by line.
inline void ExpectKeptLines(const QStringList& lines, const QString& kept)
{
    const QStringList expected = kept.split('\n');
    EXPECT_EQ(lines.size(), expected.size());
    for (int i = 0; i < std::min(lines.size(), expected.size()); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

// The device's identity at the head of a report, as a fresh configuration
// prints it.
inline QString KeptIdentity()
{
    return QString::fromUtf8("1. Общая информация о приборе\n"
                             "  1.1 Наименование: = \n"
                             "  1.2 Версия аппаратуры: = \n"
                             "  1.3 Версия программы: = \n"
                             "  1.4 Серийный номер: = 0\n"
                             "  1.5 Мин. частота, кГц: = 0\n"
                             "  1.6 Ширина диапазона, кГц = 0\n");
}

// Section `s` of passive output functions: each output named, each with its
// functions.
inline QString KeptPassiveOutputs(int s, const QStringList& outputs, int functions)
{
    QString out;
    for (int o = 1; o <= outputs.size(); ++o) {
        out += QString("  %1.%2 %3\n").arg(s).arg(o).arg(outputs[o - 1]);
        out += Repeat(QString::fromUtf8("    %1.%2.{n} Функция выхода {n}\n"
                                        "      %1.%2.{n}.1 Состояние = Пассивна\n")
                          .arg(s)
                          .arg(o),
                      functions);
    }
    return out;
}

// The page's report at `path` refused with a message that begins with
// `message`, and no file written.
inline void ExpectNoReport(TDevicePage* page, const QString& path,
                           const QString& message = "Не удалось подготовить отчет по конфигурации!")
{
    QFile::remove(path);
    try {
        page->SaveReport(path);
        ADD_FAILURE() << "the report was written";
    } catch (const TFileError& e) {
        EXPECT_TRUE(e.Text.startsWith(message)) << e.Text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path));
}
