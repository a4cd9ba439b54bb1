/*
 * Answers travel queries: the number of itineraries, the upcoming and past ones, and the details
 * of a single booking. The count and both lists come from the itineraries source, while details
 * come from a source of their own. Arguments and answers pass through unchanged, and errors from a
 * source reach the caller because nothing here catches them.
 */
#include "data/repositories/travel_itinerary_repository_impl.h"

#include "data/datasources/remote/travel/travel_remote_data_sources.h"
#include "kernel/providers/provider_container.h"

namespace ql::data::travel {

// The interface only declares its destructor; the program needs this one definition to link.
TravelItineraryRepository::~TravelItineraryRepository() = default;

const Provider<std::shared_ptr<TravelItineraryRepository>> travelItineraryRepositoryProvider(
    "travelItineraryRepositoryProvider",
    [](Ref& ref) -> std::shared_ptr<TravelItineraryRepository> { return std::make_shared<TravelItineraryRepositoryImpl>(ref); });

QCoro::Task<TravelItinerariesCountResponse>
TravelItineraryRepositoryImpl::getTravelItinerariesCount(std::optional<QString> sourceSystemId,
                                                         std::optional<QString> individualAccountId)
{
    // The local shared pointer keeps the source alive until the awaited answer is in, even if the
    // container lets go of it meanwhile.
    const auto source = m_ref.read(travelItinerariesRemoteDataSourceProvider);
    // An empty optional is handed on as it is; no default account or source system is filled in
    // here.
    co_return co_await source->getTravelItinerariesCount(sourceSystemId, individualAccountId);
}

QCoro::Task<TravelItineraries>
TravelItineraryRepositoryImpl::getUpcomingTravelItineraries(QString queryDate, std::optional<QString> sourceSystemId,
                                                            std::optional<QString> individualAccountId)
{
    const auto source = m_ref.read(travelItinerariesRemoteDataSourceProvider);
    co_return co_await source->getUpcomingTravelItineraries(queryDate, sourceSystemId, individualAccountId);
}

QCoro::Task<TravelItineraries> TravelItineraryRepositoryImpl::getPastTravelItineraries(QString queryDate, QString dateComparison,
                                                                                       QString orderBy,
                                                                                       std::optional<QString> sourceSystemId,
                                                                                       std::optional<QString> individualAccountId)
{
    const auto source = m_ref.read(travelItinerariesRemoteDataSourceProvider);
    // The comparison and the sort order are the caller's and are not checked here. Four of the
    // five arguments are strings or optional strings that convert silently, so keep their order
    // when editing.
    co_return co_await source->getPastTravelItineraries(queryDate, dateComparison, orderBy, sourceSystemId, individualAccountId);
}

QCoro::Task<ItinerarySegmentsResponseModel>
TravelItineraryRepositoryImpl::getItineraryDetails(QString pnrLocator, std::optional<QString> sourceSystemId)
{
    // A different provider from the one the other methods read, so replacing the itineraries
    // source does not affect details.
    const auto source = m_ref.read(itineraryDetailsRemoteDataSourceProvider);
    co_return co_await source->getItineraryDetails(pnrLocator, sourceSystemId);
}

} // namespace ql::data::travel
