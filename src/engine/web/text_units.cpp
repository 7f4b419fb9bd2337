/*
 * Converts between raw bytes and %XX escapes, and walks UTF-8 text one sequence at a time. Length
 * counting and validation share one strict decoder, sequence_at, and differ only in what they do
 * when it returns 0: the count steps over one byte, the validator gives up.
 */
#include "engine/web/text_units.hpp"

namespace zk {

namespace {

// Spelled out as ASCII ranges, so the result doesn't depend on the locale as isalnum would.
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// Length of the well-formed UTF-8 sequence at `i` and its code point; 0 when none.
size_t sequence_at(std::string_view s, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // The mask keeps the lead byte's payload bits, and each continuation byte adds six more.
        // E2 82 AC starts at 2, becomes 0x82, then 0x20AC. Leads C0 and C1 are left out above
        // because they could only begin overlong forms.
        n = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The bit pattern alone lets bad values through: E0 80 80 decodes to 0 (overlong), ED A0 80 to
    // the surrogate 0xD800, and F4 90 80 80 to 0x110000, past the last code point.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

std::string url_escape(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: a negative char would index outside the hex table. The bytes C3
    // A9 become "%C3%A9".
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string url_unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // Skips the two digits, so decoded output is not scanned again: "%2541" yields
                // "%41", not "A". A '+' is copied unchanged.
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

size_t utf16_length(std::string_view s) {
    size_t units = 0;
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t n = sequence_at(s, i, cp);
        if (n == 0) {
            ++units, ++i; // a stray byte decodes to one replacement character
            continue;
        }
        units += cp >= 0x10000 ? 2 : 1;
        i += n;
    }
    return units;
}

bool valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t n = sequence_at(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

} // namespace zk
