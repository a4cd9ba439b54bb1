/*
 * Derives an event name from free text and sends it to the analytics facade, turning a failure
 * into a log entry.
 */
#include "ql_analytics/analytics_string_extensions.h"

#include "ql_analytics/ql_analytics.h"
#include "ql_logging/log.h"

using namespace Qt::StringLiterals;

namespace ql::AnalyticsStringExtensions {

QString cleanedEventName(const QString& text)
{
    QString name = text;
    // Tested once, before the replacement: "ga-me" becomes "QLga-me" and then "QLga_me".
    if (name.startsWith("firebase"_L1) || name.startsWith("google"_L1) || name.startsWith("ga"_L1))
        name.prepend("QL"_L1);
    QString cleaned;
    cleaned.reserve(name.size());
    // Going by code point turns a character made of two UTF-16 units into one "_", not two.
    for (const char32_t c : name.toUcs4()) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        cleaned += plain ? QChar(char16_t(c)) : QChar(u'_');
    }
    return cleaned;
}

QCoro::Task<void> logEvent(QString text)
{
    const QString name = cleanedEventName(text);
    try {
        co_await QLAnalytics::logEvent(name);
    } catch (const std::exception& failure) {
        Log::e(u"error logging "_s + name + u" for "_s + text, QString::fromUtf8(failure.what()));
    }
}

} // namespace ql::AnalyticsStringExtensions
