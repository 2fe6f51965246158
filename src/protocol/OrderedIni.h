#pragma once
// A small INI reader/writer that keeps sections and keys in file order and
// reads and writes code page 1251 (output presets and templates).  Unlike
// QSettings it never sorts keys.  Files are written whole through QSaveFile,
// so a failed write leaves the old file as it was.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class TOrderedIni
{
public:
    // Parses INI text.  Blank lines and lines beginning with ';' are
    // skipped; every other line must be "[section]" or "key=value" inside a
    // section.  On a malformed line nothing is kept and the error names the
    // line.
    bool Parse(const QByteArray& bytes, QString* error = nullptr);
    // A missing file loads as empty and succeeds; an unreadable or malformed
    // one fails and leaves this object unchanged.
    bool Load(const QString& path, QString* error = nullptr);
    QByteArray Serialize() const;
    bool Save(const QString& path, QString* error = nullptr) const;

    QStringList Sections() const;
    QStringList Keys(const QString& section) const;
    bool HasSection(const QString& section) const;
    bool HasKey(const QString& section, const QString& key) const;
    QString Value(const QString& section, const QString& key, const QString& def = QString()) const;
    // The decimal integer of a key; def when missing or not a number.
    qint64 IntValue(const QString& section, const QString& key, qint64 def = 0) const;

    // Changes a key in place, or appends it (and its section) at the end.
    void SetValue(const QString& section, const QString& key, const QString& value);
    void SetValue(const QString& section, const QString& key, qint64 value)
    {
        SetValue(section, key, QString::number(value));
    }
    void Clear() { sections_.clear(); }

private:
    struct Section
    {
        QString name;
        std::vector<std::pair<QString, QString>> keys;
    };
    const Section* Find(const QString& name) const;
    Section* Find(const QString& name);
    std::vector<Section> sections_;
};
