// Feeds arbitrary bytes to the standard message and method codecs. Decoding must never read past the
// input, crash or allocate past the address-space limit; whatever decodes must encode to bytes that
// decode to the same encoding again.
#include "fuzz_support.h"

#include "ql_platform_channels/standard_message_codec.h"
#include "ql_platform_channels/standard_method_codec.h"

#include <cstddef>
#include <cstdint>

using namespace ql::channels;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ql::fuzz::installAddressSpaceLimit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto message = StandardMessageCodec::decode(bytes)) {
        const QByteArray encoded = StandardMessageCodec::encode(*message.value);
        const auto again = StandardMessageCodec::decode(encoded);
        if (!again || StandardMessageCodec::encode(*again.value) != encoded)
            __builtin_trap();
    }

    // With a record type of the codec's users (the video bridge's 128) as well.
    if (const auto message = StandardMessageCodec::decode(bytes, {128})) {
        const QByteArray encoded = StandardMessageCodec::encode(*message.value);
        const auto again = StandardMessageCodec::decode(encoded, {128});
        if (!again || StandardMessageCodec::encode(*again.value) != encoded)
            __builtin_trap();
    }

    if (const auto call = StandardMethodCodec::decodeMethodCall(bytes)) {
        const QByteArray encoded = StandardMethodCodec::encodeMethodCall(*call.value);
        const auto again = StandardMethodCodec::decodeMethodCall(encoded);
        if (!again || again.value->method != call.value->method || StandardMethodCodec::encodeMethodCall(*again.value) != encoded)
            __builtin_trap();
    }

    if (const auto envelope = StandardMethodCodec::decodeEnvelope(bytes)) {
        const QByteArray encoded = StandardMethodCodec::encodeResponse(*envelope.value);
        const auto again = StandardMethodCodec::decodeEnvelope(encoded);
        if (!again || again.value->kind != envelope.value->kind || StandardMethodCodec::encodeResponse(*again.value) != encoded)
            __builtin_trap();
    }
    return 0;
}
