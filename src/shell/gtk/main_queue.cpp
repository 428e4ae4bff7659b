/*
 * Posted tasks gather under the mutex, and only the first post after a drain schedules an idle
 * callback on the GTK main loop.
 */
#include "shell/gtk/main_queue.hpp"

namespace lumoth::gtk {

void MainQueue::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  if (!drain_scheduled_) {
    drain_scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, this, nullptr);
  }
}

gboolean MainQueue::drain(gpointer self_ptr) {
  auto *self = static_cast<MainQueue *>(self_ptr);
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(self->mutex_);
    tasks.swap(self->tasks_);
    self->drain_scheduled_ = false;
  }
  // The tasks run outside the lock, so a task may post again; its work goes into a fresh batch.
  for (auto &task : tasks)
    task();
  return G_SOURCE_REMOVE;
}

} // namespace lumoth::gtk
