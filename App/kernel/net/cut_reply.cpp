/*
 * Judges whether a finished reply is whole, first by its connection error, then by comparing the
 * bytes read with the announced length where the two can be compared.
 */
#include "kernel/net/cut_reply.h"

#include <QNetworkReply>

using namespace Qt::StringLiterals;

namespace ql::net {

std::optional<QString> cutReplyReason(const QNetworkReply& reply, qint64 received, QByteArrayView method)
{
    // Qt's network and proxy errors: failures of the connection, not of an HTTP status.
    const QNetworkReply::NetworkError error = reply.error();
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        return u"The reply was cut off: "_s + reply.errorString();
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A missing status attribute converts to 0, so it falls under the test for < 200 and is not
    // measured.
    if (!length.isValid() || reply.hasRawHeader("Content-Encoding") || method == "HEAD" || status < 200 || status == 204
        || status == 304)
        return std::nullopt;
    if (received == length.toLongLong())
        return std::nullopt;
    return u"The reply was cut off: "_s + QString::number(received) + u" of "_s + QString::number(length.toLongLong())
           + u" bytes"_s;
}

} // namespace ql::net
