#pragma once

#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ql::support {

/// Stores fast polling (with the advanced settings enabled), then stops and starts the inbox poller so
/// that it takes its interval anew.
QCoro::Task<void> setFastPolling(ProviderContainer* container, bool enabled);

/// The advanced support settings' view state: the stored settings, the fast-polling switch and the demo
/// alert (fetched anew each time the settings are shown).
class AdvancedSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool fastPolling READ fastPolling NOTIFY changed)
    /// "loading" until the demo alert is fetched (also after a failed fetch), "none" without an alert,
    /// "ready" with one.
    Q_PROPERTY(QString demoState READ demoState NOTIFY changed)

public:
    /// Over the QML provider container.
    explicit AdvancedSettingsState(QObject* parent = nullptr);
    explicit AdvancedSettingsState(ProviderContainer* container, QObject* parent = nullptr);

    bool enabled() const { return m_enabled; }
    /// False while unknown.
    bool fastPolling() const { return m_fastPolling; }

    QString demoState() const;

    Q_INVOKABLE void setFastPolling(bool enabled);
    Q_INVOKABLE void demoNotification();
    Q_INVOKABLE void demoPriority();
    Q_INVOKABLE void demoIttl();

signals:
    void changed();

private:
    void readSettings();
    void readDemo();

    ProviderContainer* m_container = nullptr;
    Subscription m_settings;
    Subscription m_demo;
    std::optional<std::optional<data::MessageDetailEntityPtr>> m_demoMessage;
    bool m_enabled = false;
    bool m_fastPolling = false;
};

} // namespace ql::support
