#pragma once
// Little helpers for byte layouts: every multi-byte value on the wire and in
// files is stored low byte first.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

inline quint8 ByteAt(const QByteArray& b, int i) { return quint8(b.at(i)); }
inline const quint8* UBytes(const QByteArray& b) { return reinterpret_cast<const quint8*>(b.constData()); }
inline quint8* UBytes(QByteArray& b) { return reinterpret_cast<quint8*>(b.data()); }

inline quint16 GetLe16(const quint8* p) { return quint16(p[0] | (p[1] << 8)); }
inline quint32 GetLe32(const quint8* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
inline void PutLe16(quint8* p, quint16 v)
{
    p[0] = quint8(v);
    p[1] = quint8(v >> 8);
}
inline void PutLe32(quint8* p, quint32 v)
{
    p[0] = quint8(v);
    p[1] = quint8(v >> 8);
    p[2] = quint8(v >> 16);
    p[3] = quint8(v >> 24);
}

// Every byte as two upper-case hexadecimal digits followed by a blank:
// the format of the protocol log's frame lines.
QString HexLine(const quint8* data, int count);
inline QString HexLine(const QByteArray& b) { return HexLine(UBytes(b), int(b.size())); }

// The value of one hexadecimal digit (either case), or -1 for any other character.
inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Parses "1B D0 04" (blanks optional) into bytes; used by tools and tests.
QByteArray FromHexLine(const QString& text);

// A view on a fixed-size record inside a larger byte image.  Records are
// never compiler-packed structs: every field is read and written at its
// documented offset.
class ByteView
{
public:
    ByteView() = default;
    explicit ByteView(quint8* p) : p_(p) {}
    bool IsNull() const { return p_ == nullptr; }
    quint8* Data() const { return p_; }

protected:
    quint8 U8(int o) const { return p_[o]; }
    quint16 U16(int o) const { return GetLe16(p_ + o); }
    quint32 U32(int o) const { return GetLe32(p_ + o); }
    void SetU8(int o, quint8 v) const { p_[o] = v; }
    void SetU16(int o, quint16 v) const { PutLe16(p_ + o, v); }
    void SetU32(int o, quint32 v) const { PutLe32(p_ + o, v); }
    // Bits [first, first + count) of byte o.
    quint8 Bits(int o, int first, int count) const { return quint8((p_[o] >> first) & ((1 << count) - 1)); }
    void SetBits(int o, int first, int count, unsigned v) const
    {
        const unsigned mask = ((1u << count) - 1) << first;
        p_[o] = quint8((p_[o] & ~mask) | ((v << first) & mask));
    }

private:
    quint8* p_ = nullptr;
};
