#pragma once
// The one outcome of a call that answers through a callback, waited for:
// commands that write files answer from the file writer's thread.

#include <future>
#include <memory>

#include "core/runtime.hpp"

namespace lumoth::testing_support {

// Calls `start` with a callback and waits for the value it is given.
template <class Result, class Start> Result waited(Start start) {
  auto promised = std::make_shared<std::promise<Result>>();
  std::future<Result> future = promised->get_future();
  start([promised](Result result) { promised->set_value(std::move(result)); });
  return future.get();
}

// save(), waited for.
inline Status saved(Runtime &runtime) {
  return waited<Status>([&](FileWriter::Then then) { save(runtime, std::move(then)); });
}

} // namespace lumoth::testing_support
