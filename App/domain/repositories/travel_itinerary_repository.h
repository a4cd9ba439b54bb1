#pragma once

#include "data/models/travel/itinerary_segments.h"
#include "data/models/travel/travel_itineraries.h"
#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

#include <memory>

namespace ql::data::travel {

/// The travel pages' and the travel switch's only way to the server. Each operation forwards its
/// arguments unchanged to the data-source operation of the same name; failures reach the caller.
class TravelItineraryRepository {
public:
    virtual ~TravelItineraryRepository();

    virtual QCoro::Task<TravelItinerariesCountResponse> getTravelItinerariesCount(std::optional<QString> sourceSystemId,
                                                                                  std::optional<QString> individualAccountId) = 0;
    virtual QCoro::Task<TravelItineraries> getUpcomingTravelItineraries(QString queryDate, std::optional<QString> sourceSystemId,
                                                                        std::optional<QString> individualAccountId) = 0;
    virtual QCoro::Task<TravelItineraries> getPastTravelItineraries(QString queryDate, QString dateComparison, QString orderBy,
                                                                    std::optional<QString> sourceSystemId,
                                                                    std::optional<QString> individualAccountId) = 0;
    virtual QCoro::Task<ItinerarySegmentsResponseModel> getItineraryDetails(QString pnrLocator,
                                                                            std::optional<QString> sourceSystemId) = 0;
};

/// The one travel repository, created once.
extern const Provider<std::shared_ptr<TravelItineraryRepository>> travelItineraryRepositoryProvider;

} // namespace ql::data::travel
