// libFuzzer target for the URL parser and the address check: no crash, no
// sanitizer report, and a serialisation parses back to itself.
//   tools/fuzz-url.sh [seconds]

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/server_address.hpp"
#include "core/url/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  if (const auto url = lumoth::url::parse_url(input)) {
    const std::string href = url->href();
    const auto again = lumoth::url::parse_url(href);
    if (!again || again->href() != href || again->record() != url->record()) std::abort();
  }
  if (const auto normal = lumoth::validate_server(input)) {
    // The normal form is accepted again, unchanged.
    const auto again = lumoth::validate_server(*normal);
    if (!again || *again != *normal) std::abort();
  }
  return 0;
}
