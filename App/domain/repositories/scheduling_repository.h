#pragma once

#include "data/models/scheduling/scheduling_models.h"
#include "data/models/scheduling/staff_substitution_write.h"
#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <memory>

namespace ql::data::scheduling {

/// The scheduling pages' only way to the server: calendars, events, the contact search and staff
/// substitutions. Failures (the HTTP client's, or a reader's) reach the caller unchanged.
class SchedulingRepository {
public:
    virtual ~SchedulingRepository();

    virtual QCoro::Task<CalendarData> getCalendarsData() = 0;
    /// The two texts are sent unchanged (the pages pass year-month-day dates).
    virtual QCoro::Task<SchedulingEventData> getSchedulingEventsData(QString start, QString end) = 0;
    /// The search text unchanged (empty for all) and the page number in decimal.
    virtual QCoro::Task<SearchedContactData> getContacts(QString quickSearchName, qint64 pageNo) = 0;
    /// The substitutions with the fields "timeZoneString" and "organizationId".
    virtual QCoro::Task<StaffSubstitutionData> getStaffSubstitutions() = 0;
    virtual QCoro::Task<StaffSubstitutionResponseData> createStaffSubstitutions(StaffSubstitutionRequestData data) = 0;
    virtual QCoro::Task<StaffSubstitutionResponseData> updateStaffSubstitutions(StaffSubstitutionUpdateRequestData data) = 0;
    /// The ids joined in decimal by "," (no blanks).
    virtual QCoro::Task<StaffSubstitutionResponseData> deleteStaffSubstitutions(QList<qint64> ids) = 0;
};

/// The one scheduling repository, kept for the life of the app.
extern const Provider<std::shared_ptr<SchedulingRepository>> schedulingRepositoryProvider;

} // namespace ql::data::scheduling
