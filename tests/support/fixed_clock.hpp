#pragma once
// A diagnostics clock that always reads one given time.

#include <chrono>
#include <cstdint>

#include "core/diagnostics.hpp"

namespace lumoth::testing_support {

inline constexpr std::int64_t kNow = 1'700'000'000'000;

inline diagnostics::Clock clock_at(std::int64_t ms) {
  return [ms] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)); };
}

} // namespace lumoth::testing_support
