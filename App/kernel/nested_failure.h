#pragma once

#include <exception>
#include <optional>
#include <type_traits>

namespace ql {

/// `answer` of the first failure of type T in `failure` or in the failures nested in it (outermost first);
/// none when there is no such failure.
template<typename T, typename F>
auto findNestedFailure(const std::exception_ptr& failure, const F& answer) -> std::optional<std::invoke_result_t<F, const T&>>
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const T& found) {
        return answer(found);
    } catch (const std::exception& outer) {
        try {
            std::rethrow_if_nested(outer);
        } catch (...) {
            return findNestedFailure<T>(std::current_exception(), answer);
        }
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace ql
