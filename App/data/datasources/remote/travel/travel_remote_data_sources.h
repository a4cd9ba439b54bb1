#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/travel/itinerary_segments.h"
#include "data/models/travel/travel_itineraries.h"

namespace ql::data::travel {

/// The header that names the member's account on the count and list requests.
inline constexpr char kIndividualAccountIdHeader[] = "IndividualAccountId";

/// The itinerary count and the upcoming and past itinerary lists. A header whose value is none is left
/// out; an empty text is sent as an empty header.
class TravelItinerariesRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/travel/itineraries/count", no query.
    QCoro::Task<TravelItinerariesCountResponse> getTravelItinerariesCount(std::optional<QString> sourceSystemId,
                                                                          std::optional<QString> individualAccountId) const;
    /// GET "/travel/itineraries" with "queryDate".
    QCoro::Task<TravelItineraries> getUpcomingTravelItineraries(QString queryDate, std::optional<QString> sourceSystemId,
                                                                std::optional<QString> individualAccountId) const;
    /// GET "/travel/itineraries" with "queryDate", "dateComparison" and "orderBy", in that order.
    QCoro::Task<TravelItineraries> getPastTravelItineraries(QString queryDate, QString dateComparison, QString orderBy,
                                                            std::optional<QString> sourceSystemId,
                                                            std::optional<QString> individualAccountId) const;

private:
    rest::RequestOptions request(QString path, const std::optional<QString>& sourceSystemId,
                                 const std::optional<QString>& individualAccountId) const;
};

inline const Provider<std::shared_ptr<TravelItinerariesRemoteDataSource>> travelItinerariesRemoteDataSourceProvider =
    remoteDataSourceProvider<TravelItinerariesRemoteDataSource>("travelItinerariesRemoteDataSourceProvider");

/// The segments of one itinerary.
class ItineraryDetailsRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/travel/itineraries/<locator>/segments", the locator as one percent-encoded path segment
    /// (ql::ArgumentError for "." and ".."), with the source-system header only.
    QCoro::Task<ItinerarySegmentsResponseModel> getItineraryDetails(QString pnrLocator,
                                                                    std::optional<QString> sourceSystemId) const;
};

inline const Provider<std::shared_ptr<ItineraryDetailsRemoteDataSource>> itineraryDetailsRemoteDataSourceProvider =
    remoteDataSourceProvider<ItineraryDetailsRemoteDataSource>("itineraryDetailsRemoteDataSourceProvider");

} // namespace ql::data::travel
