#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace ql {

/// The push service's client on this device: it owns the installation's push token.
class PushClient {
public:
    virtual ~PushClient() = default;

    /// This installation's push token, made on the first request and the same until it is deleted.
    virtual QCoro::Task<QString> getToken() = 0;
    /// Deletes the token at the push service; the next request makes a new one.
    virtual QCoro::Task<void> deleteToken() = 0;
    /// This installation's identifier: made once, kept across sign-outs and token deletions.
    virtual QCoro::Task<QString> getInstallationId() = 0;
};

} // namespace ql
