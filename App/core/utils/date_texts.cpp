/*
 * Builds the English wording for ages and durations from counts that the caller has already worked
 * out; nothing here converts units or checks ranges.
 */
#include "core/utils/date_texts.h"

using namespace Qt::StringLiterals;

namespace ql {

namespace {

// English has one plural form besides "other", used for exactly 1.
QString ago(qint64 count, const QString& one, const QString& otherUnits)
{
    // Zero takes the plural, as in "0 days ago". otherUnits must start with a blank, since the
    // number is joined to it directly.
    return count == 1 ? one : QString::number(count) + otherUnits;
}

} // namespace

QString EnglishDateTexts::timeUnknown() const
{
    return u"unknown"_s;
}

QString EnglishDateTexts::timeAgoDays(qint64 count) const
{
    return ago(count, u"1 day ago"_s, u" days ago"_s);
}

QString EnglishDateTexts::timeAgoHours(qint64 count) const
{
    return ago(count, u"1 hour ago"_s, u" hours ago"_s);
}

QString EnglishDateTexts::timeAgoMinutes(qint64 count) const
{
    return ago(count, u"1 minute ago"_s, u" minutes ago"_s);
}

QString EnglishDateTexts::timeAgoSeconds(qint64 count) const
{
    return ago(count, u"1 second ago"_s, u" seconds ago"_s);
}

QString EnglishDateTexts::timeAgoJustNow() const
{
    return u"just now"_s;
}

QString EnglishDateTexts::timeDuration(qint64 hours, qint64 minutes) const
{
    return QString::number(hours) + u" hr "_s + QString::number(minutes) + u" min"_s;
}

} // namespace ql
