#pragma once

// What every harness shares, QtCore only: a reader over the fuzzer's bytes, text decoding and a
// way to report a broken invariant.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Reads the input front to back; past the end every read gives zeros, so any input is valid.
class Reader
{
public:
    Reader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos >= m_size; }

    std::uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Little-endian; each read is a statement of its own, as the order of operands is unspecified.
    std::uint16_t u16()
    {
        const unsigned lo = u8();
        const unsigned hi = u8();
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }
    std::uint32_t u32()
    {
        const std::uint32_t lo = u16();
        const std::uint32_t hi = u16();
        return lo | (hi << 16);
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    // A number in [lo, hi] from one or two bytes.
    int inRange(int lo, int hi)
    {
        const unsigned span = static_cast<unsigned>(hi - lo) + 1;
        const unsigned raw = span <= 256 ? u8() : u16();
        return lo + static_cast<int>(raw % span);
    }

    QByteArray bytes(std::size_t n)
    {
        n = std::min(n, m_size - std::min(m_pos, m_size));
        QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), static_cast<qsizetype>(n));
        m_pos += n;
        return out;
    }

    // A text of n units, taken from the input either as UTF-8 bytes (invalid sequences decode
    // to U+FFFD) or as raw UTF-16 units (lone surrogates and all).
    QString text(std::size_t n, bool utf16)
    {
        if (!utf16)
            return QString::fromUtf8(bytes(n));
        const QByteArray raw = bytes(2 * n);
        QString out;
        out.reserve(raw.size() / 2);
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
            out.append(QChar(static_cast<char16_t>(static_cast<std::uint8_t>(raw[i]) |
                                                   (static_cast<std::uint8_t>(raw[i + 1]) << 8))));
        return out;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The text with everything outside printable ASCII escaped, for failure messages.
inline QByteArray escaped(const QString &text, qsizetype limit = 200)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size() && i < limit; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x20 && c < 0x7f && c != '\\')
            out.append(static_cast<char>(c));
        else
            out.append(QByteArray("\\u") + QByteArray::number(c, 16).rightJustified(4, '0'));
    }
    if (text.size() > limit)
        out.append("...(" + QByteArray::number(text.size()) + " units)");
    return out;
}

[[noreturn]] inline void fail(const char *what, const QByteArray &detail = {})
{
    std::fprintf(stderr, "\n*** invariant broken: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "    %s\n", detail.constData());
    std::fflush(stderr);
    std::abort();
}

// With LIFE_FUZZ_TRACE set, each harness prints its operations: how to read a saved input.
inline bool tracing()
{
    static const bool on = qEnvironmentVariableIsSet("LIFE_FUZZ_TRACE");
    return on;
}

inline void trace(const QByteArray &line)
{
    if (tracing())
        std::fprintf(stderr, "op: %s\n", line.constData());
}

} // namespace fuzz
