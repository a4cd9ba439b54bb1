#include "data/datasources/remote/scheduling/scheduling_remote_data_sources.h"

using namespace Qt::StringLiterals;

namespace ql::data::scheduling {

namespace {
const QString kStaffSubstitutions = u"/scheduling/staff-substitutions"_s;
} // namespace

QCoro::Task<CalendarData> CalendarsRemoteDataSource::getCalendarsData() const
{
    co_return co_await fetch<CalendarData>(options("GET", u"/scheduling/calendars"_s));
}

QCoro::Task<SchedulingEventData> SchedulingEventsRemoteDataSource::getSchedulingEventsData(QString start,
                                                                                           QString end) const
{
    auto request = options("GET", u"/scheduling/events"_s);
    request.query = {{u"start"_s, start}, {u"end"_s, end}};
    co_return co_await fetch<SchedulingEventData>(std::move(request));
}

QCoro::Task<SearchedContactData> ContactsRemoteDataSource::getContacts(QString quickSearchName, QString pageNo) const
{
    auto request = options("GET", u"/contacts"_s);
    request.query = {{u"quickSearchName"_s, quickSearchName}, {u"pageNo"_s, pageNo}};
    co_return co_await fetch<SearchedContactData>(std::move(request));
}

QCoro::Task<StaffSubstitutionData> StaffSubstitutionsRemoteDataSource::getStaffSubstitutions(QString fields) const
{
    auto request = options("GET", kStaffSubstitutions);
    request.query = {{u"fields"_s, fields}};
    co_return co_await fetch<StaffSubstitutionData>(std::move(request));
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
    request.query = {{u"id"_s, id}};
    co_return co_await fetch<StaffSubstitutionResponseData>(std::move(request));
}

} // namespace ql::data::scheduling
