/*
 * Holds one of three states in a variant whose index tells them apart: 0 while loading, 1 with
 * data, 2 with a failure. The static functions build a value in one of these states, and the
 * readers check the index before touching the content. IsAsyncValue lets templates recognise the
 * type at compile time.
 */
#pragma once

#include "kernel/errors.h"

#include <concepts>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace ql {

/// The value of a future provider: still loading, the data it produced, or the failure it ended with.
template<typename T>
class AsyncValue {
public:
    using Data = T;

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue result;
        // Set by index, not by type, so that it stays unambiguous even if T is itself
        // std::exception_ptr.
        result.m_state.template emplace<1>(std::move(value));
        return result;
    }
    static AsyncValue error(std::exception_ptr failure)
    {
        AsyncValue result;
        result.m_state.template emplace<2>(std::move(failure));
        return result;
    }

    bool isLoading() const { return m_state.index() == 0; }
    bool hasValue() const { return m_state.index() == 1; }
    bool hasError() const { return m_state.index() == 2; }

    /// The data; rethrows the failure, and throws StateError while loading.
    const T& value() const
    {
        if (hasError())
            std::rethrow_exception(std::get<2>(m_state));
        if (isLoading())
            throw StateError("The value is still loading");
        return std::get<1>(m_state);
    }
    // The pointer leads into this object, so it must not be used after the object is gone or
    // assigned anew.
    const T* valueOrNull() const { return hasValue() ? &std::get<1>(m_state) : nullptr; }
    std::exception_ptr error() const { return hasError() ? std::get<2>(m_state) : nullptr; }

    // Two failures are equal when they refer to the same exception object; equal messages are not
    // enough.
    friend bool operator==(const AsyncValue& a, const AsyncValue& b) requires std::equality_comparable<T>
    {
        return a.m_state == b.m_state;
    }

private:
    AsyncValue() = default;

    std::variant<std::monostate, T, std::exception_ptr> m_state;
};

template<typename T>
struct IsAsyncValue : std::false_type {
};
template<typename T>
struct IsAsyncValue<AsyncValue<T>> : std::true_type {
};

} // namespace ql
