#pragma once

// What every fuzzer shares: reporting a finding, and the address-space limit of the CI machine (8 GiB).
// The sanitizers reserve far more than that for themselves, so the limit is kept on what the code
// allocates: an allocation that takes the live total past it is a finding, as a failed allocation would
// be on that machine.

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace ql::fuzz {

/// Ends the run with `what` on standard error; libFuzzer keeps the input.
[[noreturn]] inline void finding(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

inline constexpr std::size_t kAddressSpaceLimit = std::size_t(8) << 30;

inline void installAddressSpaceLimit()
{
    __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void*, std::size_t) {
            if (__sanitizer_get_current_allocated_bytes() > kAddressSpaceLimit)
                finding("allocations passed the address-space limit of 8 GiB");
        },
        [](const volatile void*) {});
}

} // namespace ql::fuzz
