#pragma once
// The one error type of the core library and the result type every operation returns.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace karv {

class Error {
  public:
    enum class Kind { Message, Process, Registry, Io };

    Error(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    static Error message(std::string text) { return {Kind::Message, std::move(text)}; }
    static Error process(std::string text) { return {Kind::Process, std::move(text)}; }
    static Error registry(std::string text) { return {Kind::Registry, std::move(text)}; }
    static Error io(std::string text) { return {Kind::Io, std::move(text)}; }

    Kind kind() const { return kind_; }
    // The display text: the payload alone, no prefix, no variant name.
    const std::string& text() const { return text_; }

  private:
    Kind kind_;
    std::string text_;
};

inline Error error_message(std::string text) {
    return Error::message(std::move(text));
}

// An Io error from an operating-system error code, worded as the platform words it:
// "<system message> (os error N)".
Error io_error(int code);
Error io_error(int code, std::string_view context);

// Either a value or one Error.
template <class T> class [[nodiscard]] Result {
  public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}
    template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                                !std::is_same_v<std::decay_t<U>, Error> &&
                                                !std::is_same_v<std::decay_t<U>, Result>>>
    Result(U&& value) : v_(std::in_place_index<0>, T(std::forward<U>(value))) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const& { return std::get<1>(v_); }
    Error&& error() && { return std::get<1>(std::move(v_)); }

  private:
    std::variant<T, Error> v_;
};

template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const& { return error_; }
    Error&& error() && { return std::move(error_); }

  private:
    Error error_{Error::Kind::Message, {}};
    bool failed_ = false;
};

using Status = Result<void>;

inline Status success() {
    return {};
}

} // namespace karv

// Propagate the error of an expression that yields a Result.
#define KARV_TRY(expr)                                                                             \
    do {                                                                                           \
        auto karv_try_result_ = (expr);                                                            \
        if (!karv_try_result_.ok())                                                                \
            return std::move(karv_try_result_).error();                                            \
    } while (0)
