// A value, or the text saying why there is none: what fallible readers return.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace result {

// Why a result holds no value. Converts to a Result<T> of any T, so a
// function returns `result::fail("...")` whatever it answers when it works.
struct Failure {
    std::string error;
};

inline Failure fail(std::string error) {
    return Failure{std::move(error)};
}

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : error_(std::move(failure.error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return *std::move(value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // Why there is no value; empty when ok().
    const std::string& error() const { return error_; }

  private:
    std::optional<T> value_;
    std::string error_;
};

}  // namespace result
