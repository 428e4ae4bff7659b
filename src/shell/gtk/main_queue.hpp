#pragma once
// Work handed to the GTK main loop from any thread.

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>

namespace lumoth::gtk {

class MainQueue {
public:
  // Any thread. Tasks run in the order posted, from one idle callback.
  void post(std::function<void()> task);

private:
  static gboolean drain(gpointer self);

  std::mutex mutex_; // guards tasks_ and drain_scheduled_
  std::deque<std::function<void()>> tasks_;
  bool drain_scheduled_ = false;
};

} // namespace lumoth::gtk
