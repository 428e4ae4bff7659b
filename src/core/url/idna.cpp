// Domain to ASCII: UTS #46 through ICU, with the options URLs use
// (CheckBidi, CheckJoiners, nontransitional; no CheckHyphens, no
// UseSTD3ASCIIRules, no VerifyDnsLength).
//
// ICU, not libidn2: libidn2 always applies IDNA2008's own rules on top of
// UTS #46 (hyphen positions, label and name lengths, and it refuses symbols
// such as U+2603 that UTS #46 accepts), so it cannot give the URL
// Standard's answer. ICU reports those checks as separate error bits, and
// the ones URLs leave off are ignored below.

#include <unicode/uidna.h>

#include <algorithm>
#include <memory>

#include "core/url/encoding.hpp"
#include "core/url/host.hpp"

namespace lumoth::url {
namespace {

// Errors of the checks that URLs switch off: VerifyDnsLength and CheckHyphens.
constexpr std::uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// U+1E9E maps to U+00DF since Unicode 15.1's IDNA table; older ICU data
// still maps it to "ss".
constexpr char32_t kCapitalSharpS = 0x1E9E;
constexpr char32_t kSharpS = 0xDF;

const UIDNA *uts46() {
  // Immutable once opened, so one instance serves every thread.
  static const std::unique_ptr<UIDNA, decltype(&uidna_close)> instance(
      [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA *idna = uidna_openUTS46(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
        return U_SUCCESS(status) ? idna : nullptr;
      }(),
      uidna_close);
  return instance.get();
}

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

// Without CheckHyphens a label must still not begin with "xn--" once
// decoded ("xn--xn---jua"); ICU 72 reports that only as a hyphen error.
bool decodes_to_ace_prefix(const UIDNA *idna, const std::string &ascii) {
  std::string unicode(ascii.size() * 4 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length =
      uidna_nameToUnicodeUTF8(idna, ascii.data(), static_cast<int32_t>(ascii.size()), unicode.data(),
                              static_cast<int32_t>(unicode.size()), &info, &status);
  if (U_FAILURE(status)) return true;
  unicode.resize(static_cast<std::size_t>(length));
  return has_ace_label(unicode);
}

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA *idna = uts46();
  if (idna == nullptr) return std::nullopt;
  std::string input;
  for (char32_t c : decode_utf8(domain))
    append_utf8(input, c == kCapitalSharpS ? kSharpS : c);
  std::string output(input.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, input.data(), static_cast<int32_t>(input.size()), output.data(),
                               static_cast<int32_t>(output.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      output.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
    output.resize(static_cast<std::size_t>(length));
    if ((info.errors & UIDNA_ERROR_HYPHEN_3_4) != 0 && decodes_to_ace_prefix(idna, output))
      return std::nullopt;
    return output;
  }
  return std::nullopt;
}

} // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  // ASCII code points map at most to their lower case, so a forbidden one
  // stays forbidden; refusing it first also keeps NUL out of ICU.
  if (std::any_of(domain.begin(), domain.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x80 && is_forbidden_domain_code_point(b);
      }))
    return std::nullopt;
  std::string result;
  if (is_ascii(domain) && !has_ace_label(ascii_lowercase(domain))) {
    // Plain ASCII labels only change case.
    result = ascii_lowercase(domain);
  } else {
    auto converted = uts46_to_ascii(domain);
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
