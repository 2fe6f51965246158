#include "batch/BatchScript.h"

#include "protocol/Bytes.h"
#include "protocol/Names.h"
#include "protocol/ScriptFile.h"
#include "protocol/WholeFile.h"

#include <QFile>
#include <QSaveFile>

namespace BatchScript {

namespace {

// A request's head: channel, length, command, type, index; its data follow.
constexpr int kHeadSize = 5;
// The shortest request a replay sends: channel, length, command and type.
constexpr int kShortestReplayed = 4;
// The longest request: the length byte stays below 0x80.
constexpr int kMaxRequestSize = 1 + 0x7F;

}  // namespace

QString BatchParamName(int type)
{
    return ScriptParamTypeName(type);
}

QString DescribeCommand(const QByteArray& request)
{
    if (request.size() < 3)
        return "???";
    if (const auto change = NodeTableChangeOf(request))
        return NodeTableChangeName(*change);
    // A short request lacks its type or index: they read as 0 (such a
    // request is never replayed).
    const quint8 type = request.size() > 3 ? quint8(request.at(3)) : 0;
    const quint8 index = request.size() > 4 ? quint8(request.at(4)) : 0;
    return CommandDescription(quint8(request.at(2)), type, index, true);
}

bool ClassifyCommand(const QByteArray& request, int length)
{
    if (length < kShortestReplayed || request.size() < kShortestReplayed)
        return false;
    // The command byte as it stands: a read is dropped, everything else (an
    // initialisation too) is sent.  A login is not sent either: a replay logs
    // in to every object with that object's own code, never with a code
    // recorded from one device.
    const quint8 command = quint8(request.at(2));
    return command != CmdReadParam && command != CmdLogin;
}

void PrepareWriteScript(const TRequestQueue& script, TRequestQueue& writeScript)
{
    writeScript.Clear();
    for (const QByteArray& request : script)
        if (ClassifyCommand(request, int(request.size())))
            writeScript.Append(request);
}

bool ParseScript(const QByteArray& text, TRequestQueue& script, QString* error)
{
    auto fail = [error](int line, const QString& what) {
        if (error)
            *error = "Строка " + QString::number(line) + ": " + what;
        return false;
    };
    // The two header lines come first, each ended by a line end (the second
    // may be the file's last line without one).  A file that stops before
    // them is no script: an empty file, one line without a line end, or the
    // title alone.
    if (text.isEmpty()) {
        if (error)
            *error = "Файл скрипта пуст";
        return false;
    }
    const qsizetype titleEnd = text.indexOf('\n');
    if (titleEnd < 0 || titleEnd + 1 == text.size())
        return fail(2, "нет второй строки заголовка скрипта");
    QList<QByteArray> lines = text.split('\n');
    TRequestQueue parsed;
    for (int i = 2; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const int number = i + 1;
        for (char c : line)
            if (HexDigit(c) < 0)
                return fail(number, "не шестнадцатеричный текст");
        if (line.size() % 2 != 0)
            return fail(number, "нечетное число цифр");
        const QByteArray request = QByteArray::fromHex(line);
        if (request.size() < 2 || request.size() > kMaxRequestSize || quint8(request.at(1)) != request.size() - 1)
            return fail(number, "длина команды не совпадает со строкой");
        const quint8 channel = quint8(request.at(0));
        if (channel != kConfigChannel && channel != kRemoteNodeChannel)
            return fail(number, "неизвестный канал команды");
        parsed.Append(request);
    }
    script = parsed;
    return true;
}

bool LoadScriptFile(const QString& fileName, TRequestQueue& script, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A script is a few hundred requests at most.
    constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
    if (file.size() > kMaxFileSize) {
        if (error)
            *error = "Файл скрипта слишком велик";
        return false;
    }
    return ParseScript(file.readAll(), script, error);
}

bool SaveScriptFile(const QString& fileName, const TRequestQueue& script, QString* error)
{
    QSaveFile file(fileName);
    if (!OpenWholeFile(file)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The requests carry access codes (code writes, user records): readable
    // by the owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = SerializeScript(script);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray PatchForObject(const QByteArray& request, int objectNumber)
{
    // Every write of the record that reaches data byte 28: the 29-byte
    // record (sent with its pad byte) and the 30-byte one alike.
    constexpr int kNumberAt = kHeadSize + 24;
    constexpr int kFlagsAt = kHeadSize + 28;
    if (request.size() <= kFlagsAt || quint8(request.at(1)) != request.size() - 1 ||
        (quint8(request.at(2)) & 0x7F) != CmdWriteParam || quint8(request.at(3)) != 9)
        return request;
    QByteArray out = request;
    out[kNumberAt] = char(objectNumber & 0xFF);
    out[kNumberAt + 1] = char((objectNumber >> 8) & 0xFF);
    out[kFlagsAt] = char(quint8(out.at(kFlagsAt)) | 0x40);
    return out;
}

}  // namespace BatchScript
