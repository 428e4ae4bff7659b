/*
 * Parses an address with the URL parser and checks the parsed parts, not the raw text.
 */
#include "core/page_address.hpp"

#include "core/config.hpp"
#include "core/url/url.hpp"

namespace lumoth {

bool is_page_address(std::string_view address) {
  const std::optional<url::Url> parsed = url::parse_url(address);
  if (!parsed) return false;
  const url::UrlRecord &record = parsed->record();
  return record.scheme == kPageScheme && record.host && parsed->hostname() == kPageHost && !record.port &&
         record.username.empty() && record.password.empty() && !parsed->has_opaque_path();
}

bool is_browser_link(std::string_view address) {
  const std::optional<url::Url> parsed = url::parse_url(address);
  if (!parsed) return false;
  const url::UrlRecord &record = parsed->record();
  return (record.scheme == "http" || record.scheme == "https") && record.host &&
         !parsed->hostname().empty() && record.username.empty() && record.password.empty();
}

} // namespace lumoth
