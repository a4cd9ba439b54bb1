#pragma once

#include "ql_rest_api/http/ql_http_client.h"

#include <memory>

namespace ql::rest {

/// The request steps every API object shares: options merged with the client's base options, sent,
/// and the decoded JSON body checked for the kind the result needs.
/// An answer's body and the texts of its list elements (views into the body).
struct ListEntries {
    QByteArray body;
    QList<QByteArrayView> entries;
};

class QLApiRequest {
public:
    QLApiRequest(std::shared_ptr<QLHttpClient> client, QString baseUrl)
        : m_client(std::move(client)), m_baseUrl(std::move(baseUrl))
    {
    }

    const QString& baseUrl() const { return m_baseUrl; }
    const std::shared_ptr<QLHttpClient>& client() const { return m_client; }

    /// Options for `method` and the (already encoded) `path` under the object's base address.
    RequestOptions options(QByteArray method, QString path) const;

    /// Sends and returns the body, which must be a JSON object (ql::TypeError otherwise).
    QCoro::Task<json::Json> object(RequestOptions options) const;
    /// Sends and returns the body, which must be a JSON list.
    QCoro::Task<json::Json> list(RequestOptions options) const;
    /// Sends and returns the body, which must be a JSON integer.
    QCoro::Task<qint64> integer(RequestOptions options) const;
    /// Sends and returns the raw texts of the answer's list elements (see json::arrayEntries), so that a
    /// caller can read each on its own; throws TypeError when the answer is not one list.
    QCoro::Task<ListEntries> entries(RequestOptions options) const;
    /// Sends with the answer asked for as plain text; returns it (the empty text for an empty body).
    QCoro::Task<QString> text(RequestOptions options) const;
    /// Sends with the answer asked for as bytes; returns them as they came (zero bytes too).
    QCoro::Task<QByteArray> bytes(RequestOptions options) const;

    /// "/<prefix>/" followed by one percent-encoded path segment. Throws ql::ArgumentError for "." and
    /// "..", which would change the path however they are written.
    static QString segment(const QString& prefix, const QString& value);

private:
    QCoro::Task<json::Json> body(RequestOptions options, const char* kind) const;

    std::shared_ptr<QLHttpClient> m_client;
    QString m_baseUrl;
};

} // namespace ql::rest
