/*
 * Turns text into a link with decoded query values and keeps the secret ones out of the logs.
 * parse() stores the raw text beside the decoded pairs; toString() masks inside the raw text,
 * while registerSecrets() gives the redactor the forms a secret may appear in. Both rely on
 * isSecretName(), so a new secret name belongs there.
 */
#include "platform/app_links/app_link.h"

#include "kernel/errors.h"
#include "ql_logging/log.h"
#include "ql_logging/log_redactor.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace ql::platform {
namespace {

// Shorter secrets are masked in the link's text form only: registered, they would mask every
// occurrence of a digit or a syllable in every later log line.
constexpr qsizetype kMinRegisteredSecret = 4;

} // namespace

std::optional<AppLink> AppLink::parse(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    AppLink link;
    link.m_text = text;
    link.m_url = url;
    const qsizetype question = text.indexOf(u'?');
    if (question >= 0) {
        const qsizetype hash = text.indexOf(u'#', question);
        // The query runs from the first '?' to the next '#', or to the end of the text. In
        // "a:b?x=1#f" the marks are at 3 and 7, so mid(4, 3) gives "x=1".
        const QString query = text.mid(question + 1, hash < 0 ? -1 : hash - question - 1);
        try {
            // A query that cannot be decoded refuses the whole link, rather than giving a link
            // with values missing.
            link.m_query = net::decodeForm(query.toUtf8());
        } catch (const Exception&) {
            return std::nullopt;
        }
    }
    return link;
}

std::optional<QString> AppLink::queryValue(const QString& name) const
{
    // Walks backwards so that the last of several equal names wins: "a=1&a=2" gives "2" for "a".
    for (auto it = m_query.crbegin(); it != m_query.crend(); ++it) {
        if (it->first == name)
            return it->second;
    }
    return std::nullopt;
}

bool AppLink::isSecretName(const QString& name)
{
    return name == u"ssoCredential"_s || name == u"key"_s || name == u"password"_s || name == u"token"_s;
}

QString AppLink::toString() const
{
    const qsizetype question = m_text.indexOf(u'?');
    if (question < 0)
        return m_text;
    const qsizetype hash = m_text.indexOf(u'#', question);
    const QString query = m_text.mid(question + 1, hash < 0 ? -1 : hash - question - 1);
    QStringList items = query.split(u'&');
    for (QString& item : items) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0)
            continue;
        // The name is decoded for the test only, so that "%6Bey" is recognised as "key"; the item
        // keeps the name as written. When decoding throws, the raw name is tested instead.
        QString name = item.left(equals);
        try {
            name = net::decodeForm(name.toUtf8()).value(0).first;
        } catch (const Exception&) {
        }
        if (isSecretName(name))
            item = item.left(equals + 1) + LogRedactor::mask();
    }
    return m_text.left(question + 1) + items.join(u'&') + (hash < 0 ? QString() : m_text.mid(hash));
}

void AppLink::registerSecrets() const
{
    const qsizetype question = m_text.indexOf(u'?');
    const QStringList rawItems = question < 0 ? QStringList() : m_text.mid(question + 1).split(u'&');
    for (const auto& [name, value] : m_query) {
        if (!isSecretName(name) || value.size() < kMinRegisteredSecret)
            continue;
        // Later code may encode the value again, so each stage is registered: "a b/c" becomes
        // "a%20b%2Fc", then "a%2520b%252Fc".
        const QString once = encodeUriComponent(value);
        for (const QString& form : {value, once, encodeUriComponent(once), QString::fromUtf8(net::percentEncode(value)),
                                    QString::fromUtf8(net::percentEncode(once))})
            Log::registerSecret(form);
    }
    // The values as they were written in the link.
    for (const QString& item : rawItems) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0 || !isSecretName(item.left(equals)))
            continue;
        // The raw items run to the end of the text, so the last one may carry the fragment:
        // "key=abcd#top" registers "abcd".
        const QString raw = item.mid(equals + 1).section(u'#', 0, 0);
        if (raw.size() >= kMinRegisteredSecret)
            Log::registerSecret(raw);
    }
}

QString encodeUriComponent(const QString& text)
{
    static const QByteArray kept = "-_.!~*'()";
    // Qt already leaves letters, digits and - . _ ~ alone; the list adds ! * ' ( ). The result is
    // pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(kept));
}

} // namespace ql::platform
