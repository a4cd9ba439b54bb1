#pragma once

#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ql::pages {

/// The incident page's view: the incident of `incidentId` (text or number, cut at its first "."),
/// its launch, duration and status texts and its messages newest first; a row opens its message.
class IncidentDetailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant incidentId READ incidentId WRITE setIncidentId NOTIFY incidentIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY incidentChanged)
    Q_PROPERTY(bool hasIncident READ hasIncident NOTIFY incidentChanged)
    Q_PROPERTY(QString launchText READ launchText NOTIFY incidentChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY incidentChanged)
    Q_PROPERTY(QString status READ status NOTIFY incidentChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY incidentChanged)

public:
    explicit IncidentDetailState(QObject* parent = nullptr);

    QVariant incidentId() const { return m_incidentId; }
    void setIncidentId(const QVariant& incidentId);
    bool loading() const { return m_loading; }
    bool hasIncident() const { return m_incident.has_value(); }
    QString launchText() const;
    QString durationText() const;
    /// The status as the server gives it ("Open" and "Closed" are localised by the page).
    QString status() const { return m_incident ? m_incident->incidentStatus.value_or(QString()) : QString(); }
    /// [{"id", "timeAgo", "title", "imminentThreat", "highPriority", "body", "files": [{"kind", "name"}]}]
    QVariantList rows() const;

    /// A row's tap: opens the message in the inbox with this incident kept.
    Q_INVOKABLE void open(const QString& messageId);

Q_SIGNALS:
    void incidentIdChanged();
    void incidentChanged();

private:
    void read();

    ProviderContainer* m_container = nullptr;
    QVariant m_incidentId;
    QString m_idText;
    bool m_loading = false;
    std::optional<data::IncidentDetailEntity> m_incident;
    Subscription m_subscription;
};

} // namespace ql::pages
