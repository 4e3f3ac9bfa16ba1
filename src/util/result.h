/*
 * Carries success or failure in the return value. A plain T or the Error from err() converts
 * implicitly to a Result, and the caller tests ok() or lets TRY hand the failure on. The general
 * template keeps a variant whose index is the state, while the void form keeps a flag beside an
 * Error. Test ok() before reading: the template throws std::bad_variant_access for the side it
 * does not hold, the void form checks nothing.
 */
#pragma once

// Errors are values: a Result<T> holds either a T or an error text, which
// travels up unchanged to the page (the user sees the text as it stands).

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tesmora {

struct Error {
  std::string message;
};

inline Error err(std::string message) { return Error{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  using value_type = T;

  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}
  // Lets a function return something T can be built from, such as a string literal for
  // Result<std::string>. T, Error and Result itself are excluded so that they reach their own
  // constructors.
  template <typename U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
           !std::is_same_v<std::decay_t<U>, Error> && !std::is_same_v<std::decay_t<U>, Result>) Result(U&& value)
      : data_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const& { return std::get<1>(data_).message; }
  std::string error() && { return std::move(std::get<1>(data_).message); }
  // Leaves the Result failed but with a moved-from message, so take the error once.
  Error release_error() { return std::move(std::get<1>(data_)); }

  // Copies the held value; the fallback is converted to T only on failure.
  template <typename U>
  T value_or(U&& fallback) const& {
    return ok() ? value() : T(std::forward<U>(fallback));
  }

 private:
  std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // Success is the default state, which is why `return {};` reports it.
  Result() = default;
  // The flag decides, not the text: an Error with an empty message is still a failure.
  Result(Error error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  void value() const {}
  const std::string& error() const& { return error_.message; }
  std::string error() && { return std::move(error_.message); }
  Error release_error() { return std::move(error_); }

 private:
  Error error_;
  bool ok_ = true;
};

using Status = Result<void>;

}  // namespace tesmora

// TRY(expr): evaluates a Result; on error returns the error from the enclosing
// function, else yields the value (for Result<void>, nothing).
#define TRY(expr)                                                                                   \
  __extension__({                                                                                   \
    auto&& tesmora_try_result_ = (expr);                                                            \
    if (!tesmora_try_result_.ok()) return ::tesmora::Error{std::move(tesmora_try_result_).error()}; \
    std::move(tesmora_try_result_).value();                                                         \
  })
