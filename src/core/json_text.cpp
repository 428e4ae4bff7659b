#include "core/json_text.hpp"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/json_depth.hpp"

namespace lumoth {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether any of the eight bytes of `w` is a quote, a backslash, a control
// character or not ASCII: only then does a string need a closer look.
bool needs_look(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  const std::uint64_t below_space = (w - 0x20 * ones) & ~w & highs;
  return ((w & highs) | below_space | has_zero(w ^ ('"' * ones)) | has_zero(w ^ ('\\' * ones))) != 0;
}

// A position in a text, and the steps both readers below take alike.
class Cursor {
public:
  Cursor(const char *begin, const char *end) : p_(begin), end_(end) {}

  const char *at() const { return p_; }
  void space() {
    while (p_ != end_ && is_space(*p_))
      ++p_;
  }
  // Past `c` when it is next.
  bool take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

protected:
  const char *p_;
  const char *const end_;
};

// One pass over the text; nothing is built. Nesting recurses, at most
// kJsonDepthLimit levels deep.
class Checker : public Cursor {
public:
  using Cursor::Cursor;

  // The one value, whitespace around it; `first` and `last` are its ends.
  bool document(const char *&first, const char *&last) {
    space();
    first = p_;
    if (!value(0)) return false;
    last = p_;
    space();
    return p_ == end_;
  }

private:
  bool value(std::size_t depth) {
    if (p_ == end_) return false;
    switch (*p_) {
    case '{':
      return object(depth + 1);
    case '[':
      return array(depth + 1);
    case '"':
      return string();
    case 't':
      return word("true");
    case 'f':
      return word("false");
    case 'n':
      return word("null");
    default:
      return number();
    }
  }

  bool object(std::size_t depth) {
    if (depth > kJsonDepthLimit) return false;
    ++p_;
    space();
    if (take('}')) return true;
    do {
      space();
      if (p_ == end_ || *p_ != '"' || !string()) return false;
      space();
      if (!take(':')) return false;
      space();
      if (!value(depth)) return false;
      space();
    } while (take(','));
    return take('}');
  }

  bool array(std::size_t depth) {
    if (depth > kJsonDepthLimit) return false;
    ++p_;
    space();
    if (take(']')) return true;
    do {
      space();
      if (!value(depth)) return false;
      space();
    } while (take(','));
    return take(']');
  }

  bool string() {
    ++p_; // the opening quote
    for (;;) {
      while (end_ - p_ >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p_, 8);
        if (needs_look(w)) break;
        p_ += 8;
      }
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (!escape()) return false;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        ++p_;
      } else if (!utf8()) {
        return false;
      }
    }
  }

  bool escape() {
    ++p_;
    if (p_ == end_) return false;
    const char c = *p_++;
    if (c != 'u') return std::strchr("\"\\/bfnrt", c) != nullptr && c != '\0';
    std::uint32_t unit = 0;
    if (!hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false; // a low surrogate alone
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    // A high surrogate stands only before a low one.
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
    p_ += 2;
    std::uint32_t low = 0;
    return hex4(low) && low >= 0xDC00 && low <= 0xDFFF;
  }

  bool hex4(std::uint32_t &unit) {
    if (end_ - p_ < 4) return false;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      unit <<= 4;
      if (is_digit(c)) {
        unit |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // One UTF-8 sequence of two to four bytes: no overlong forms, no
  // surrogates, nothing past U+10FFFF.
  bool utf8() {
    const auto lead = static_cast<unsigned char>(*p_);
    int more = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end_ - p_ <= more) return false;
    const auto second = static_cast<unsigned char>(p_[1]);
    if (second < low || second > high) return false;
    for (int i = 2; i <= more; ++i) {
      const auto next = static_cast<unsigned char>(p_[i]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    p_ += more + 1;
    return true;
  }

  bool number() {
    const char *start = p_;
    take('-');
    if (take('0')) {
      // no leading zeros
    } else if (!digits()) {
      return false;
    }
    if (take('.') && !digits()) return false;
    bool exponent = false;
    if (take('e') || take('E')) {
      exponent = true;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    // A number too large for a double is refused, as every JSON reader here
    // refuses it; without an exponent only a very long one can be.
    if (!exponent && p_ - start <= 300) return true;
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string token(start, p_);
    return std::isfinite(strtod_l(token.c_str(), nullptr, c_locale));
  }

  bool digits() {
    const char *start = p_;
    while (p_ != end_ && is_digit(*p_))
      ++p_;
    return p_ != start;
  }

  bool word(std::string_view w) {
    if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }
};

// Steps over parts of a text already checked, so only quotes, brackets and
// separators matter.
class Skipper : public Cursor {
public:
  explicit Skipper(std::string_view text) : Cursor(text.data(), text.data() + text.size()) {}

  // A string, from its opening quote to past its closing one.
  void string() {
    ++p_;
    for (;;) {
      const auto *quote = static_cast<const char *>(std::memchr(p_, '"', end_ - p_));
      const char *before = quote;
      while (before > p_ && before[-1] == '\\')
        --before;
      p_ = quote + 1;
      if ((quote - before) % 2 == 0) return; // not escaped
    }
  }
  void value() {
    if (*p_ == '"') return string();
    if (*p_ != '{' && *p_ != '[') {
      while (p_ != end_ && *p_ != ',' && *p_ != '}' && *p_ != ']' && !is_space(*p_))
        ++p_;
      return;
    }
    std::size_t depth = 0;
    do {
      switch (*p_) {
      case '"':
        string();
        continue;
      case '{':
      case '[':
        ++depth;
        break;
      case '}':
      case ']':
        --depth;
        break;
      default:
        break;
      }
      ++p_;
    } while (depth > 0);
  }
};

// Whether the key token `quoted` (with its quotes) names `key`.
bool names(std::string_view quoted, std::string_view key) {
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return inner == key;
  return Json::parse(quoted).get_ref<const std::string &>() == key;
}

} // namespace

std::optional<JsonText> JsonText::check(std::string text) {
  auto storage = std::make_shared<const std::string>(std::move(text));
  const char *begin = storage->data();
  // A NUL byte ends the text, as it ends the input of the JSON library the
  // program has always read texts with: what follows it is not read.
  const char *end = begin + storage->size();
  if (const void *nul = std::memchr(begin, '\0', end - begin)) end = static_cast<const char *>(nul);
  if (end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) begin += 3;
  const char *first = nullptr;
  const char *last = nullptr;
  if (!Checker(begin, end).document(first, last)) return std::nullopt;
  return JsonText(storage, std::string_view(first, last - first));
}

JsonText JsonText::of(const Json &value) {
  auto storage =
      std::make_shared<const std::string>(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  return JsonText(storage, *storage);
}

Json JsonText::tree() const { return parse_bounded(view_); }

std::optional<JsonText> JsonText::member(std::string_view key) const { return members({key}).front(); }

std::vector<std::optional<JsonText>> JsonText::members(std::initializer_list<std::string_view> keys) const {
  std::vector<std::optional<JsonText>> found(keys.size());
  if (!is_object()) return found;
  Skipper s(view_);
  s.take('{');
  s.space();
  if (s.take('}')) return found;
  do {
    s.space();
    const char *key_start = s.at();
    s.string();
    const std::string_view quoted(key_start, s.at() - key_start);
    s.space();
    s.take(':');
    s.space();
    const char *value_start = s.at();
    s.value();
    std::size_t i = 0;
    for (std::string_view key : keys) {
      if (names(quoted, key))
        found[i] = JsonText(storage_, std::string_view(value_start, s.at() - value_start));
      ++i;
    }
    s.space();
  } while (s.take(','));
  return found;
}

} // namespace lumoth
