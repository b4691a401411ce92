// UTF-8 decoding by Unicode's rule of maximal subparts (The Unicode Standard,
// section 3.9, U+FFFD substitution of maximal subparts): each ill-formed part
// of the text is one unit, as long as the longest start of a well-formed
// sequence it begins with, and never shorter than one byte.
#pragma once

#include <cstdint>

namespace text {

constexpr uint32_t kIllFormed = 0xFFFFFFFF;

// The code point at p, or kIllFormed, advancing p past it; at the string's
// terminating zero, 0 without advancing. A zero byte is never a continuation
// byte, so nothing past the terminator is read.
inline uint32_t next_code_point(const char *&p)
{
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const unsigned c = s[0];
    if (c < 0x80) {
        if (c != 0)
            p++;
        return c;
    }
    // Continuation bytes needed, the first one's range and the code point's
    // bits of the lead byte.
    int need;
    unsigned lo = 0x80, hi = 0xBF;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0F;
        if (c == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        p++;
        return kIllFormed; // a continuation byte, C0, C1 or F5 to FF
    }
    int used = 1;
    for (; used <= need; used++) {
        const unsigned b = s[used];
        if (b < lo || b > hi) {
            p += used;
            return kIllFormed;
        }
        cp = cp << 6 | (b & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    p += used;
    return cp;
}

} // namespace text
