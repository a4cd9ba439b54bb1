/*
 * Maps the itinerary count answer and the segments answer to JSON. Both share an envelope of
 * status, message, code and data, all required. Segments nest two locations and optional booking
 * details, and a missing required member at any depth fails the whole answer, so one segment
 * without a country loses the entire list.
 */
#include "data/models/travel/itinerary_segments.h"

#include "kernel/json/record_impl.h"

namespace ql::data::travel {

// Required although the member defaults to 0: a missing count fails the read instead of passing
// for a member with no itineraries.
QL_RECORD_DEFINE(Data, required("count", &Data::count));

QL_RECORD_DEFINE(TravelItinerariesCountResponse, required("status", &TravelItinerariesCountResponse::status),
                 required("message", &TravelItinerariesCountResponse::message),
                 required("code", &TravelItinerariesCountResponse::code),
                 required("data", &TravelItinerariesCountResponse::data));

namespace segment {

// Since both coordinates are required, a 0 after a read came from the server and does not mean
// unknown. The country code and name are required too, while the city may be absent, so display
// code needs a fallback for it.
QL_RECORD_DEFINE(Location, required("dateTime", &Location::dateTime), optional("dateTimeLocal", &Location::dateTimeLocal),
                 optional("timezone", &Location::timezone), required("country", &Location::country),
                 required("countryName", &Location::countryName), optional("state", &Location::state),
                 optional("city", &Location::city), optional("locationName", &Location::locationName),
                 optional("streetAddress", &Location::streetAddress), optional("postalCode", &Location::postalCode),
                 required("longitude", &Location::longitude), required("latitude", &Location::latitude),
                 optional("diStatus", &Location::diStatus), optional("localTravelStatus", &Location::localTravelStatus),
                 optional("iataCode", &Location::iataCode), optional("isTransit", &Location::isTransit));

} // namespace segment

// Every member is optional, so an empty object reads successfully. A present record therefore does
// not prove that any detail is filled in.
QL_RECORD_DEFINE(CarHotelExtraInfo, optional("telephoneNo", &CarHotelExtraInfo::telephoneNo),
                 optional("confirmationNo", &CarHotelExtraInfo::confirmationNo),
                 optional("rateInfo", &CarHotelExtraInfo::rateInfo), optional("noOfNights", &CarHotelExtraInfo::noOfNights),
                 optional("currencyCode", &CarHotelExtraInfo::currencyCode), optional("chainCode", &CarHotelExtraInfo::chainCode),
                 optional("guestCount", &CarHotelExtraInfo::guestCount), optional("noOfRooms", &CarHotelExtraInfo::noOfRooms),
                 optional("roomType", &CarHotelExtraInfo::roomType));

// Only the type and the two locations are certain to be set after a read. The booking details are
// optional whatever the type says, so test carHotelExtraInfo itself, even for a "Hotel" segment.
QL_RECORD_DEFINE(TravelSegment, required("type", &TravelSegment::type), optional("supplierCode", &TravelSegment::supplierCode),
                 optional("supplierName", &TravelSegment::supplierName), optional("airRailNumber", &TravelSegment::airRailNumber),
                 optional("airRailCodeAndNumber", &TravelSegment::airRailCodeAndNumber),
                 optional("diStatus", &TravelSegment::diStatus), optional("externalSegmentId", &TravelSegment::externalSegmentId),
                 optional("externalSegmentIndex", &TravelSegment::externalSegmentIndex),
                 optional("carHotelExtraInfo", &TravelSegment::carHotelExtraInfo),
                 required("fromLocation", &TravelSegment::fromLocation), required("toLocation", &TravelSegment::toLocation));

// "data" must be present, but an empty array is accepted and gives an empty list.
QL_RECORD_DEFINE(ItinerarySegmentsResponseModel, required("status", &ItinerarySegmentsResponseModel::status),
                 required("message", &ItinerarySegmentsResponseModel::message),
                 required("code", &ItinerarySegmentsResponseModel::code),
                 required("data", &ItinerarySegmentsResponseModel::data));

} // namespace ql::data::travel
