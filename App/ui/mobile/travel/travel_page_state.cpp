/*
 * Feeds the travel page: it turns the loaded itineraries into maps for the list and works out the
 * next-leg banner. Control runs from start(), which creates the content and begins loading,
 * through the content's `changed` signal into contentChanged(), which rebuilds the rows and, once
 * a load has ended, the banner. Banner loads can overlap, so each carries a sequence number and
 * only the newest may write its result. The content is owned here and is destroyed first, while
 * the other members are still valid.
 */
#include "ui/mobile/travel/travel_page_state.h"

#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "router/router_providers.h"
#include "ui/mobile/travel/segment_rows.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace ql::travel {

namespace {

// Takes the router and the itinerary by value, so both last until the push has ended, even if the
// page state is gone by then.
QCoro::Task<void> pushItinerary(std::shared_ptr<router::AppRouter> router, Itinerary itinerary)
{
    co_await router->push(u"/travel/details"_s, QVariant::fromValue(itinerary));
}

} // namespace

TravelPageState::TravelPageState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer())
{
    start();
}

TravelPageState::TravelPageState(ProviderContainer& container, QObject* parent) : QObject(parent), m_container(&container)
{
    start();
}

TravelPageState::~TravelPageState()
{
    // Banners waiting for the lists end here, while every member still stands.
    m_closing = true;
    // Destroying the content during a load emits `settled`, which can resume loadBanner. It finds
    // `m_closing` set and leaves without touching the banner.
    m_content.reset();
}

void TravelPageState::start()
{
    if (!m_container)
        return;
    m_content = std::make_unique<TravelListContent>(*m_container);
    // Connected before the load begins, so that the first Loading change already reaches
    // contentChanged.
    connect(m_content.get(), &TravelListContent::changed, this, &TravelPageState::contentChanged);
    spawn(loadList());
    // The page's first build.
    rebuildBanner();
}

QCoro::Task<void> TravelPageState::loadList()
{
    const QPointer<TravelListContent> content(m_content.get());
    try {
        co_await content->build();
    } catch (...) {
        // Shown (and logged) by the list.
    }
}

QString TravelPageState::listStatus() const
{
    if (!m_content)
        return u"loading"_s;
    switch (m_content->status()) {
    case TravelListContent::Status::Loading:
        return u"loading"_s;
    case TravelListContent::Status::Error:
        return u"error"_s;
    case TravelListContent::Status::Data:
        break;
    }
    // With data present, the rows decide: contentChanged fills them before it emits `changed`, so
    // the status and the list agree when QML reads them.
    return m_itineraries.isEmpty() ? u"empty"_s : u"data"_s;
}

QString TravelPageState::selectedSegment() const
{
    return m_content ? m_content->selectedSegment() : QString::fromLatin1(TravelListContent::kUpcoming);
}

void TravelPageState::contentChanged()
{
    const TravelListContent::Status status = m_content->status();
    // The rows are dropped for every status. The content may still hold an older list while it is
    // loading or after an error, but the page shows none then.
    m_itineraries.clear();
    if (status == TravelListContent::Status::Data && m_content->value()) {
        // Read once, so that all rows get their trip status for the same moment.
        const QDateTime now = m_container->read(clockProvider)->now();
        const QList<Itinerary>& list = m_content->value()->data;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Itinerary& itinerary = list.at(i);
            m_itineraries.append(QVariantMap {
                {u"title"_s, Localization::current().tripTo() + u' ' + getLocationToDisplay(itinerary.toLocation)},
                {u"dateRange"_s,
                 formatDateTimeRange(itinerary.itineraryStartDate, itinerary.itineraryStartTimezone.value_or(QString()),
                                     itinerary.itineraryEndDate, itinerary.itineraryEndTimezone.value_or(QString()))},
                {u"pnrLocator"_s, itinerary.pnrLocator},
                {u"status"_s, getTripStatus(itinerary.itineraryStartDate, itinerary.itineraryEndDate, now)},
                // Only the first row of the list on show.
                {u"highlight"_s, i == 0}});
        }
    }
    // The flag is never reset, so one page logs at most one list error.
    if (status == TravelListContent::Status::Error && !m_errorLogged) {
        m_errorLogged = true;
        Log::e(u"TravelPage"_s, u"Error when trying to load the travel itineraries "_s, m_content->error());
    }
    Q_EMIT changed();
    // The page is built again whenever the list's value changes.
    if (status != TravelListContent::Status::Loading)
        rebuildBanner();
}

void TravelPageState::rebuildBanner()
{
    // Makes every earlier loadBanner outdated. On opening, banner 1 waits for the lists; when they
    // arrive, contentChanged starts banner 2, and the answer of banner 1 is then dropped.
    const int sequence = ++m_bannerSequence;
    // The status is already "loading" at the first call, so no signal is sent then.
    if (m_bannerStatus != u"loading"_s) {
        m_bannerStatus = u"loading"_s;
        Q_EMIT bannerChanged();
    }
    spawn(loadBanner(sequence));
}

QCoro::Task<void> TravelPageState::loadBanner(int sequence)
{
    const QPointer<TravelPageState> self(this);
    const QPointer<TravelListContent> content(m_content.get());
    std::optional<ItinerarySegmentsResponseModel> answer;
    std::exception_ptr failure;
    try {
        answer = co_await content->getItineraryResponse();
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the latest build's answer is shown.
    if (!self || m_closing || sequence != m_bannerSequence)
        co_return;
    // Cleared before the outcome is known, so an error or "none" does not leave the previous leg
    // in place.
    m_bannerRow.clear();
    m_bannerDate.clear();
    if (failure) {
        Log::e(u"Travel Itineraries Page"_s, u"Error when trying to load the itinerary segments"_s, failure);
        m_bannerStatus = u"error"_s;
        Q_EMIT bannerChanged();
        co_return;
    }
    // Sorted before the search, because the index from nextLegIndex is used on this same list. A
    // negative index means there is no next leg.
    QList<TravelSegmentUiModel> rows = sortedByTime(convertToTravelSegmentUiModels(answer->data));
    const qsizetype next = nextLegIndex(rows, m_container->read(clockProvider)->now());
    if (next < 0) {
        m_bannerStatus = u"none"_s;
    } else {
        // Marked before the map is built, since segmentRowMap takes the highlight colour and
        // `nextLeg` from this flag.
        rows[next].isNextLeg = true;
        m_bannerRow = segmentRowMap(rows.at(next), m_content->firstPnrLocator().value_or(QString()));
        m_bannerDate = fullDate(rows.at(next).displayDateTime);
        m_bannerStatus = u"data"_s;
    }
    Q_EMIT bannerChanged();
}

void TravelPageState::selectSegment(const QString& segment)
{
    if (!m_content)
        return;
    // With the lists loaded, this also runs contentChanged through the content's signal, so a tab
    // switch rebuilds the rows and requests the banner's segments again.
    m_content->filterFor(segment);
    // While the lists load (or after a failed load) only the selection moves.
    Q_EMIT changed();
}

void TravelPageState::openItinerary(int index)
{
    // The index refers to the content's list, which contentChanged maps to rows in the same order.
    // With three itineraries 0 to 2 are accepted; anything else is ignored.
    if (!m_content || !m_content->value() || index < 0 || index >= m_content->value()->data.size())
        return;
    spawn(pushItinerary(m_container->read(router::appRouterProvider), m_content->value()->data.at(index)));
}

} // namespace ql::travel
