#pragma once

#include <QString>

namespace ql {

/// The localised texts that DateUtil puts into relative times and durations. The app's localised
/// texts implement it; EnglishDateTexts gives the English ones.
class DateTexts {
public:
    virtual ~DateTexts() = default;

    /// The age of something that has no time.
    virtual QString timeUnknown() const = 0;
    virtual QString timeAgoDays(qint64 count) const = 0;
    virtual QString timeAgoHours(qint64 count) const = 0;
    virtual QString timeAgoMinutes(qint64 count) const = 0;
    virtual QString timeAgoSeconds(qint64 count) const = 0;
    /// Under one second ago, or in the future.
    virtual QString timeAgoJustNow() const = 0;
    /// A span as whole hours and the minutes left over.
    virtual QString timeDuration(qint64 hours, qint64 minutes) const = 0;
};

/// The English texts: "1 day ago" / "3 days ago", "just now", "2 hr 5 min".
class EnglishDateTexts final : public DateTexts {
public:
    QString timeUnknown() const override;
    QString timeAgoDays(qint64 count) const override;
    QString timeAgoHours(qint64 count) const override;
    QString timeAgoMinutes(qint64 count) const override;
    QString timeAgoSeconds(qint64 count) const override;
    QString timeAgoJustNow() const override;
    QString timeDuration(qint64 hours, qint64 minutes) const override;
};

} // namespace ql
