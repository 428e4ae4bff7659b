// Snapshot events are paced per page: one in flight, the newest waiting.
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "core/latest_snapshot.hpp"
#include "shell/memory/memory_shell.hpp"

namespace lumoth::test {
namespace {

// The in-memory shell, with each page's deliveries held until the test
// lets that page run its oldest event.
class HeldShell : public MemoryShell {
public:
  // Records the event at once through emit_to, so emitted() lists it as sent, but parks its
  // completion callback in that label's queue; the shell treats nothing as delivered until deliver
  // runs it.
  void emit_text_to_then(const std::string &label, const std::string &event, const JsonText &payload,
                         std::function<void()> delivered) override {
    emit_to(label, event, payload.tree());
    held[label].push_back(std::move(delivered));
  }
  void deliver(const std::string &label) {
    // An ASSERT in a void member ends the current test with a failure, so a row that delivers more
    // often than it sent shows up as a failure instead of calling front() on an empty deque.
    ASSERT_FALSE(held[label].empty()) << "nothing in flight to " << label;
    auto delivered = std::move(held[label].front());
    held[label].pop_front();
    // The callback is moved out and popped before it runs, because running it can emit the waiting
    // snapshot, which pushes onto this same deque.
    delivered();
  }
  // Per label, the completions of emitted events that have not been delivered yet, oldest first;
  // operator[] creates an empty deque on a label's first use.
  std::map<std::string, std::deque<std::function<void()>>> held;
};

TEST(LatestSnapshot, EachPageGetsOneAtATimeAndTheNewestLast) {
  struct Row {
    const char *name;
    std::vector<const char *> steps; // "send <page> <n>" or "deliver <page>"
    std::vector<const char *> emitted;
  };
  // In the burst row, panel 1 goes out at once and 2, 3 and 4 arrive while it is in flight; only 4
  // is kept waiting, and delivering panel 1 sends it, so 2 and 3 are never emitted.
  const Row rows[] = {
      {"each delivered before the next: all go, in order",
       {"send panel 1", "deliver panel", "send panel 2", "deliver panel", "send panel 3"},
       {"panel 1", "panel 2", "panel 3"}},
      {"a burst while one is in flight: only the newest follows",
       {"send panel 1", "send panel 2", "send panel 3", "send panel 4", "deliver panel"},
       {"panel 1", "panel 4"}},
      {"nothing waiting: a delivery sends nothing",
       {"send panel 1", "send panel 2", "deliver panel", "deliver panel"},
       {"panel 1", "panel 2"}},
      {"the one sent after a held one is again held",
       {"send panel 1", "send panel 2", "deliver panel", "send panel 3", "send panel 4", "deliver panel"},
       {"panel 1", "panel 2", "panel 4"}},
      {"a slow page holds back only its own",
       {"send panel 1", "send pet 1", "send panel 2", "deliver panel", "send pet 2", "send panel 3",
        "deliver panel", "deliver pet"},
       {"panel 1", "pet 1", "panel 2", "panel 3", "pet 2"}},
  };
  for (const Row &row : rows) {
    // A fresh shell and LatestSnapshot for each row, so no held delivery or waiting snapshot
    // carries over between rows.
    HeldShell shell;
    LatestSnapshot snapshots;
    for (const char *step : row.steps) {
      std::istringstream words(step);
      std::string verb, label;
      int n = 0;
      // For "deliver <page>" there is no number; the extraction fails and n stays 0, which the
      // deliver branch never reads.
      words >> verb >> label >> n;
      if (verb == "send")
        snapshots.send(shell, label, JsonText::of(Json{{"n", n}}));
      else
        shell.deliver(label);
    }
    std::vector<std::string> emitted;
    for (const auto &e : shell.emitted()) {
      EXPECT_EQ(e.event, "snapshot") << row.name;
      // dump() of the number gives its bare text, so each entry reads like "panel 1" and compares
      // directly with the row's strings.
      emitted.push_back(e.target + " " + e.payload["n"].dump());
    }
    EXPECT_EQ(emitted, std::vector<std::string>(row.emitted.begin(), row.emitted.end())) << row.name;
  }
}

} // namespace
} // namespace lumoth::test
