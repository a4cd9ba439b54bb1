#pragma once

#include <QDateTime>
#include <QString>

namespace ql {

/// The local date and time of log lines: "yyyy-MM-dd HH:mm:ss.zzz", followed by three digits of
/// microseconds when `microseconds` (0–999, below the millisecond) is not zero.
QString logDateTimeText(const QDateTime& time, int microseconds = 0);

} // namespace ql
