#pragma once

#include "kernel/errors.h"
#include "kernel/json/record.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace ql::rest {

class HttpFailure;

/// The server's error object: {"code": integer, "message": text}; the message may be left out.
struct QLApiError {
    qint64 code = 0;
    std::optional<QString> message;
    QL_RECORD(QLApiError);
};

/// The server's error body: {"error": {...}}.
struct QLApiExceptionModel {
    QLApiError error;
    QL_RECORD(QLApiExceptionModel);
};

/// The application's failure of a server call: a message (absent only where the HTTP client gave none)
/// and a code (the server's error code for QLApiException, the HTTP status for an unexpected reply, -1
/// without a usable reply). Its text is the message followed by the code in parentheses:
/// "Unauthorized(401)". Made from a failed request by `create`.
class QLAppException : public Exception {
public:
    enum class Kind { app, badRequest, unauthorized, notConnected, api };

    QLAppException(std::optional<QString> message, qint64 code, Kind kind = Kind::app);

    const std::optional<QString>& message() const { return m_message; }
    qint64 code() const { return m_code; }
    Kind kind() const { return m_kind; }
    QString toString() const;
    /// Throws this failure as its own kind.
    [[noreturn]] virtual void raise() const { throw *this; }

    /// Maps one failure of the HTTP client; never fails itself.
    static std::shared_ptr<QLAppException> create(const HttpFailure& failure);
    /// The same for any failure: an HttpFailure is mapped, a QLAppException kept, anything else becomes
    /// a QLAppException with code -1 and the failure's text.
    static std::shared_ptr<QLAppException> create(const std::exception_ptr& failure);
    /// The server's error codes that end the member's session.
    static bool endsSession(qint64 code);

private:
    std::optional<QString> m_message;
    qint64 m_code;
    Kind m_kind;
};

class BadRequestException final : public QLAppException {
public:
    BadRequestException(std::optional<QString> message, qint64 code) : QLAppException(std::move(message), code, Kind::badRequest)
    {
    }
    [[noreturn]] void raise() const override { throw *this; }
};

class UnauthorizedException final : public QLAppException {
public:
    UnauthorizedException(std::optional<QString> message, qint64 code)
        : QLAppException(std::move(message), code, Kind::unauthorized)
    {
    }
    [[noreturn]] void raise() const override { throw *this; }
};

class NotConnectedException final : public QLAppException {
public:
    NotConnectedException(std::optional<QString> message, qint64 code)
        : QLAppException(std::move(message), code, Kind::notConnected)
    {
    }
    [[noreturn]] void raise() const override { throw *this; }
};

class QLApiException final : public QLAppException {
public:
    QLApiException(std::optional<QString> message, qint64 code) : QLAppException(std::move(message), code, Kind::api) {}
    [[noreturn]] void raise() const override { throw *this; }
};

} // namespace ql::rest
