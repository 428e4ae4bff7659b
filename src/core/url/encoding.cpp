/*
 * Converts between UTF-8 bytes and code points, and applies and removes percent-encoding for URLs.
 * percent_encode turns each code point into UTF-8 with append_utf8 and escapes the bytes that
 * in_encode_set selects, so non-ASCII text always comes out escaped. percent_decode works on raw
 * bytes and may yield bytes that are not UTF-8, which decode_utf8 then turns into U+FFFD.
 */
#include "core/url/encoding.hpp"

namespace lumoth::url {

std::u32string decode_utf8(std::string_view bytes) {
  // The decoder of the Encoding Standard: a bad sequence is replaced by one
  // U+FFFD and the byte that broke it is looked at again.
  constexpr char32_t kReplacement = 0xFFFD;
  std::u32string out;
  // Each byte yields at most one code point, so the input's size is enough.
  out.reserve(bytes.size());
  char32_t code_point = 0;
  int needed = 0, seen = 0;
  std::uint8_t lower = 0x80, upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (needed == 0) {
      ++i;
      if (byte <= 0x7F) {
        out.push_back(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
        code_point = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // E0 and F0 raise the lowest allowed second byte, refusing overlong forms. ED lowers the
        // highest, refusing surrogates, and F4 caps the result at U+10FFFF. Only the first
        // continuation byte is narrowed, because the bounds are reset after it.
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2;
        code_point = byte & 0xF;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3;
        code_point = byte & 0x7;
      } else {
        // C0, C1, F5 to FF and a stray continuation byte each give one U+FFFD.
        out.push_back(kReplacement);
      }
      continue;
    }
    // For example, E2 followed by 41: the 41 ends the sequence with one U+FFFD and is then decoded
    // again as "A".
    if (byte < lower || byte > upper) {
      code_point = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out.push_back(kReplacement);
      continue; // the same byte again, as a new start
    }
    ++i;
    lower = 0x80;
    upper = 0xBF;
    code_point = (code_point << 6) | (byte & 0x3F);
    if (++seen == needed) {
      out.push_back(code_point);
      code_point = 0;
      needed = seen = 0;
    }
  }
  // Input that stops inside a sequence adds one final U+FFFD, however many bytes were missing.
  if (needed != 0) out.push_back(kReplacement);
  return out;
}

void append_utf8(std::string &out, char32_t c) {
  // The length follows the value. U+00E9 gives C3 A9 (0xC0 | 0xE9 >> 6, then 0x80 | 0x29).
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points)
    append_utf8(out, c);
  return out;
}

bool in_encode_set(std::uint8_t b, EncodeSet set) {
  // Controls, DEL and every byte of a multi-byte UTF-8 sequence are in all sets.
  if (b <= 0x1F || b > 0x7E) return true;
  switch (set) {
  case EncodeSet::c0_control:
    return false;
  case EncodeSet::fragment:
    return b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
  case EncodeSet::query:
    return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
  case EncodeSet::special_query:
    return in_encode_set(b, EncodeSet::query) || b == '\'';
  case EncodeSet::path:
    return in_encode_set(b, EncodeSet::query) || b == '?' || b == '^' || b == '`' || b == '{' || b == '}';
  case EncodeSet::userinfo:
    // The range '[' to ']' also takes in the backslash.
    return in_encode_set(b, EncodeSet::path) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' ||
           (b >= '[' && b <= ']') || b == '|';
  }
  // Reached only for a value outside the enum, which is then encoded.
  return true;
}

void append_percent_encoded(std::string &out, char32_t code_point, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  append_utf8(bytes, code_point);
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (in_encode_set(b, set)) {
      out.push_back('%');
      // The hex digits are upper case, so U+00E9 gives "%C3%A9".
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
}

std::string percent_encode(std::u32string_view code_points, EncodeSet set) {
  std::string out;
  for (char32_t c : code_points)
    append_percent_encoded(out, c, set);
  return out;
}

int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

std::string percent_decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The test i + 2 < size makes sure both hex digits exist. "%4" at the end and "%zz" are copied
    // unchanged.
    if (bytes[i] == '%' && i + 2 < bytes.size() && is_ascii_hex(static_cast<unsigned char>(bytes[i + 1])) &&
        is_ascii_hex(static_cast<unsigned char>(bytes[i + 2]))) {
      out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(bytes[i + 1])) * 16 +
                                      hex_value(static_cast<unsigned char>(bytes[i + 2]))));
      i += 2;
    } else {
      out.push_back(bytes[i]);
    }
  }
  return out;
}

} // namespace lumoth::url
