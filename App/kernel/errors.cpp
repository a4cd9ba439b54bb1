/*
 * Sorts and words a captured failure by rethrowing it and letting the first matching catch clause
 * decide.
 */
#include "kernel/errors.h"

#include <new>

namespace ql {

bool isRecoverable(const std::exception_ptr& failure) noexcept
{
    // std::rethrow_exception needs a non-null pointer, so an empty failure is answered first.
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const Exception&) {
        return true;
    } catch (const Error&) {
        return false;
    } catch (const std::logic_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::runtime_error&) {
        // Runtime errors from other libraries, std::system_error among them, also count as
        // recoverable.
        return true;
    } catch (...) {
        return false;
    }
}

std::string describe(const std::exception_ptr& failure)
{
    if (!failure)
        return "no failure";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace ql
