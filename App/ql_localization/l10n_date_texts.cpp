/*
 * Answers `DateTexts` calls with the wording of the current `L10n`. Each override asks `l10n()`
 * for the texts anew and passes its counts through `narrow`, so no language is remembered between
 * calls.
 */
#include "ql_localization/l10n_date_texts.h"

#include "ql_localization/localization.h"

#include <algorithm>
#include <limits>

namespace ql {

namespace {

// Counts reach the texts as int; the ages DateUtil passes are far inside that range.
int narrow(qint64 value)
{
    // Clamping keeps the sign and size plausible where a bare cast could wrap: 3000000000 becomes
    // 2147483647, not a negative count.
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

L10nDateTexts::L10nDateTexts(const Localization* localization) : m_localization(localization) {}

const L10n& L10nDateTexts::l10n() const
{
    static const L10nEn english;
    // The QPointer turns null when the localisation is destroyed, so English also serves calls
    // made after that, not only an object built without one.
    if (m_localization)
        return *m_localization->l10n();
    return english;
}

QString L10nDateTexts::timeUnknown() const
{
    return l10n().timeUnknown();
}
QString L10nDateTexts::timeAgoDays(qint64 count) const
{
    return l10n().timeAgoDays(narrow(count));
}
QString L10nDateTexts::timeAgoHours(qint64 count) const
{
    return l10n().timeAgoHours(narrow(count));
}
QString L10nDateTexts::timeAgoMinutes(qint64 count) const
{
    return l10n().timeAgoMinutes(narrow(count));
}
QString L10nDateTexts::timeAgoSeconds(qint64 count) const
{
    return l10n().timeAgoSeconds(narrow(count));
}
QString L10nDateTexts::timeAgoJustNow() const
{
    return l10n().timeAgoJustNow();
}

QString L10nDateTexts::timeDuration(qint64 hours, qint64 minutes) const
{
    return l10n().timeDuration(narrow(hours), narrow(minutes));
}

} // namespace ql
