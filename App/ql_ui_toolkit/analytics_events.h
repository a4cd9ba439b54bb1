#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// Lets components log an analytics event named after a text (AnalyticsStringExtensions.logEvent):
/// `QLAnalyticsEvents.logEvent(title)`. Returns at once; failures are logged there.
class QLAnalyticsEvents : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE void logEvent(const QString& text);
};

} // namespace ql::ui
