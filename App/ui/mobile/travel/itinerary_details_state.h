#pragma once

#include "kernel/providers/provider_container.h"
#include "ui/mobile/travel/travel_rules.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ql::travel {

/// An itinerary's page ("/travel/details", `ItineraryDetailsPage.qml`): the header and the timeline of
/// its segments, cut into days. Follows `loadItinerarySegmentsProvider` of the itinerary's locator while
/// it exists.
class ItineraryDetailsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The `Itinerary` the route hands over.
    Q_PROPERTY(QVariant itinerary READ itinerary WRITE setItinerary NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString dateRange READ dateRange NOTIFY changed)
    Q_PROPERTY(QString pnrLocator READ pnrLocator NOTIFY changed)
    /// "loading", "error" or "data".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    /// One map per day: title (the full date) and rows (segment_rows.h).
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

public:
    explicit ItineraryDetailsState(QObject* parent = nullptr);
    /// With a container of its own (tests).
    explicit ItineraryDetailsState(ProviderContainer& container, QObject* parent = nullptr);

    QVariant itinerary() const;
    void setItinerary(const QVariant& itinerary);
    void setItinerary(const Itinerary& itinerary);
    QString title() const;
    QString header() const;
    QString dateRange() const;
    QString pnrLocator() const { return m_itinerary ? m_itinerary->pnrLocator : QString(); }
    QString status() const { return m_status; }
    QVariantList sections() const { return m_sections; }
    /// The timeline as rows (tests).
    const QList<TimelineSection>& timeline() const { return m_timeline; }

Q_SIGNALS:
    void changed();

private:
    void update(const AsyncValue<ItinerarySegmentsResponseModel>& value);

    ProviderContainer* m_container = nullptr;
    std::optional<Itinerary> m_itinerary;
    QString m_status = QStringLiteral("loading");
    QList<TimelineSection> m_timeline;
    QVariantList m_sections;
    Subscription m_subscription;
};

} // namespace ql::travel
