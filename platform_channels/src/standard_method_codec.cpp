/*
 * Builds method calls and reply envelopes from consecutive standard values in one buffer. One
 * writer or reader serves the whole message, since padding depends on the offset from its start;
 * values encoded separately and joined could be misaligned. The decoders rely on the reader's
 * lasting error: they read all parts, add their own checks and test failed() before they open any
 * optional.
 */
#include "ql_platform_channels/standard_method_codec.h"

using namespace Qt::StringLiterals;

namespace ql::channels {

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call)
{
    QByteArray out;
    StandardWriter writer(out);
    // The method "go" with null arguments gives 7 2 103 111 0.
    writer.writeValue(EncodableValue(call.method));
    writer.writeValue(call.arguments);
    return out;
}

Decoded<MethodCall> StandardMethodCodec::decodeMethodCall(QByteArrayView bytes)
{
    StandardReader reader(bytes);
    auto name = reader.readValue();
    if (name && !name->holds<QString>())
        reader.fail(u"method name is not a text"_s);
    // If the name was refused, this read fails as well and leaves the first error in place. The
    // arguments can't be left out: a message ending after the name is refused, and so is an empty
    // one.
    auto arguments = reader.readValue();
    if (!reader.failed() && !reader.atEnd())
        reader.fail(u"trailing bytes after the method call"_s);
    if (reader.failed())
        return {std::nullopt, reader.error()};
    // No failure means both reads returned a value and the name is a text, so the dereferences
    // hold.
    return {MethodCall {*name->getIf<QString>(), std::move(*arguments)}, {}};
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& result)
{
    QByteArray out;
    StandardWriter writer(out);
    writer.writeByte(0);
    writer.writeValue(result);
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const QString& code, const std::optional<QString>& message,
                                                    const EncodableValue& details)
{
    QByteArray out;
    StandardWriter writer(out);
    writer.writeByte(1);
    writer.writeValue(EncodableValue(code));
    // A missing message is written as null so that the details stay the third value. Code "e" with
    // no message and null details gives 1 7 1 101 0 0.
    writer.writeValue(message ? EncodableValue(*message) : EncodableValue());
    writer.writeValue(details);
    return out;
}

QByteArray StandardMethodCodec::encodeResponse(const MethodResponse& response)
{
    switch (response.kind) {
    case MethodResponse::Kind::Success:
        return encodeSuccessEnvelope(response.result);
    case MethodResponse::Kind::Error:
        return encodeErrorEnvelope(response.code, response.message, response.details);
    case MethodResponse::Kind::NotImplemented:
        break;
    }
    return {};
}

Decoded<MethodResponse> StandardMethodCodec::decodeEnvelope(QByteArrayView bytes)
{
    // Tested before reading, because the reader would report an empty reply as ending early.
    if (bytes.isEmpty())
        return {MethodResponse::notImplemented(), {}};
    StandardReader reader(bytes);
    const auto flag = reader.readByte();
    MethodResponse response;
    if (flag == 0) {
        auto result = reader.readValue();
        if (result)
            response = MethodResponse::success(std::move(*result));
    } else if (flag == 1) {
        auto code = reader.readValue();
        auto message = reader.readValue();
        auto details = reader.readValue();
        if (code && !code->holds<QString>())
            reader.fail(u"error code is not a text"_s);
        // A message that failed to read is skipped here, as the reader already holds the error.
        if (message && !message->isNull() && !message->holds<QString>())
            reader.fail(u"error message is neither a text nor null"_s);
        // Without a failure all three values are present. A null message leaves `text` unset,
        // which keeps it distinct from an empty text.
        if (!reader.failed()) {
            std::optional<QString> text;
            if (const auto* m = message->getIf<QString>())
                text = *m;
            response = MethodResponse::error(*code->getIf<QString>(), text, std::move(*details));
        }
    } else if (flag) {
        reader.fail(u"unknown envelope byte %1"_s.arg(*flag));
    }
    // Covers both envelope kinds; after a failure the position means nothing, so the end is not
    // checked then.
    if (!reader.failed() && !reader.atEnd())
        reader.fail(u"trailing bytes after the envelope"_s);
    if (reader.failed())
        return {std::nullopt, reader.error()};
    return {std::move(response), {}};
}

} // namespace ql::channels
