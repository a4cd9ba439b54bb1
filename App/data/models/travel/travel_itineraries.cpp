/*
 * Maps the itinerary list answer to JSON: an envelope holding trips, each with a start and an end
 * location. Required members are plain values and optional ones std::optional, so the two
 * declarations must agree. An error in one trip fails the whole list.
 */
#include "data/models/travel/travel_itineraries.h"

#include "kernel/json/record_impl.h"

namespace ql::data::travel {

namespace itinerary {

// "iataCode" follows "city" here, whereas segment::Location has it near the end. Each listing
// follows its own struct, so a change to one is not to be copied blindly into the other.
QL_RECORD_DEFINE(Location, required("dateTime", &Location::dateTime), optional("dateTimeLocal", &Location::dateTimeLocal),
                 optional("timezone", &Location::timezone), required("country", &Location::country),
                 required("countryName", &Location::countryName), optional("state", &Location::state),
                 optional("city", &Location::city), optional("iataCode", &Location::iataCode),
                 optional("locationName", &Location::locationName), optional("streetAddress", &Location::streetAddress),
                 optional("postalCode", &Location::postalCode), required("longitude", &Location::longitude),
                 required("latitude", &Location::latitude), optional("isTransit", &Location::isTransit),
                 optional("diStatus", &Location::diStatus), optional("localTravelStatus", &Location::localTravelStatus));

} // namespace itinerary

// Both dates are required but their time zones are not, so code that shows a trip must cope with a
// date whose zone name is absent.
QL_RECORD_DEFINE(Itinerary, required("pnrLocator", &Itinerary::pnrLocator),
                 optional("displaySegmentType", &Itinerary::displaySegmentType),
                 required("fromLocation", &Itinerary::fromLocation), required("toLocation", &Itinerary::toLocation),
                 required("itineraryStartDate", &Itinerary::itineraryStartDate),
                 optional("itineraryStartTimezone", &Itinerary::itineraryStartTimezone),
                 required("itineraryEndDate", &Itinerary::itineraryEndDate),
                 optional("itineraryEndTimezone", &Itinerary::itineraryEndTimezone),
                 optional("extPlanStatus", &Itinerary::extPlanStatus), optional("diStatus", &Itinerary::diStatus),
                 optional("bookedBy", &Itinerary::bookedBy), optional("ticketingStatus", &Itinerary::ticketingStatus));

// An empty "data" array is a valid answer without trips; a null one fails the read.
QL_RECORD_DEFINE(TravelItineraries, required("status", &TravelItineraries::status),
                 required("message", &TravelItineraries::message), required("code", &TravelItineraries::code),
                 required("data", &TravelItineraries::data));

} // namespace ql::data::travel
