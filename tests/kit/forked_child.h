#pragma once

#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ql::test {

/// False under AddressSanitizer, whose shadow memory alone is far larger than any address-space limit.
constexpr bool addressSpaceLimitWorks()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

/// Runs `child` in a forked copy of this process and returns how the copy ended: the code `child`
/// returned, or 128 plus the signal that ended it (a crash, an abort). `addressSpaceBytes` limits the
/// copy's address space first, as `ulimit -v` does. The copy never returns into the test.
inline int runInChild(const std::function<int()>& child, std::optional<rlim_t> addressSpaceBytes = std::nullopt)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int code = 125;
        if (addressSpaceBytes) {
            const rlimit limit {*addressSpaceBytes, *addressSpaceBytes};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(124);
        }
        try {
            code = child();
        } catch (...) {
            code = 126; // an exception the code under test let escape
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace ql::test
