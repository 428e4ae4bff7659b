#pragma once
// Code points, UTF-8 and percent-encoding as URLs use them.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumoth::url {

// UTF-8 to code points; each invalid sequence becomes U+FFFD the way a
// browser's decoder does it, so no input is ever refused here.
std::u32string decode_utf8(std::string_view bytes);
void append_utf8(std::string &out, char32_t code_point);
std::string encode_utf8(std::u32string_view code_points);

// The percent-encode sets, each a superset of the one before it.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

bool in_encode_set(std::uint8_t byte, EncodeSet set);
// Appends the UTF-8 bytes of `code_point`, percent-encoding those in `set`.
void append_percent_encoded(std::string &out, char32_t code_point, EncodeSet set);
std::string percent_encode(std::u32string_view code_points, EncodeSet set);
// "%41" becomes "A"; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view bytes);

inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alpha(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_ascii_alphanumeric(char32_t c) { return is_ascii_digit(c) || is_ascii_alpha(c); }
inline bool is_ascii_hex(char32_t c) {
  return is_ascii_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
inline char32_t ascii_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
int hex_value(char32_t c);

} // namespace lumoth::url
