#include "shell/gtk/event_lanes.hpp"

#include "core/json.hpp"
#include "shell/gtk/navigation.hpp"

namespace lumoth::gtk {

namespace {

// Fixed function bodies: the events and payloads go in as arguments, so the
// page does not compile a new script per dispatch.
constexpr const char *kDispatchBody =
    "const lumoth = window.__LUMOTH_INTERNALS__; if (lumoth) lumoth._dispatch(event, JSON.parse(payload));";
// `events` is one JSON array, read in one go: each event's name, then its payload.
constexpr const char *kDispatchAllBody =
    "const lumoth = window.__LUMOTH_INTERNALS__; if (lumoth) { const all = JSON.parse(events);"
    " for (let i = 0; i < all.length; i += 2) lumoth._dispatch(all[i], all[i + 1]); }";

// A string variant of JSON text, copied once. Trusted: it is UTF-8 without
// NUL bytes already, so GLib need not check a large text again.
GVariant *trusted_string(std::string_view text) {
  char *copy = g_strndup(text.data(), text.size());
  return g_variant_new_from_data(G_VARIANT_TYPE_STRING, copy, text.size() + 1, TRUE, g_free, copy);
}

// The arguments are sunk and let go here, whatever WebKit does with a floating one.
void call(WebKitWebView *view, const char *body, GVariant *arguments, gpointer in_flight,
          GAsyncReadyCallback done) {
  g_variant_ref_sink(arguments);
  webkit_web_view_call_async_javascript_function(view, body, -1, arguments, nullptr, nullptr, nullptr, done,
                                                 in_flight);
  g_variant_unref(arguments);
}

} // namespace

void EventLanes::send(WebKitWebView *view, const std::string &event, std::string_view payload_json,
                      std::shared_ptr<Delivery> delivery) {
  Lane &lane = lanes_[view];
  lane.view = view;
  if (lane.busy) {
    lane.queued.push_back({event, std::string(payload_json), std::move(delivery)});
    return;
  }
  dispatch_one(lane, event, payload_json, std::move(delivery));
}

void EventLanes::dispatch_one(Lane &lane, const std::string &event, std::string_view payload_json,
                              std::shared_ptr<Delivery> delivery) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&builder, "{sv}", "payload", trusted_string(payload_json));
  lane.busy = true;
  auto *in_flight = new InFlight{&lane, {}};
  in_flight->deliveries.push_back(std::move(delivery));
  call(lane.view, kDispatchBody, g_variant_builder_end(&builder), in_flight, on_dispatched);
}

void EventLanes::dispatch_queued(Lane &lane) {
  std::vector<Queued> queued = std::move(lane.queued);
  lane.queued.clear();
  // The page may have been led away meanwhile: its events stop here.
  if (!shows_own_page(lane.view)) return;
  if (queued.size() == 1) {
    return dispatch_one(lane, queued[0].event, queued[0].payload, std::move(queued[0].delivery));
  }
  std::size_t bytes = 2;
  for (const Queued &q : queued)
    bytes += q.event.size() + q.payload.size() + 4;
  std::string events;
  events.reserve(bytes);
  auto *in_flight = new InFlight{&lane, {}};
  in_flight->deliveries.reserve(queued.size());
  events += '[';
  for (Queued &q : queued) {
    if (events.size() > 1) events += ',';
    // Written as JSON: any page may emit an event under any name, and one
    // name that broke the array would lose the whole batch.
    events += Json(q.event).dump(-1, ' ', false, Json::error_handler_t::replace);
    events += ',';
    events += q.payload;
    in_flight->deliveries.push_back(std::move(q.delivery));
  }
  events += ']';
  queued.clear(); // the copies go before the page's copy is made
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "events", trusted_string(events));
  lane.busy = true;
  call(lane.view, kDispatchAllBody, g_variant_builder_end(&builder), in_flight, on_dispatched);
}

// WebKit answers on the main thread once the web process has run the
// dispatch (or failed to).
void EventLanes::on_dispatched(GObject *view, GAsyncResult *result, gpointer data) {
  if (JSCValue *value =
          webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(value);
  std::unique_ptr<InFlight> done(static_cast<InFlight *>(data));
  Lane &lane = *done->lane;
  lane.busy = false;
  // The next dispatch goes before the producers hear of this one, so that
  // what they send on hearing it waits for it rather than overtaking it.
  if (!lane.queued.empty()) dispatch_queued(lane);
}

} // namespace lumoth::gtk
