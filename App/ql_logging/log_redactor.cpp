/*
 * Holds the process's secret strings, ordered by falling length, and replaces their occurrences in
 * a text with a fixed mask.
 */
#include "ql_logging/log_redactor.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql {

QString LogRedactor::mask()
{
    return u"****"_s;
}

LogRedactor& LogRedactor::instance()
{
    static LogRedactor redactor;
    return redactor;
}

void LogRedactor::add(const QString& secret)
{
    if (secret.isEmpty() || m_secrets.contains(secret))
        return;
    // Finds the first shorter entry: with lengths 8 and 4 stored, a secret of length 6 goes
    // between them, and one of length 4 goes last.
    const auto at = std::find_if(m_secrets.begin(), m_secrets.end(), [&](const QString& s) { return s.size() < secret.size(); });
    m_secrets.insert(at, secret);
}

void LogRedactor::remove(const QString& secret)
{
    m_secrets.removeAll(secret);
}

void LogRedactor::clear()
{
    m_secrets.clear();
}

QString LogRedactor::redact(QString text) const
{
    for (const QString& secret : m_secrets)
        text.replace(secret, mask());
    return text;
}

} // namespace ql
