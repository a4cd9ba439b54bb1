/*
 * Loads and holds the upcoming and past itineraries, publishes the list of the selected tab, and
 * fetches the segments of the first upcoming itinerary on request. build() runs the load,
 * filterFor() picks which stored list is published through setValue(), and getItineraryResponse()
 * waits for a running load through the `settled` signal. Two flags track loading: `m_loadRunning`
 * covers just the requests, while `m_isLoading` also stays set after a failure. The coroutines can
 * outlive the object, so they check a QPointer after each wait before they touch members.
 */
#include "ui/mobile/travel/travel_list_content.h"

#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "domain/repositories/travel_itinerary_repository.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "ui/mobile/travel/travel_gate.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace ql::travel {

namespace {

QCoro::Task<ItinerarySegmentsResponseModel> loadTravelSegments(Ref ref, QString pnrLocator)
{
    const auto repository = ref.read(data::travel::travelItineraryRepositoryProvider);
    co_return co_await repository->getItineraryDetails(pnrLocator, QString::fromLatin1(kTravelSourceSystem));
}

} // namespace

const FutureProviderFamily<ItinerarySegmentsResponseModel, QString>
    loadItinerarySegmentsProvider("loadItinerarySegmentsProvider", loadTravelSegments, Lifetime::AutoDispose);

TravelListContent::TravelListContent(ProviderContainer& container, QObject* parent) : QObject(parent), m_container(&container) {}

TravelListContent::~TravelListContent()
{
    // Set before the signal, because the QPointer of a resumed waiter is not yet null while this
    // destructor runs. The flag is what makes getItineraryResponse leave with an empty answer.
    m_closing = true;
    if (m_loadRunning)
        Q_EMIT settled();
}

// An absent value keeps the list held so far, while the error is replaced each time, so a call
// without one clears an older error.
void TravelListContent::setValue(Status status, std::optional<TravelItineraries> value, std::exception_ptr error)
{
    m_status = status;
    if (value)
        m_value = std::move(value);
    m_error = error;
    Q_EMIT changed();
}

QCoro::Task<TravelItineraries> TravelListContent::build()
{
    // The page may close while a request runs: nothing of it is touched after that.
    const QPointer<TravelListContent> self(this);
    // Copied because it is used right after a wait, before the check that this object still
    // exists.
    ProviderContainer* container = m_container;
    // The list held so far stays beside the loading mark.
    const bool held = m_value.has_value();
    setValue(Status::Loading, std::nullopt);
    if (held) {
        // Rebuilt while holding data: the lists it has, nothing fetched.
        co_await container->future(session::sessionManagerProvider);
        if (!self)
            co_return TravelItineraries {};
        setValue(Status::Data, m_value);
        co_return *m_value;
    }

    m_isLoading = true;
    m_loadRunning = true;
    std::exception_ptr failure;
    try {
        // The date is computed once, after the session is there, so both requests split the
        // itineraries at the same moment.
        const auto session = co_await container->future(session::sessionManagerProvider);
        const QString queryDate = travelQueryDate(container->read(clockProvider)->now());
        const QString accountId = travelIndividualAccountId(*session);
        const QString source = QString::fromLatin1(kTravelSourceSystem);
        const auto repository = container->read(data::travel::travelItineraryRepositoryProvider);
        TravelItineraries upcoming = co_await repository->getUpcomingTravelItineraries(queryDate, source, accountId);
        if (!self)
            co_return TravelItineraries {};
        // Stored at once, so the upcoming list is kept even if the request for the past one fails.
        // The status is then still Error.
        m_upcoming = std::move(upcoming);
        TravelItineraries past = co_await repository->getPastTravelItineraries(queryDate, u"lt"_s, u"desc"_s, source, accountId);
        if (!self)
            co_return TravelItineraries {};
        m_past = std::move(past);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return TravelItineraries {};
    m_loadRunning = false;
    if (failure) {
        // isLoading stays set: a later tab switch only moves the selection.
        setValue(Status::Error, std::nullopt, failure);
        // Emitted after the status and error are set, since a resumed waiter reads both to decide
        // whether to fail.
        Q_EMIT settled();
        std::rethrow_exception(failure);
    }
    // Must come before filterFor, which would otherwise return an empty list and publish nothing.
    m_isLoading = false;
    TravelItineraries shown = filterFor(m_selected);
    Q_EMIT settled();
    co_return shown;
}

// The selection is stored first, so a tab chosen during the load is the one build() shows at its
// end. Any text other than "Upcoming" selects the past list.
TravelItineraries TravelListContent::filterFor(const QString& segment)
{
    m_selected = segment;
    if (m_isLoading)
        return {};
    const std::optional<TravelItineraries>& chosen = segment == QLatin1String(kUpcoming) ? m_upcoming : m_past;
    TravelItineraries shown = chosen.value_or(TravelItineraries {});
    // Loading and the stored answer at once: the list never shows its loading state here.
    setValue(Status::Data, shown);
    return shown;
}

QCoro::Task<ItinerarySegmentsResponseModel> TravelListContent::getItineraryResponse()
{
    const QPointer<TravelListContent> self(this);
    // Waits only while requests run. During a rebuild that holds data the status is Loading but no
    // load runs, so the stored upcoming list is used directly, as `settled` would not come.
    if (m_status != Status::Data) {
        if (m_loadRunning)
            co_await qCoro(this, &TravelListContent::settled);
        if (!self || m_closing)
            co_return ItinerarySegmentsResponseModel {};
        if (m_status == Status::Error && m_error)
            std::rethrow_exception(m_error);
    }
    if (m_upcoming && !m_upcoming->data.isEmpty()) {
        // Recorded before the request, so the locator is known by the time the segments arrive.
        m_firstPnrLocator = m_upcoming->data.first().pnrLocator;
        const auto repository = m_container->read(data::travel::travelItineraryRepositoryProvider);
        const QString locator = *m_firstPnrLocator;
        ItinerarySegmentsResponseModel answer =
            co_await repository->getItineraryDetails(locator, QString::fromLatin1(kTravelSourceSystem));
        if (!self)
            co_return answer;
        m_firstSegments = std::move(answer);
    }
    // Without an upcoming itinerary this is the empty default, or the segments stored by an
    // earlier call.
    co_return m_firstSegments;
}

} // namespace ql::travel
