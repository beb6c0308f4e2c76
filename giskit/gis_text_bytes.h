#pragma once
// A text as bytes: a varint of its length * 2 + wide, then its characters, a byte each when all
// are Latin-1, else two (UTF-16, the machine's order). How the kit keeps many short texts without
// a heap block each.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gistext {

// A text in bytes: its characters, how many, whether two bytes each, and the bytes it takes with
// its head.
struct Entry {
    const uint8_t* chars;
    size_t length;
    bool wide;
    size_t bytes;
};

inline Entry at(const uint8_t* p) {
    uint64_t head = 0;
    size_t n = 0;
    for (unsigned shift = 0;; shift += 7) {
        const uint8_t b = p[n++];
        head |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            break;
    }
    const bool wide = head & 1;
    const size_t length = size_t(head >> 1);
    return {p + n, length, wide, n + length * (wide ? 2 : 1)};
}

// How v is written: the head's bytes and the bytes in all.
struct Form {
    uint8_t head[10];
    size_t headBytes;
    bool wide;
    size_t bytes;
};

inline Form formOf(const QString& v) {
    const char16_t* u = reinterpret_cast<const char16_t*>(v.constData());
    const size_t length = size_t(v.size());
    Form f{};
    for (size_t i = 0; i < length; ++i)
        f.wide |= u[i] > 0xff;
    for (uint64_t h = uint64_t(length) * 2 + f.wide; f.headBytes == 0 || h; h >>= 7)
        f.head[f.headBytes++] = uint8_t((h & 0x7f) | (h > 0x7f ? 0x80 : 0));
    f.bytes = f.headBytes + length * (f.wide ? 2 : 1);
    return f;
}

// Writes v in its form f (formOf(v)) at p, which has room for f.bytes; returns the end.
inline uint8_t* put(uint8_t* p, const QString& v, const Form& f) {
    std::memcpy(p, f.head, f.headBytes);
    p += f.headBytes;
    const char16_t* u = reinterpret_cast<const char16_t*>(v.constData());
    const size_t length = size_t(v.size());
    if (f.wide)
        std::memcpy(p, u, length * 2);
    else
        for (size_t i = 0; i < length; ++i)
            p[i] = uint8_t(u[i]);
    return p + length * (f.wide ? 2 : 1);
}

// The text of e into out (its room kept where it suffices).
inline void read(const Entry& e, QString& out) {
    if (!e.wide) {
        out = QLatin1String(reinterpret_cast<const char*>(e.chars), qsizetype(e.length));
        return;
    }
    out.resize(qsizetype(e.length));
    std::memcpy(out.data(), e.chars, e.length * 2);
}

} // namespace gistext
