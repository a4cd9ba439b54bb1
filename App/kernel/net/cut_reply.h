#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

class QNetworkReply;

namespace ql::net {

/// Why a finished reply that has an HTTP status is not whole, or none when it is: the connection failed
/// after the status (the server closed it half-way), or the body read (`received` bytes) is not the length
/// the reply announced. An encoded body, HEAD and statuses without a body are not measured.
std::optional<QString> cutReplyReason(const QNetworkReply& reply, qint64 received, QByteArrayView method);

} // namespace ql::net
