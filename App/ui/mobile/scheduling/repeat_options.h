#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ql::scheduling {

/// The kinds of the unavailability editor's repeat settings, in the order its pickers index them.
class RepeatOptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RepeatOptions only holds the kinds")

public:
    enum class Frequency { never, daily, weekly, monthly };
    Q_ENUM(Frequency)
    /// Rule codes "MO" … "SU".
    enum class Day { monday, tuesday, wednesday, thursday, friday, saturday, sunday };
    Q_ENUM(Day)
    /// The editor's three pickers.
    enum class Field { frequency, every, days };
    Q_ENUM(Field)
};

using RepeatsFrequency = RepeatOptions::Frequency;
using DayOfWeek = RepeatOptions::Day;
using RepeatsFields = RepeatOptions::Field;

/// "never", "daily", "weekly" (compared in lower case); any other text gives monthly.
RepeatsFrequency freqFromString(const QString& text);
/// The rule code of a day: "MO", "TU", "WE", "TH", "FR", "SA", "SU".
QString ruleCode(DayOfWeek day);
/// The day of an exact upper-case code; any other text logs under "Unavailabilityprovider" and gives monday.
DayOfWeek dayOfWeekFromRule(const QString& code);

/// The keys of a repeat rule.
namespace RuleProperties {
inline const QString interval = QStringLiteral("INTERVAL");
inline const QString frequency = QStringLiteral("FREQ");
inline const QString until = QStringLiteral("UNTIL");
inline const QString byDay = QStringLiteral("BYDAY");
inline const QString byMonthDay = QStringLiteral("BYMONTHDAY");
} // namespace RuleProperties

} // namespace ql::scheduling
