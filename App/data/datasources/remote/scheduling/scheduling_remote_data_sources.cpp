/*
 * Sends the calendar, event, contact and staff substitution requests and turns the JSON answers
 * into typed records. Each list request reads its entries one by one, with the entries helper
 * naming the list and the kind of entry, while the three writes read their reply as one record
 * through fetch. The substitution request gets two lists in one answer, so it splits the answer
 * itself instead of calling fetchEntryByEntry.
 */
#include "data/datasources/remote/scheduling/scheduling_remote_data_sources.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace ql::data::scheduling {

namespace {
const QString kStaffSubstitutions = u"/scheduling/staff-substitutions"_s;
const QString kTag = u"SchedulingRemoteDataSource"_s;

// One unreadable entry of a list never hides the others: it is skipped with a warning naming it.
EntryList entries(const char* key, const QString& kind)
{
    // With "data" and "calendar" this gives {"data", "id", "calendar", kTag}: the key of the list,
    // the field that identifies an entry, the kind of entry and the tag.
    return EntryList {key, "id", kind, kTag};
}
} // namespace

QCoro::Task<CalendarData> CalendarsRemoteDataSource::getCalendarsData() const
{
    co_return co_await fetchEntryByEntry<CalendarData, Calendar>(options("GET", u"/scheduling/calendars"_s), &CalendarData::data,
                                                                 entries("data", u"calendar"_s));
}

QCoro::Task<SchedulingEventData> SchedulingEventsRemoteDataSource::getSchedulingEventsData(QString start, QString end) const
{
    auto request = options("GET", u"/scheduling/events"_s);
    request.query = {{u"start"_s, start}, {u"end"_s, end}};
    co_return co_await fetchEntryByEntry<SchedulingEventData, SchedulingEvent>(std::move(request), &SchedulingEventData::data,
                                                                               entries("data", u"scheduling event"_s));
}

QCoro::Task<SearchedContactData> ContactsRemoteDataSource::getContacts(QString quickSearchName, QString pageNo) const
{
    auto request = options("GET", u"/contacts"_s);
    request.query = {{u"quickSearchName"_s, quickSearchName}, {u"pageNo"_s, pageNo}};
    co_return co_await fetchEntryByEntry<SearchedContactData, SearchedContact>(std::move(request), &SearchedContactData::data,
                                                                               entries("data", u"contact"_s));
}

QCoro::Task<StaffSubstitutionData> StaffSubstitutionsRemoteDataSource::getStaffSubstitutions(QString fields) const
{
    auto request = options("GET", kStaffSubstitutions);
    request.query = {{u"fields"_s, fields}};
    // The local request hides the member function of the same name, so the call needs this->.
    json::Json answer = co_await this->request().object(std::move(request));
    // Both lists are read entry by entry before the record as a whole is converted, and the
    // results are put into it afterwards.
    auto substitutions = takeEntries<StaffSubstitution>(answer, entries("data", u"staff substitution"_s));
    auto contacts = takeEntries<Contact>(answer, entries("included", u"included contact"_s));
    StaffSubstitutionData data = StaffSubstitutionData::fromJson(answer);
    // A list replaces the converted field only if takeEntries returned one; otherwise the field
    // keeps what fromJson gave it.
    if (substitutions)
        data.data = std::move(*substitutions);
    if (contacts)
        data.included = std::move(*contacts);
    co_return data;
}

QCoro::Task<StaffSubstitutionResponseData>
StaffSubstitutionsRemoteDataSource::createStaffSubstitutions(StaffSubstitutionRequestData data) const
{
    auto request = options("POST", kStaffSubstitutions);
    request.body = rest::RequestBody::fromJson(data.toJson());
    co_return co_await fetch<StaffSubstitutionResponseData>(std::move(request));
}

QCoro::Task<StaffSubstitutionResponseData>
StaffSubstitutionsRemoteDataSource::updateStaffSubstitutions(StaffSubstitutionUpdateRequestData data) const
{
    auto request = options("PUT", kStaffSubstitutions);
    request.body = rest::RequestBody::fromJson(data.toJson());
    co_return co_await fetch<StaffSubstitutionResponseData>(std::move(request));
}

QCoro::Task<StaffSubstitutionResponseData> StaffSubstitutionsRemoteDataSource::deleteStaffSubstitutions(QString id) const
{
    auto request = options("DELETE", kStaffSubstitutions);
    // All ids travel in this single parameter, so deleting the records 3 and 7 is one request with
    // the id "3,7".
    request.query = {{u"id"_s, id}};
    co_return co_await fetch<StaffSubstitutionResponseData>(std::move(request));
}

} // namespace ql::data::scheduling
