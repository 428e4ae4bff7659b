/*
 * Holds either a T or a Failure in one variant, with index 0 for the value and index 1 for the
 * error; Status is the form used for steps that succeed without a value.
 */
#pragma once
// A value or one error text: what commands and fallible steps return.

#include <string>
#include <utility>
#include <variant>

namespace lumoth {

struct Failure {
  std::string message;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

template <class T> class Expected {
public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // value() and error() use std::get, which throws std::bad_variant_access in the other state, so
  // check ok() first.
  T &value() { return std::get<0>(state_); }
  const T &value() const { return std::get<0>(state_); }
  T &operator*() { return value(); }
  const T &operator*() const { return value(); }
  T *operator->() { return &value(); }
  const T *operator->() const { return &value(); }
  const std::string &error() const { return std::get<1>(state_).message; }

private:
  std::variant<T, Failure> state_;
};

// Success without a value.
struct Done {};
using Status = Expected<Done>;
inline Status done() { return Done{}; }

} // namespace lumoth
