/*
 * Declares the travel itinerary repository, whose only state is the Ref through which it finds its
 * data sources.
 */
#pragma once

#include "domain/repositories/travel_itinerary_repository.h"
#include "kernel/providers/provider.h"

#include <memory>

namespace ql::data::travel {

/// Looks up the data source it needs at every call, so a new base address reaches the next call.
class TravelItineraryRepositoryImpl final : public TravelItineraryRepository {
public:
    explicit TravelItineraryRepositoryImpl(Ref ref) : m_ref(std::move(ref)) {}

    // Both ids are optional, and an empty one means that the caller has not named it, which is not
    // the same as an empty string.
    QCoro::Task<TravelItinerariesCountResponse> getTravelItinerariesCount(std::optional<QString> sourceSystemId,
                                                                          std::optional<QString> individualAccountId) override;
    QCoro::Task<TravelItineraries> getUpcomingTravelItineraries(QString queryDate, std::optional<QString> sourceSystemId,
                                                                std::optional<QString> individualAccountId) override;
    // Unlike the upcoming query, this one also lets the caller give the date comparison and the
    // sort order.
    QCoro::Task<TravelItineraries> getPastTravelItineraries(QString queryDate, QString dateComparison, QString orderBy,
                                                            std::optional<QString> sourceSystemId,
                                                            std::optional<QString> individualAccountId) override;
    // Takes no account id, unlike the queries above; the booking is named by its locator.
    QCoro::Task<ItinerarySegmentsResponseModel> getItineraryDetails(QString pnrLocator,
                                                                    std::optional<QString> sourceSystemId) override;

private:
    // Held by value, so the repository can look up sources long after the provider function that
    // created it has returned.
    Ref m_ref;
};

} // namespace ql::data::travel
