#pragma once

#include "kernel/providers/provider.h"
#include "kernel/providers/provider_container.h"

#include <QByteArray>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ql::pages {

/// The bytes of one audio clip ("/resources/audios/<id>"), disposed when unwatched.
extern const FutureProviderFamily<QByteArray, QString> audioProvider;

/// One clip's control: loading while its bytes come, nothing after a failure (logged), then play or
/// stop on the alerts' shared clip player.
class AudioClipState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString alertId READ alertId WRITE setAlertId NOTIFY clipChanged)
    Q_PROPERTY(QString audioId READ audioId WRITE setAudioId NOTIFY clipChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)

public:
    explicit AudioClipState(QObject* parent = nullptr);

    QString alertId() const { return m_alertId; }
    void setAlertId(const QString& alertId);
    QString audioId() const { return m_audioId; }
    void setAudioId(const QString& audioId);
    bool loading() const { return m_loading; }
    bool ready() const { return m_ready; }
    bool playing() const;

    Q_INVOKABLE void click();

Q_SIGNALS:
    void clipChanged();
    void stateChanged();

private:
    void watch();
    void read();

    ProviderContainer* m_container = nullptr;
    QString m_alertId;
    QString m_audioId;
    bool m_loading = false;
    bool m_ready = false;
    bool m_failureLogged = false;
    QByteArray m_bytes;
    Subscription m_subscription;
};

} // namespace ql::pages
