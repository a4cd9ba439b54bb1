#pragma once

#include <QByteArray>

#include <cstdint>

namespace ql {

/// A source of randomness, injected so that jittered waits are testable.
class RandomSource {
public:
    virtual ~RandomSource() = default;

    /// A number drawn uniformly from [0, 1).
    virtual double nextDouble() = 0;

    /// The process-wide source (libsodium's generator).
    static RandomSource& system();
};

/// libsodium's cryptographically secure generator.
class SecureRandomSource final : public RandomSource {
public:
    double nextDouble() override;
};

/// `count` cryptographically secure random bytes (libsodium).
QByteArray secureRandomBytes(int count);

/// A cryptographically secure integer in [0, upperBound).
std::uint32_t secureRandomUniform(std::uint32_t upperBound);

} // namespace ql
