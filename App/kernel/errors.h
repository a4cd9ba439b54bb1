#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace ql {

// Two families of failures. Exceptions are conditions a caller can recover from (I/O, a server's
// answer, unreadable outside data): the retry wrapper retries them. Errors are programming errors
// (a wrong type, a null where a value was required, a range or a state violated): never retried.

/// A recoverable failure.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Text that does not have the expected format (a date, a number).
class FormatException : public Exception {
public:
    using Exception::Exception;
};

/// An operation that did not complete in time.
class TimeoutException : public Exception {
public:
    using Exception::Exception;
};

/// A programming error.
class Error : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// A value of the wrong type (for example a JSON member of the wrong kind, or a missing required one).
class TypeError : public Error {
public:
    using Error::Error;
};

/// A null check that failed.
class NullError : public Error {
public:
    using Error::Error;
};

/// An argument that is not acceptable; `name` and `invalidValue` say which and what.
class ArgumentError : public Error {
public:
    ArgumentError(std::string message, std::string name = {}, std::string invalidValue = {})
        : Error(message), m_name(std::move(name)), m_invalidValue(std::move(invalidValue))
    {
    }
    const std::string& name() const { return m_name; }
    const std::string& invalidValue() const { return m_invalidValue; }

private:
    std::string m_name;
    std::string m_invalidValue;
};

/// A value outside its allowed range.
class RangeError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
};

/// An operation called in a state that does not allow it.
class StateError : public Error {
public:
    using Error::Error;
};

/// An operation that is not supported (for example an unknown kind of value).
class UnsupportedError : public Error {
public:
    using Error::Error;
};

/// True for the recoverable family (ql::Exception and any other std::exception that is not an Error).
/// Foreign exceptions (std::bad_alloc, …) and programming errors are not recoverable.
bool isRecoverable(const std::exception_ptr& failure) noexcept;

/// The text of a failure (what() of a std::exception, a fixed text otherwise).
std::string describe(const std::exception_ptr& failure);

} // namespace ql
