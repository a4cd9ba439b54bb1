#pragma once

#include "core/utils/date_texts.h"

#include <QPointer>

namespace ql {

class L10n;
class Localization;

/// DateUtil's relative-time texts from the current locale's `L10n`. Follows a change of language:
/// each call reads the localisation's current texts; with no localisation it gives English.
class L10nDateTexts final : public DateTexts {
public:
    explicit L10nDateTexts(const Localization* localization);

    QString timeUnknown() const override;
    QString timeAgoDays(qint64 count) const override;
    QString timeAgoHours(qint64 count) const override;
    QString timeAgoMinutes(qint64 count) const override;
    QString timeAgoSeconds(qint64 count) const override;
    QString timeAgoJustNow() const override;
    QString timeDuration(qint64 hours, qint64 minutes) const override;

private:
    const L10n& l10n() const;

    QPointer<const Localization> m_localization;
};

} // namespace ql
