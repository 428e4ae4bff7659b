#pragma once
// Events on their way into the pages, one lane per page: at most one
// dispatch is with a page's web process at a time, and the events that come
// meanwhile go together, in order, in the next one. Under a flood of relay
// messages a dispatch per message cost the web process far more than the
// handlers it ran, and kept its main loop too busy for the garbage
// collector's timers: old garbage piled up until the flood ended.

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumoth::gtk {

// Runs `delivered` once every page the event went to has run it (or failed
// to): when the last lane holding it lets go.
class Delivery {
public:
  explicit Delivery(std::function<void()> delivered) : delivered_(std::move(delivered)) {}
  Delivery(const Delivery &) = delete;
  Delivery &operator=(const Delivery &) = delete;
  ~Delivery() {
    if (delivered_) delivered_();
  }

private:
  std::function<void()> delivered_;
};

class EventLanes {
public:
  // Main thread only. `payload_json` is JSON text, valid UTF-8 without NUL
  // bytes; copied when it has to wait.
  void send(WebKitWebView *view, const std::string &event, std::string_view payload_json,
            std::shared_ptr<Delivery> delivery);

private:
  struct Queued {
    std::string event;
    std::string payload;
    std::shared_ptr<Delivery> delivery;
  };
  struct Lane {
    WebKitWebView *view = nullptr;
    bool busy = false;
    std::vector<Queued> queued;
  };
  // What a dispatch holds until the page has run it.
  struct InFlight {
    Lane *lane;
    std::vector<std::shared_ptr<Delivery>> deliveries;
  };

  static void dispatch_one(Lane &lane, const std::string &event, std::string_view payload_json,
                           std::shared_ptr<Delivery> delivery);
  static void dispatch_queued(Lane &lane);
  static void on_dispatched(GObject *view, GAsyncResult *result, gpointer in_flight);

  std::map<WebKitWebView *, Lane> lanes_; // a node's address never changes
};

} // namespace lumoth::gtk
