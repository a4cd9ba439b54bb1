#pragma once

#include <chrono>
#include <cstdio>

namespace ql::bench {

/// Runs `body` `iterations` times and prints the mean time per call and calls per second.
template<class Body>
double measure(const char* label, int iterations, Body&& body)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i)
        body(i);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double perCall = elapsed.count() / iterations;
    std::printf("%-40s %10.3f us/op %12.0f op/s\n", label, perCall * 1e6, 1.0 / perCall);
    return elapsed.count();
}

} // namespace ql::bench
