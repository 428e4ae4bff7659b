// Domain to ASCII through libidn2.

#include <idn2.h>

#include <algorithm>
#include <memory>

#include "core/url/encoding.hpp"
#include "core/url/host.hpp"

namespace lumoth::url {
namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
  return out;
}

bool has_ace_label(std::string_view lowered) {
  for (std::size_t start = 0;;) {
    if (lowered.substr(start).starts_with("xn--")) return true;
    const std::size_t dot = lowered.find('.', start);
    if (dot == std::string_view::npos) return false;
    start = dot + 1;
  }
}

std::optional<std::string> idna_to_ascii(std::string_view domain) {
  const std::string input(domain);
  char *output = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t *>(input.c_str()),
                                reinterpret_cast<std::uint8_t **>(&output), IDN2_NONTRANSITIONAL);
  std::unique_ptr<char, decltype(&idn2_free)> owned(output, idn2_free);
  if (rc != IDN2_OK) return std::nullopt;
  return std::string(output);
}

} // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  // ASCII code points map at most to their lower case, so a forbidden one
  // stays forbidden; refusing it here also keeps NUL away from libidn2.
  if (std::any_of(domain.begin(), domain.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 &&
               is_forbidden_domain_code_point(static_cast<unsigned char>(c));
      }))
    return std::nullopt;
  std::string result;
  if (is_ascii(domain) && !has_ace_label(ascii_lowercase(domain))) {
    // Plain ASCII labels only change case.
    result = ascii_lowercase(domain);
  } else {
    auto converted = idna_to_ascii(domain);
    if (!converted) return std::nullopt;
    result = std::move(*converted);
  }
  if (result.empty()) return std::nullopt;
  if (std::any_of(result.begin(), result.end(),
                  [](char c) { return is_forbidden_domain_code_point(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  return result;
}

} // namespace lumoth::url
