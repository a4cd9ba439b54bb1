/*
 * Supplies the itinerary page with its heading texts, load status and timeline sections. Setting
 * an itinerary clears the old rows, announces the loading state and subscribes to the segments for
 * its locator; each reported value then passes through update(), which rebuilds the rows and sets
 * the status. A single changed() signal covers all of these values, so it is emitted only after
 * they agree with each other.
 */
#include "ui/mobile/travel/itinerary_details_state.h"

#include "kernel/clock_provider.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ui/mobile/travel/segment_rows.h"
#include "ui/mobile/travel/travel_list_content.h"

using namespace Qt::StringLiterals;

namespace ql::travel {

ItineraryDetailsState::ItineraryDetailsState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer()) {}

ItineraryDetailsState::ItineraryDetailsState(ProviderContainer& container, QObject* parent)
    : QObject(parent), m_container(&container)
{
}

QVariant ItineraryDetailsState::itinerary() const
{
    return m_itinerary ? QVariant::fromValue(*m_itinerary) : QVariant();
}

void ItineraryDetailsState::setItinerary(const QVariant& itinerary)
{
    // The type must match exactly; no conversion is tried. A wrong value is logged and leaves the
    // current itinerary in place.
    if (itinerary.metaType() != QMetaType::fromType<Itinerary>()) {
        Log::e(u"ItinerarySegmentsPage"_s, u"The page was given no itinerary"_s);
        return;
    }
    setItinerary(itinerary.value<Itinerary>());
}

void ItineraryDetailsState::setItinerary(const Itinerary& itinerary)
{
    // Setting an equal itinerary again neither clears the rows nor subscribes anew.
    if (m_itinerary && *m_itinerary == itinerary)
        return;
    m_itinerary = itinerary;
    m_status = u"loading"_s;
    m_timeline.clear();
    m_sections.clear();
    // Emitted before subscribing, so the page drops the previous itinerary's rows without waiting
    // for the new load.
    Q_EMIT changed();
    if (!m_container)
        return;
    // Assigning here replaces the subscription held for the previous locator. m_itinerary is
    // already set, which update() relies on when it dereferences it.
    m_subscription = m_container->listen(
        loadItinerarySegmentsProvider(itinerary.pnrLocator),
        [this](const auto&, const AsyncValue<ItinerarySegmentsResponseModel>& next) { update(next); }, true);
}

QString ItineraryDetailsState::title() const
{
    return m_itinerary ? Localization::current().itineraryDetailsTitle(m_itinerary->pnrLocator) : QString();
}

QString ItineraryDetailsState::header() const
{
    if (!m_itinerary)
        return {};
    const L10n& texts = Localization::current();
    return texts.from() + u' ' + getLocationToDisplay(m_itinerary->fromLocation) + u' ' + texts.to() + u' '
           + getLocationToDisplay(m_itinerary->toLocation);
}

QString ItineraryDetailsState::dateRange() const
{
    if (!m_itinerary)
        return {};
    // Missing timezones are passed on as empty strings.
    return formatDateTimeRange(m_itinerary->itineraryStartDate, m_itinerary->itineraryStartTimezone.value_or(QString()),
                               m_itinerary->itineraryEndDate, m_itinerary->itineraryEndTimezone.value_or(QString()));
}

void ItineraryDetailsState::update(const AsyncValue<ItinerarySegmentsResponseModel>& value)
{
    // Cleared for every state, so rows from an earlier load never stand beside a loading or error
    // status.
    m_timeline.clear();
    m_sections.clear();
    // Tested first, so a value that is loading shows as loading whatever else it carries.
    if (value.isLoading()) {
        m_status = u"loading"_s;
    } else if (value.hasError()) {
        Log::e(u"ItinerarySegmentsPage"_s, u"Error when trying to load the itinerary segments "_s, value.error());
        m_status = u"error"_s;
    } else {
        // The clock is read once, so the ongoing check, the past check and the timeline all judge
        // the trip at the same instant.
        const QDateTime now = m_container->read(clockProvider)->now();
        const QDateTime start = m_itinerary->itineraryStartDate;
        const QDateTime end = m_itinerary->itineraryEndDate;
        m_timeline =
            buildTimeline(value.value().data, checkIfTripIsOngoing(start, end, now), checkIfTripIsPast(start, end, now), now);
        for (const TimelineSection& section : std::as_const(m_timeline)) {
            QVariantList rows;
            for (const TravelSegmentUiModel& row : section.rows)
                rows.append(segmentRowMap(row, m_itinerary->pnrLocator));
            // The title is the full date of the section's first row, so each section from
            // buildTimeline must hold at least one row.
            m_sections.append(QVariantMap {{u"title"_s, fullDate(section.rows.first().displayDateTime)}, {u"rows"_s, rows}});
        }
        m_status = u"data"_s;
    }
    Q_EMIT changed();
}

} // namespace ql::travel
