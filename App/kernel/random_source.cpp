/*
 * Draws doubles, bytes and bounded integers from libsodium's generator. Each draw passes through
 * ensureSodium() first, so callers need no set-up step.
 */
#include "kernel/random_source.h"

#include <sodium.h>

#include <stdexcept>

namespace ql {
namespace {

void ensureSodium()
{
    // sodium_init() gives 0 on success and 1 when already initialised; only a negative result is a
    // failure. The static keeps the first result for the whole process.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

RandomSource& RandomSource::system()
{
    static SecureRandomSource source;
    return source;
}

double SecureRandomSource::nextDouble()
{
    ensureSodium();
    std::uint64_t bits = 0;
    randombytes_buf(&bits, sizeof bits);
    // 53 random bits give every double in [0, 1) that is a multiple of 2^-53.
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

QByteArray secureRandomBytes(int count)
{
    ensureSodium();
    QByteArray bytes(count, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<size_t>(count));
    return bytes;
}

std::uint32_t secureRandomUniform(std::uint32_t upperBound)
{
    ensureSodium();
    // Bounds of 0 and 1 both give 0; larger bounds are drawn without modulo bias.
    return randombytes_uniform(upperBound);
}

} // namespace ql
