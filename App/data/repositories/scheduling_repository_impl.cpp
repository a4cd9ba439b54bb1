/*
 * Serves calendars, scheduling events, contacts and staff substitutions, each from its own remote
 * data source. A method reads the source from the container, keeps it in a local while it waits,
 * and returns the answer unchanged. The work done here is on the arguments: page numbers and ids
 * become text, and the wanted substitution fields are joined into one string.
 */
#include "data/repositories/scheduling_repository_impl.h"

#include "data/datasources/remote/scheduling/scheduling_remote_data_sources.h"
#include "kernel/providers/provider_container.h"

#include <QStringList>

namespace ql::data::scheduling {

// Defines the destructor that the interface only declares.
SchedulingRepository::~SchedulingRepository() = default;

const Provider<std::shared_ptr<SchedulingRepository>>
    schedulingRepositoryProvider("schedulingRepositoryProvider", [](Ref& ref) -> std::shared_ptr<SchedulingRepository> {
        return std::make_shared<SchedulingRepositoryImpl>(ref);
    });

QCoro::Task<CalendarData> SchedulingRepositoryImpl::getCalendarsData()
{
    const auto source = m_ref.read(calendarsRemoteDataSourceProvider);
    co_return co_await source->getCalendarsData();
}

QCoro::Task<SchedulingEventData> SchedulingRepositoryImpl::getSchedulingEventsData(QString start, QString end)
{
    const auto source = m_ref.read(schedulingEventsRemoteDataSourceProvider);
    co_return co_await source->getSchedulingEventsData(start, end);
}

QCoro::Task<SearchedContactData> SchedulingRepositoryImpl::getContacts(QString quickSearchName, qint64 pageNo)
{
    const auto source = m_ref.read(contactsRemoteDataSourceProvider);
    // The source takes the page number as text, so 2 is passed as "2".
    co_return co_await source->getContacts(quickSearchName, QString::number(pageNo));
}

QCoro::Task<StaffSubstitutionData> SchedulingRepositoryImpl::getStaffSubstitutions()
{
    // Joined outside the co_await: GCC 12 rejects a braced list in an awaited call's arguments.
    const QString fields = m_timeZoneStringField + u',' + m_organizationIdField;
    // fields is now "timeZoneString,organizationId", with no blank after the comma.
    const auto source = m_ref.read(staffSubstitutionsRemoteDataSourceProvider);
    co_return co_await source->getStaffSubstitutions(fields);
}

QCoro::Task<StaffSubstitutionResponseData> SchedulingRepositoryImpl::createStaffSubstitutions(StaffSubstitutionRequestData data)
{
    const auto source = m_ref.read(staffSubstitutionsRemoteDataSourceProvider);
    co_return co_await source->createStaffSubstitutions(std::move(data));
}

QCoro::Task<StaffSubstitutionResponseData>
SchedulingRepositoryImpl::updateStaffSubstitutions(StaffSubstitutionUpdateRequestData data)
{
    const auto source = m_ref.read(staffSubstitutionsRemoteDataSourceProvider);
    co_return co_await source->updateStaffSubstitutions(std::move(data));
}

// Deletes several substitutions with one call to the source, not one call for each id.
QCoro::Task<StaffSubstitutionResponseData> SchedulingRepositoryImpl::deleteStaffSubstitutions(QList<qint64> ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (const qint64 id : ids)
        texts.append(QString::number(id));
    const auto source = m_ref.read(staffSubstitutionsRemoteDataSourceProvider);
    // The ids 3 and 7 become "3,7", and a single id has no comma. An empty list gives an empty
    // string, and the source is still called with it.
    co_return co_await source->deleteStaffSubstitutions(texts.join(u','));
}

} // namespace ql::data::scheduling
