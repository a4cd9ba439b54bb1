#pragma once

#include "ql_platform_channels/encodable_value.h"
#include "ql_platform_channels/export.h"
#include "ql_platform_channels/standard_message_codec.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace ql::channels {

/// A call on a method channel: the method's name and its one argument value.
struct MethodCall {
    QString method;
    EncodableValue arguments;
};

/// The answer to a method call as the caller sees it.
struct MethodResponse {
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    EncodableValue result;          ///< Success only.
    QString code;                   ///< Error only.
    std::optional<QString> message; ///< Error only.
    EncodableValue details;         ///< Error only.

    static MethodResponse success(EncodableValue result)
    {
        MethodResponse r;
        r.kind = Kind::Success;
        r.result = std::move(result);
        return r;
    }
    static MethodResponse error(QString code, std::optional<QString> message = std::nullopt, EncodableValue details = {})
    {
        MethodResponse r;
        r.kind = Kind::Error;
        r.code = std::move(code);
        r.message = std::move(message);
        r.details = std::move(details);
        return r;
    }
    static MethodResponse notImplemented() { return {}; }
};

/// The standard method codec. A call is the name (a text value) followed by the arguments (one value);
/// a success envelope is the byte 0 and the result; an error envelope is the byte 1, the code (text),
/// the message (text or null) and the details. An empty envelope means "not implemented".
class QL_CHANNELS_EXPORT StandardMethodCodec {
public:
    static QByteArray encodeMethodCall(const MethodCall& call);
    static Decoded<MethodCall> decodeMethodCall(QByteArrayView bytes);

    static QByteArray encodeSuccessEnvelope(const EncodableValue& result);
    static QByteArray encodeErrorEnvelope(const QString& code, const std::optional<QString>& message,
                                          const EncodableValue& details);
    /// Encodes any response; not-implemented gives the empty envelope.
    static QByteArray encodeResponse(const MethodResponse& response);
    /// Decodes a reply. The empty reply is not-implemented; malformed bytes are refused.
    static Decoded<MethodResponse> decodeEnvelope(QByteArrayView bytes);
};

} // namespace ql::channels
