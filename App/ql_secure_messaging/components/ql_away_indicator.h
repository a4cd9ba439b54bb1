#pragma once

// Whether a person's away dot shows, for QML's `QLAwayCircleIndicator`.

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ql::sm {

/// Watches the away status of `contactId` (`QLSMUserAwayStateFamily`): `away` is true only while the
/// status holds the enabled flag; false for an empty id, while loading and on a failure.
class QLAwayCircleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString contactId READ contactId WRITE setContactId NOTIFY contactIdChanged)
    Q_PROPERTY(bool away READ away NOTIFY awayChanged)

public:
    /// On the screens' provider container (`qmlProviderContainer`); none: never away.
    explicit QLAwayCircleState(QObject* parent = nullptr);
    QLAwayCircleState(ProviderContainer* container, QObject* parent);

    QString contactId() const { return m_contactId; }
    void setContactId(const QString& contactId);
    bool away() const { return m_away; }

Q_SIGNALS:
    void contactIdChanged();
    void awayChanged();

private:
    void watch();
    void setAway(bool away);

    ProviderContainer* m_container;
    QString m_contactId;
    bool m_away = false;
    Subscription m_subscription;
};

} // namespace ql::sm
