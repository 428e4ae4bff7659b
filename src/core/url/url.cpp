/*
 * Parses text into a URL record and serialises it back without a base URL. parse_url builds a
 * Parser, whose constructor trims and strips the input once. run then feeds step one code point at
 * a time, plus one final kEnd, and each state either consumes the code point, moves pointer_ back
 * so the next state rereads it, or moves it forward to skip one. buffer_ is shared by the
 * authority, host, port and query states, each of which clears it before handing on. The Url
 * getters rebuild text from the finished record, and kSpecialSchemes feeds both is_special_scheme
 * and default_port.
 */
#include "core/url/url.hpp"

#include <array>
#include <cstddef>
#include <utility>

#include "core/url/encoding.hpp"

namespace lumoth::url {
namespace {

// Returned by at() for every index outside the input, so the step at pointer_ == size lets each
// state finish its pending buffer.
constexpr char32_t kEnd = 0xFFFFFFFF; // past the last code point
constexpr std::uint32_t kMaxPort = 65535;

struct SchemePort {
  std::string_view scheme;
  std::optional<std::uint16_t> port;
};
// "file" is special but has no default port, so default_port("file") gives nothing and file URLs
// never drop a port as a default.
constexpr std::array<SchemePort, 6> kSpecialSchemes = {{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// Covers U+0000 to U+001F and the space itself.
bool is_c0_control_or_space(char32_t c) { return c <= 0x20; }
bool is_tab_or_newline(char32_t c) { return c == 0x09 || c == 0x0A || c == 0x0D; }

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
  return out;
}

// Compares the lowered text, so "%2E" counts as a single dot too.
bool is_single_dot(std::string_view segment) { return segment == "." || ascii_lowercase(segment) == "%2e"; }

bool is_double_dot(std::string_view segment) {
  const std::string s = ascii_lowercase(segment);
  return s == ".." || s == "%2e." || s == ".%2e" || s == "%2e%2e";
}

// Accepts "C|" as well as "C:"; the normalized form below accepts only the colon.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// The input with leading and trailing C0 controls and spaces dropped and
// every tab and line break removed.
std::u32string clean_input(std::string_view text) {
  const std::u32string all = decode_utf8(text);
  std::size_t begin = 0, end = all.size();
  while (begin < end && is_c0_control_or_space(all[begin]))
    ++begin;
  while (end > begin && is_c0_control_or_space(all[end - 1]))
    --end;
  std::u32string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    if (!is_tab_or_newline(all[i])) out.push_back(all[i]);
  }
  return out;
}

// The basic URL parser's state machine, for the case without a base URL and
// without a state override.
class Parser {
public:
  explicit Parser(std::string_view text) : input_(clean_input(text)) {}

  std::optional<UrlRecord> run() {
    const auto size = static_cast<std::ptrdiff_t>(input_.size());
    // Runs up to pointer_ == size inclusive. A state that decrements pointer_ has the same code
    // point read again in its new state, and any false from step fails the whole parse.
    for (pointer_ = 0; pointer_ <= size; ++pointer_) {
      if (!step(at(pointer_))) return std::nullopt;
    }
    // opaque_path_ is only engaged by the scheme state, so it alone decides which alternative the
    // record's path variant holds.
    if (opaque_path_) {
      url_.path = std::move(*opaque_path_);
    } else {
      url_.path = std::move(path_);
    }
    return std::move(url_);
  }

private:
  enum class State {
    scheme_start,
    scheme,
    special_authority_slashes,
    special_authority_ignore_slashes,
    path_or_authority,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
  };

  char32_t at(std::ptrdiff_t i) const {
    return i >= 0 && i < static_cast<std::ptrdiff_t>(input_.size()) ? input_[static_cast<std::size_t>(i)]
                                                                    : kEnd;
  }
  // url_.scheme stays empty until the scheme state ends, so this is false while the scheme is
  // being read.
  bool special() const { return is_special_scheme(url_.scheme); }
  bool ends_authority(char32_t c) const {
    return c == kEnd || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
  }
  bool is_path_separator(char32_t c) const { return c == '/' || (special() && c == '\\'); }

  void shorten_path() {
    if (path_.empty()) return;
    if (url_.scheme == "file" && path_.size() == 1 && is_normalized_windows_drive_letter(path_[0])) return;
    path_.pop_back();
  }

  bool step(char32_t c) {
    switch (state_) {
    case State::scheme_start:
      // Without a base URL, text that does not start with a scheme is no URL.
      if (!is_ascii_alpha(c)) return false;
      scheme_.push_back(static_cast<char>(ascii_lower(c)));
      state_ = State::scheme;
      return true;

    case State::scheme:
      if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
        scheme_.push_back(static_cast<char>(ascii_lower(c)));
        return true;
      }
      // Any other code point, or reaching kEnd before a ':', means the text has no scheme and the
      // parse fails.
      if (c != ':') return false;
      url_.scheme = std::move(scheme_);
      if (url_.scheme == "file") {
        state_ = State::file;
      } else if (special()) {
        state_ = State::special_authority_slashes;
      } else if (at(pointer_ + 1) == '/') {
        state_ = State::path_or_authority;
        ++pointer_;
      } else {
        opaque_path_.emplace();
        state_ = State::opaque_path;
      }
      return true;

    case State::special_authority_slashes:
      // Given "//", both slashes are consumed; otherwise the current code point is reread. The
      // next state skips any run of '/' and '\', so "http:a" and "http:\\a" both reach the
      // authority at "a".
      state_ = State::special_authority_ignore_slashes;
      if (c == '/' && at(pointer_ + 1) == '/') {
        ++pointer_;
      } else {
        --pointer_;
      }
      return true;

    case State::special_authority_ignore_slashes:
      if (c != '/' && c != '\\') {
        state_ = State::authority;
        --pointer_;
      }
      return true;

    case State::path_or_authority:
      if (c == '/') {
        state_ = State::authority;
      } else {
        state_ = State::path;
        --pointer_;
      }
      return true;

    case State::authority:
      if (c == '@') {
        // buffer_ holds only the text since the previous '@', so "a@b@c" yields the username
        // "a%40b".
        if (at_sign_seen_) buffer_.insert(0, U"%40");
        at_sign_seen_ = true;
        for (char32_t b : buffer_) {
          // Only the first ':' of all userinfo splits username from password; later colons are
          // encoded into the password.
          if (b == ':' && !password_token_seen_) {
            password_token_seen_ = true;
            continue;
          }
          append_percent_encoded(password_token_seen_ ? url_.password : url_.username, b,
                                 EncodeSet::userinfo);
        }
        buffer_.clear();
      } else if (ends_authority(c)) {
        if (at_sign_seen_ && buffer_.empty()) return false;
        // Read the same text again as the host.
        pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
        buffer_.clear();
        state_ = State::host;
      } else {
        buffer_.push_back(c);
      }
      return true;

    case State::host:
      // A colon between '[' and ']' belongs to an IPv6 address, not to a port.
      if (c == ':' && !inside_brackets_) {
        if (buffer_.empty()) return false;
        if (!take_host()) return false;
        state_ = State::port;
      } else if (ends_authority(c)) {
        // Leaves the terminator for path_start to read.
        --pointer_;
        if (special() && buffer_.empty()) return false;
        if (!take_host()) return false;
        state_ = State::path_start;
      } else {
        if (c == '[') inside_brackets_ = true;
        if (c == ']') inside_brackets_ = false;
        buffer_.push_back(c);
      }
      return true;

    case State::port:
      if (is_ascii_digit(c)) {
        buffer_.push_back(c);
        return true;
      }
      if (!ends_authority(c)) return false;
      if (!buffer_.empty()) {
        std::uint32_t port = 0;
        for (char32_t d : buffer_) {
          // Checked after every digit, so the sum never wraps: "65536" fails, while "080" gives
          // 80, which http then drops as its default.
          port = port * 10 + (d - '0');
          if (port > kMaxPort) return false;
        }
        const auto value = static_cast<std::uint16_t>(port);
        if (default_port(url_.scheme) == value) {
          url_.port.reset();
        } else {
          url_.port = value;
        }
        buffer_.clear();
      }
      state_ = State::path_start;
      --pointer_;
      return true;

    case State::file:
      url_.scheme = "file";
      // Every file URL gets a host, empty unless file_host sets one.
      url_.host = Host{};
      if (c == '/' || c == '\\') {
        state_ = State::file_slash;
      } else {
        state_ = State::path;
        --pointer_;
      }
      return true;

    case State::file_slash:
      if (c == '/' || c == '\\') {
        state_ = State::file_host;
      } else {
        state_ = State::path;
        --pointer_;
      }
      return true;

    case State::file_host:
      if (c == kEnd || c == '/' || c == '\\' || c == '?' || c == '#') {
        --pointer_;
        const std::string text = encode_utf8(buffer_);
        if (is_windows_drive_letter(text)) {
          // "file://C:/" names a drive, not a host.
          path_buffer_ = text;
          buffer_.clear();
          state_ = State::path;
        } else if (buffer_.empty()) {
          url_.host = Host{};
          state_ = State::path_start;
        } else {
          auto host = parse_host(buffer_, false);
          if (!host) return false;
          // A "localhost" domain becomes the empty host.
          if (host->kind == Host::Kind::domain && host->name == "localhost") host = Host{};
          url_.host = std::move(*host);
          buffer_.clear();
          state_ = State::path_start;
        }
      } else {
        buffer_.push_back(c);
      }
      return true;

    case State::path_start:
      // Special schemes consume one leading '/' or '\'. For the others, '?' and '#' start the
      // query or fragment directly, and kEnd leaves the path an empty list.
      if (special()) {
        state_ = State::path;
        if (c != '/' && c != '\\') --pointer_;
      } else if (c == '?') {
        url_.query.emplace();
        state_ = State::query;
      } else if (c == '#') {
        url_.fragment.emplace();
        state_ = State::fragment;
      } else if (c != kEnd) {
        state_ = State::path;
        if (c != '/') --pointer_;
      }
      return true;

    case State::path:
      if (c == kEnd || is_path_separator(c) || c == '?' || c == '#') {
        if (is_double_dot(path_buffer_)) {
          shorten_path();
          if (!is_path_separator(c)) path_.emplace_back();
        } else if (is_single_dot(path_buffer_)) {
          if (!is_path_separator(c)) path_.emplace_back();
        } else {
          if (url_.scheme == "file" && path_.empty() && is_windows_drive_letter(path_buffer_))
            path_buffer_[1] = ':';
          path_.push_back(std::move(path_buffer_));
        }
        path_buffer_.clear();
        if (c == '?') {
          url_.query.emplace();
          state_ = State::query;
        } else if (c == '#') {
          url_.fragment.emplace();
          state_ = State::fragment;
        }
      } else {
        append_percent_encoded(path_buffer_, c, EncodeSet::path);
      }
      return true;

    // An opaque path has no segments, so '.' and '..' are kept as written.
    case State::opaque_path:
      if (c == '?') {
        url_.query.emplace();
        state_ = State::query;
      } else if (c == '#') {
        url_.fragment.emplace();
        state_ = State::fragment;
      } else if (c == ' ') {
        // A space right before the query or fragment is kept visible, so
        // that removing those later cannot leave a trailing space.
        const char32_t next = at(pointer_ + 1);
        *opaque_path_ += next == '?' || next == '#' ? "%20" : " ";
      } else if (c != kEnd) {
        append_percent_encoded(*opaque_path_, c, EncodeSet::c0_control);
      }
      return true;

    case State::query:
      // The whole query is collected as code points and encoded once at its end, with a different
      // set for special schemes.
      if (c == '#' || c == kEnd) {
        *url_.query += percent_encode(buffer_, special() ? EncodeSet::special_query : EncodeSet::query);
        buffer_.clear();
        if (c == '#') {
          url_.fragment.emplace();
          state_ = State::fragment;
        }
      } else {
        buffer_.push_back(c);
      }
      return true;

    case State::fragment:
      // A later '#' is part of the fragment text.
      if (c != kEnd) append_percent_encoded(*url_.fragment, c, EncodeSet::fragment);
      return true;
    }
    return false;
  }

  bool take_host() {
    // Hosts of non-special schemes are parsed as opaque hosts.
    auto host = parse_host(buffer_, !special());
    if (!host) return false;
    url_.host = std::move(*host);
    buffer_.clear();
    return true;
  }

  std::u32string input_;
  std::ptrdiff_t pointer_ = 0;
  State state_ = State::scheme_start;
  UrlRecord url_;
  std::string scheme_;
  // Cleared by each state before the next one uses it, so no text leaks from one part into
  // another.
  std::u32string buffer_;   // authority, host, port and query text
  std::string path_buffer_; // the current path segment, percent-encoded
  std::vector<std::string> path_;
  std::optional<std::string> opaque_path_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  // Stays set across several '@', so colons in later userinfo parts go to the password.
  bool password_token_seen_ = false;
};

} // namespace

bool is_special_scheme(std::string_view scheme) {
  for (const auto &entry : kSpecialSchemes) {
    if (entry.scheme == scheme) return true;
  }
  return false;
}

// Gives nothing both for "file" and for schemes outside the table.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const auto &entry : kSpecialSchemes) {
    if (entry.scheme == scheme) return entry.port;
  }
  return std::nullopt;
}

std::optional<Url> parse_url(std::string_view input) {
  auto record = Parser(input).run();
  if (!record) return std::nullopt;
  return Url(std::move(*record));
}

bool Url::is_special() const { return is_special_scheme(record_.scheme); }

std::string Url::href() const {
  std::string out = protocol();
  const auto *segments = std::get_if<std::vector<std::string>>(&record_.path);
  if (record_.host) {
    out += "//";
    // The userinfo and '@' appear when either part is non-empty; the password's ':' appears only
    // with a password.
    if (!record_.username.empty() || !record_.password.empty()) {
      out += record_.username;
      if (!record_.password.empty()) out += ":" + record_.password;
      out += "@";
    }
    out += host();
  } else if (segments && segments->size() > 1 && segments->front().empty()) {
    // Keeps "web+demo:/.//not-a-host/" from reading back as a host.
    out += "/.";
  }
  out += pathname();
  if (record_.query) out += "?" + *record_.query;
  if (record_.fragment) out += "#" + *record_.fragment;
  return out;
}

std::string Url::hostname() const { return record_.host ? record_.host->serialize() : std::string(); }

std::string Url::host() const {
  if (!record_.host) return {};
  if (!record_.port) return hostname();
  return hostname() + ":" + port();
}

std::string Url::port() const { return record_.port ? std::to_string(*record_.port) : std::string(); }

// Each segment gets its own leading "/", so an empty list gives "" and ["a", ""] gives "/a/".
std::string Url::pathname() const {
  if (const auto *opaque = std::get_if<std::string>(&record_.path)) return *opaque;
  std::string out;
  for (const auto &segment : std::get<std::vector<std::string>>(record_.path))
    out += "/" + segment;
  return out;
}

std::string Url::search() const {
  // An empty query gives "", though href still writes its "?" because it checks only that the
  // query is present.
  return record_.query && !record_.query->empty() ? "?" + *record_.query : std::string();
}

std::string Url::hash() const {
  return record_.fragment && !record_.fragment->empty() ? "#" + *record_.fragment : std::string();
}

} // namespace lumoth::url
