#pragma once

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ql::alerts {

/// Tells what stands open over a page for one alert (its reply sheet, an image shown over the window, a
/// menu) that the app's alert opener opens an alert: the opening replaces the page, so it closes.
class AlertOpenings : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AlertOpenings(QObject* parent = nullptr);
    ~AlertOpenings() override;

Q_SIGNALS:
    /// An alert is being opened.
    void opening();

private:
    Subscription m_openings;
};

} // namespace ql::alerts
