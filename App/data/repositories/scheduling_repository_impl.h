/*
 * Declares the scheduling repository, which keeps a Ref for its lookups and the names of the
 * fields it asks for with staff substitutions.
 */
#pragma once

#include "domain/repositories/scheduling_repository.h"
#include "kernel/providers/provider.h"

#include <memory>

namespace ql::data::scheduling {

/// Looks up the data source it needs at every call, so a new base address reaches the next call.
class SchedulingRepositoryImpl final : public SchedulingRepository {
public:
    explicit SchedulingRepositoryImpl(Ref ref) : m_ref(std::move(ref)) {}

    QCoro::Task<CalendarData> getCalendarsData() override;
    QCoro::Task<SchedulingEventData> getSchedulingEventsData(QString start, QString end) override;
    QCoro::Task<SearchedContactData> getContacts(QString quickSearchName, qint64 pageNo) override;
    QCoro::Task<StaffSubstitutionData> getStaffSubstitutions() override;
    QCoro::Task<StaffSubstitutionResponseData> createStaffSubstitutions(StaffSubstitutionRequestData data) override;
    QCoro::Task<StaffSubstitutionResponseData> updateStaffSubstitutions(StaffSubstitutionUpdateRequestData data) override;
    // The ids go out together as one comma-separated text.
    QCoro::Task<StaffSubstitutionResponseData> deleteStaffSubstitutions(QList<qint64> ids) override;

private:
    Ref m_ref;
    // getStaffSubstitutions joins these two names, this one first, into the field list it
    // requests. They are data for the server, so renaming the members is harmless but changing the
    // texts alters the request.
    const QString m_timeZoneStringField = QStringLiteral("timeZoneString");
    const QString m_organizationIdField = QStringLiteral("organizationId");
};

} // namespace ql::data::scheduling
