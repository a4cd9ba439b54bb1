#pragma once

#include "kernel/providers/provider_container.h"

#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ql::travel {

/// What the segment sheets do: the security brief of a country, the hotel's address on the public web
/// map, and a call to the hotel.
class SegmentActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SegmentActions(QObject* parent = nullptr);
    /// With a container of its own (tests).
    explicit SegmentActions(ProviderContainer& container, QObject* parent = nullptr);

    /// Asks for the country's security brief (the hotel sheet through the country reports, the other
    /// sheets through the safety repository) and opens it through the URL opener, titled `countryName`.
    /// An empty or host-less address is not opened (logged). `done` is called when it has ended, also
    /// after a failed request, which then goes on to the uncaught-error handler.
    Q_INVOKABLE void openSecurityBrief(const QString& countryCode, const QString& countryName, bool hotel,
                                       const QJSValue& done = {});
    /// Opens the public web-map search for `address` in the browser.
    Q_INVOKABLE void openAddress(const QString& address);
    /// Dials a valid number ("tel:"); logs when nothing can open it.
    Q_INVOKABLE void callPhone(const QString& number);

    /// The brief's task alone (tests).
    QCoro::Task<void> securityBrief(QString countryCode, QString countryName, bool hotel);

private:
    ProviderContainer* m_container = nullptr;
};

} // namespace ql::travel
