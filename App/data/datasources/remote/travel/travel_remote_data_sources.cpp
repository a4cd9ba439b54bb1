/*
 * Sends the itinerary count, list and segment requests and reads the replies into typed records.
 * The count and both lists start from a shared helper that sets the path and the two optional
 * headers; the lists then add their query, which is what tells them apart, since they use the same
 * path. The segment request builds its own path and adds one header.
 */
#include "data/datasources/remote/travel/travel_remote_data_sources.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace ql::data::travel {

namespace {
// The two lists below use this tag while they are initialised, and objects of one file are
// initialised from top to bottom, so it must stay above them.
const QString kTag = u"TravelRemoteDataSource"_s;
// One unreadable trip or segment never hides the others: it is skipped with a warning naming it.
const EntryList kItineraries {"data", "pnrLocator", u"itinerary"_s, kTag};
const EntryList kSegments {"data", "externalSegmentId", u"segment"_s, kTag};
} // namespace

// Inside this class the name hides the base class's request(), so a call without arguments does
// not compile here.
rest::RequestOptions TravelItinerariesRemoteDataSource::request(QString path, const std::optional<QString>& sourceSystemId,
                                                                const std::optional<QString>& individualAccountId) const
{
    auto result = options("GET", std::move(path));
    addHeader(result, kSourceSystemIdHeader, sourceSystemId);
    addHeader(result, kIndividualAccountIdHeader, individualAccountId);
    return result;
}

QCoro::Task<TravelItinerariesCountResponse>
TravelItinerariesRemoteDataSource::getTravelItinerariesCount(std::optional<QString> sourceSystemId,
                                                             std::optional<QString> individualAccountId) const
{
    co_return co_await fetch<TravelItinerariesCountResponse>(
        request(u"/travel/itineraries/count"_s, sourceSystemId, individualAccountId));
}

QCoro::Task<TravelItineraries>
TravelItinerariesRemoteDataSource::getUpcomingTravelItineraries(QString queryDate, std::optional<QString> sourceSystemId,
                                                                std::optional<QString> individualAccountId) const
{
    // The local options hides the member function of that name for the rest of the body.
    auto options = request(u"/travel/itineraries"_s, sourceSystemId, individualAccountId);
    options.query = {{u"queryDate"_s, queryDate}};
    co_return co_await fetchEntryByEntry<TravelItineraries, Itinerary>(std::move(options), &TravelItineraries::data,
                                                                       kItineraries);
}

QCoro::Task<TravelItineraries>
TravelItinerariesRemoteDataSource::getPastTravelItineraries(QString queryDate, QString dateComparison, QString orderBy,
                                                            std::optional<QString> sourceSystemId,
                                                            std::optional<QString> individualAccountId) const
{
    auto options = request(u"/travel/itineraries"_s, sourceSystemId, individualAccountId);
    options.query = {{u"queryDate"_s, queryDate}, {u"dateComparison"_s, dateComparison}, {u"orderBy"_s, orderBy}};
    co_return co_await fetchEntryByEntry<TravelItineraries, Itinerary>(std::move(options), &TravelItineraries::data,
                                                                       kItineraries);
}

QCoro::Task<ItinerarySegmentsResponseModel>
ItineraryDetailsRemoteDataSource::getItineraryDetails(QString pnrLocator, std::optional<QString> sourceSystemId) const
{
    // Only the locator is encoded; "/segments" is appended afterwards so that its slash stays a
    // separator. The locator "AB/1" gives "/travel/itineraries/AB%2F1/segments".
    auto request = options("GET", rest::QLApiRequest::segment(u"/travel/itineraries"_s, pnrLocator) + u"/segments"_s);
    addHeader(request, kSourceSystemIdHeader, sourceSystemId);
    co_return co_await fetchEntryByEntry<ItinerarySegmentsResponseModel, TravelSegment>(
        std::move(request), &ItinerarySegmentsResponseModel::data, kSegments);
}

} // namespace ql::data::travel
