#include "shell/gtk/page_scheme.hpp"

#include <libsoup/soup.h>

#include <optional>
#include <string>

#include "core/page_address.hpp"
#include "core/page_files.hpp"

namespace lumoth::gtk {
namespace {

// Every request is finished, a refused one with an error.
void refuse(WebKitURISchemeRequest *request, const char *why) {
  GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest *request, gpointer config_ptr) {
  const auto &config = *static_cast<const BuiltInConfiguration *>(config_ptr);
  const char *uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_page_address(uri)) return refuse(request, "not one of the program's pages");
  const char *method = webkit_uri_scheme_request_get_http_method(request);
  if (method && g_strcmp0(method, "GET") != 0) return refuse(request, "the pages are only read");
  const std::string path = webkit_uri_scheme_request_get_path(request);
  std::optional<std::string> content = config.page_files.read(path);
  GBytes *bytes = content ? g_bytes_new(content->data(), content->size()) : g_bytes_new(nullptr, 0);
  GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (content) {
    const std::string type(content_type(path));
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    if (type.starts_with("text/html")) {
      soup_message_headers_append(headers, "Content-Security-Policy", config.content_security_policy.c_str());
    }
  } else {
    webkit_uri_scheme_response_set_status(response, 404, "Not Found");
    webkit_uri_scheme_response_set_content_type(response, "text/plain");
  }
  // The documents are read afresh; every other file is built into the program
  // and cannot change while it runs. Cached, it is loaded once for all three
  // pages, which then share one decoded copy of each image (a cool-cat frame
  // is 0.4 MB decoded, a pet's pose strip 1 MB) and one parsed style sheet.
  const bool document = !content || content_type(path).starts_with("text/html");
  soup_message_headers_append(headers, "Cache-Control",
                              document ? "no-store" : "max-age=31536000, immutable");
  webkit_uri_scheme_response_set_http_headers(response, headers); // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

} // namespace

void register_page_scheme(WebKitWebContext *context, const BuiltInConfiguration &config) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, serve,
                                         const_cast<BuiltInConfiguration *>(&config), nullptr);
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

} // namespace lumoth::gtk
