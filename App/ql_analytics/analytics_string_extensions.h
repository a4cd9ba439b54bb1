#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace ql::AnalyticsStringExtensions {

/// The text as an event name: "QL" before a text that begins with "firebase", "google" or "ga"
/// (case-sensitive), then every character other than an ASCII letter, digit or "_" replaced by "_".
QString cleanedEventName(const QString& text);

/// Logs the event `cleanedEventName(text)` without parameters; a failure is logged, never passed on.
QCoro::Task<void> logEvent(QString text);

} // namespace ql::AnalyticsStringExtensions
