#pragma once
// Text helpers the web layer shares with the game: URL escaping as forms and
// replies use it, and string lengths counted in 16-bit text units.

#include <string>
#include <string_view>

namespace zk {

/// Escapes every byte except the unreserved characters A-Z a-z 0-9 - . _ ~ as %XX
/// (upper-case hex), so text goes out as escaped UTF-8.
std::string url_escape(std::string_view text);
/// Decodes each %XX once; a '%' not followed by two hex digits stays as it is.
std::string url_unescape(std::string_view text);
/// Length of UTF-8 text in 16-bit units: one per code point, two for a code point
/// outside the basic plane. A byte that starts no valid sequence counts as one unit.
size_t utf16_length(std::string_view utf8);
/// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool valid_utf8(std::string_view text);

} // namespace zk
