#pragma once

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace ql::support {

/// The warning logged for a certificate the system does not trust: issuer, subject, validity and SHA-1.
QString certificateWarning(const QSslCertificate& certificate);

/// The web probe's address: the hosts file's "connectionProbe"; empty when it names none.
QUrl webProbeAddress();

/// One connection test's results: the three probes start together on `start` and each sets its own
/// result (null while unknown). Nothing outlives the object but a reply still running, which then
/// sets nothing.
class ConnectionDiagnosticsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant internet READ internet NOTIFY changed)
    Q_PROPERTY(QVariant api READ api NOTIFY changed)
    Q_PROPERTY(QString connectionType READ connectionType NOTIFY changed)

public:
    /// Over the QML provider container.
    explicit ConnectionDiagnosticsState(QObject* parent = nullptr);
    explicit ConnectionDiagnosticsState(ProviderContainer* container, QObject* parent = nullptr);
    ~ConnectionDiagnosticsState() override;

    QVariant internet() const { return asVariant(m_internet); }
    QVariant api() const { return asVariant(m_api); }
    /// The last connectivity kind reported; "none" before.
    QString connectionType() const { return m_connectionType; }

    /// Starts the probes; a second call does nothing.
    Q_INVOKABLE void start();

signals:
    void changed();

private:
    static QVariant asVariant(std::optional<bool> value) { return value ? QVariant(*value) : QVariant(); }
    void setInternet(bool reachable);
    void setApi(bool reachable);

    ProviderContainer* m_container = nullptr;
    std::shared_ptr<QNetworkAccessManager> m_manager;
    bool m_started = false;
    std::optional<bool> m_internet;
    std::optional<bool> m_api;
    QString m_connectionType = QStringLiteral("none");
};

} // namespace ql::support
