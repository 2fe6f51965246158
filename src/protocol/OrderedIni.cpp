/*
 * Turns code page 1251 INI text into an ordered vector of sections, each with its own ordered key
 * list, and back again. Load hands a file's bytes to Parse, Save writes what Serialize builds, and
 * the accessors work on the same vector through Find and linear scans. Name lookups stop at the
 * first match, so repeated sections or keys from a file are kept and written back, but only the
 * first can be read or changed by name.
 */
#include "protocol/OrderedIni.h"

#include "protocol/Cp1251.h"
#include "protocol/WholeFile.h"

#include <QFile>
#include <QSaveFile>

namespace {
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;  // as the system's profile files compare
}
}  // namespace

const TOrderedIni::Section* TOrderedIni::Find(const QString& name) const
{
    for (const auto& s : sections_)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

TOrderedIni::Section* TOrderedIni::Find(const QString& name)
{
    // std::as_const selects the const overload; without it this call would recurse into itself.
    // The cast only removes the const added here.
    return const_cast<Section*>(std::as_const(*this).Find(name));
}

bool TOrderedIni::Parse(const QByteArray& bytes, QString* error)
{
    // Sections gather in a local vector that replaces sections_ after the last line has passed, so
    // an error halfway through leaves the earlier content in place.
    std::vector<Section> parsed;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        QByteArray raw = lines[n];
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = FromCp1251(raw).trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            // The size check turns down "[]". The name is trimmed afterwards, so "[ a ]" opens
            // section "a".
            if (!line.endsWith(']') || line.size() < 3) {
                if (error)
                    *error = QStringLiteral("line %1: bad section header").arg(n + 1);
                return false;
            }
            // A header opens a new section even if the name occurred before; the keys that follow
            // go to the new one.
            parsed.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c". "a=" is accepted
        // with an empty value, "=b" is refused.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0 || parsed.empty()) {
            if (error)
                *error = QStringLiteral("line %1: expected key=value inside a section").arg(n + 1);
            return false;
        }
        parsed.back().keys.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    sections_ = std::move(parsed);
    return true;
}

bool TOrderedIni::Load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.exists()) {
        sections_.clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return Parse(file.readAll(), error);
}

QByteArray TOrderedIni::Serialize() const
{
    QByteArray out;
    bool first = true;
    for (const auto& s : sections_) {
        // The blank line goes between sections only. Lines beginning with ';' were not stored by
        // Parse, so loading and saving a file drops them.
        if (!first)
            out += "\r\n";
        first = false;
        out += '[' + ToCp1251(s.name) + "]\r\n";
        for (const auto& [k, v] : s.keys)
            out += ToCp1251(k) + '=' + ToCp1251(v) + "\r\n";
    }
    return out;
}

bool TOrderedIni::Save(const QString& path, QString* error) const
{
    QSaveFile file(path);
    if (!OpenWholeFile(file)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = Serialize();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QStringList TOrderedIni::Sections() const
{
    QStringList out;
    for (const auto& s : sections_)
        out << s.name;
    return out;
}

QStringList TOrderedIni::Keys(const QString& section) const
{
    QStringList out;
    if (const Section* s = Find(section))
        for (const auto& kv : s->keys)
            out << kv.first;
    return out;
}

bool TOrderedIni::HasSection(const QString& section) const
{
    return Find(section) != nullptr;
}

bool TOrderedIni::HasKey(const QString& section, const QString& key) const
{
    if (const Section* s = Find(section))
        for (const auto& kv : s->keys)
            if (SameName(kv.first, key))
                return true;
    return false;
}

QString TOrderedIni::Value(const QString& section, const QString& key, const QString& def) const
{
    if (const Section* s = Find(section))
        for (const auto& kv : s->keys)
            if (SameName(kv.first, key))
                return kv.second;
    return def;
}

qint64 TOrderedIni::IntValue(const QString& section, const QString& key, qint64 def) const
{
    bool ok = false;
    // A missing key yields an empty string, which toLongLong refuses just as it refuses "12x", so
    // both end in def.
    const qint64 v = Value(section, key).toLongLong(&ok);
    return ok ? v : def;
}

void TOrderedIni::SetValue(const QString& section, const QString& key, const QString& value)
{
    Section* s = Find(section);
    if (s == nullptr) {
        sections_.push_back({section, {}});
        // The pointer is taken after push_back, which may reallocate the vector and invalidate
        // earlier Section pointers.
        s = &sections_.back();
    }
    for (auto& kv : s->keys)
        if (SameName(kv.first, key)) {
            // Only the value changes; the key keeps its place and its stored spelling, even if the
            // caller's letter case differs.
            kv.second = value;
            return;
        }
    s->keys.emplace_back(key, value);
}
