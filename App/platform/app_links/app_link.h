#pragma once

#include "kernel/net/percent_encoding.h"

#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

namespace ql::platform {

/// An incoming link: its text as it arrived and its query values, decoded once as a form ("+" is a
/// blank). Only the query is read by the screens. The text form masks the values of "ssoCredential",
/// "key", "password" and "token", so a link may be logged.
class AppLink {
public:
    /// The link of `text`; nothing when the text is not a link or its query cannot be decoded.
    static std::optional<AppLink> parse(const QString& text);

    const QUrl& url() const { return m_url; }
    /// The link as it arrived (secrets included: never log it).
    const QString& text() const { return m_text; }
    /// The query values in order (names may repeat).
    const net::QueryItems& queryItems() const { return m_query; }
    /// The value of `name` (the last one when it repeats); nothing when absent.
    std::optional<QString> queryValue(const QString& name) const;
    /// The value of `name`, or the empty text when absent.
    QString queryText(const QString& name) const { return queryValue(name).value_or(QString()); }

    /// The link with secret values shown as "****".
    QString toString() const;
    /// Registers the secret values with the log redactor, as they arrived, decoded and encoded once and
    /// twice, so no encoding of them reaches a log line.
    void registerSecrets() const;

    /// True for a query name whose value is a secret.
    static bool isSecretName(const QString& name);

    friend bool operator==(const AppLink& a, const AppLink& b) { return a.m_text == b.m_text; }
    friend bool operator<(const AppLink& a, const AppLink& b) { return a.m_text < b.m_text; }

private:
    QString m_text;
    QUrl m_url;
    net::QueryItems m_query;
};

/// A value encoded as a URI component: letters, digits and - _ . ! ~ * ' ( ) stay, every other UTF-8
/// byte is written as "%XX".
QString encodeUriComponent(const QString& text);

} // namespace ql::platform

Q_DECLARE_METATYPE(ql::platform::AppLink)
