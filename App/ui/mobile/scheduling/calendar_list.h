#pragma once

#include "data/models/scheduling/scheduling_models.h"
#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ql::scheduling {

using data::scheduling::Calendar;

/// Calendars grouped by organisation id (0 for a calendar without one): organisations in the order of
/// their first calendar, each one's calendars in list order.
using CalendarsByOrganization = std::vector<std::pair<qint64, QList<Calendar>>>;

/// The calendars of `orgId` in a grouping, or none when the organisation is not in it.
const QList<Calendar>* calendarsOf(const CalendarsByOrganization& groups, qint64 orgId);

/// The member's active calendars. Loading until the first fetch ends, then always a list (empty after a
/// failure, which is logged and toasted); never an error.
class CalendarList : public Notifier<AsyncValue<QList<Calendar>>>, public std::enable_shared_from_this<CalendarList> {
public:
    static inline const QString kTag = QStringLiteral("Calendar List Provider");

    explicit CalendarList(Ref ref);

    /// Starts the fetch that gives the value (called once, by the provider).
    void start();
    /// Publishes the fetched list.
    void applyLoaded(QList<Calendar> calendars);

    /// The active calendars of the server's list, in its order; a failure gives an empty list.
    QCoro::Task<QList<Calendar>> getCalendars();
    /// The list once the first fetch has ended: at once when it has, else when the fetch on its way ends.
    QCoro::Task<QList<Calendar>> loaded();

    /// The name of the first calendar with that id; none for no id, an unknown id or while loading.
    std::optional<QString> findCalendarName(std::optional<qint64> calendarId) const;
    /// The organisation of the first calendar with that id; none for an unknown id or while loading.
    std::optional<qint64> findOrganizationIdForCalendar(qint64 calendarId) const;
    /// Empty while loading.
    CalendarsByOrganization getGroupedCalendarsByOrgId() const;
    static CalendarsByOrganization groupByOrganization(const QList<Calendar>& calendars);

    /// The current list; empty while loading.
    QList<Calendar> calendars() const;

private:
    const Calendar* find(qint64 calendarId) const;

    Ref m_ref;
    SingleFlight<QList<Calendar>> m_fetch;
};

/// Disposed when nothing watches it.
extern const NotifierProvider<CalendarList> calendarListProvider;

/// Which calendars the calendar page shows: calendar id (decimal text) → shown, in stored order. A
/// calendar without an entry is shown.
struct CalendarVisibilityMap {
    QList<std::pair<QString, bool>> entries;

    std::optional<bool> value(const QString& calendarId) const;
    /// Replaces the entry in place, or appends it.
    void set(const QString& calendarId, bool visible);
    friend bool operator==(const CalendarVisibilityMap&, const CalendarVisibilityMap&) = default;
};

/// The visibility map, kept across restarts under "calendarVisibilityStatuses" of the general key-value
/// storage.
class CalendarVisibilities : public Notifier<CalendarVisibilityMap> {
public:
    static inline const QString kStorageKey = QStringLiteral("calendarVisibilityStatuses");

    explicit CalendarVisibilities(Ref ref);

    bool isCalendarVisible(qint64 calendarId) const;
    /// Publishes the changed map at once, then stores the whole map (not waited for).
    void updateCalendarVisibility(qint64 calendarId, bool visible);
    /// The name of the calendar's organisation from the session's organisation information; empty
    /// when unknown.
    QString getOrganizationName(qint64 calendarId) const;

private:
    Ref m_ref;
};

/// Disposed when nothing watches it.
extern const NotifierProvider<CalendarVisibilities> calendarVisibilitiesProvider;

} // namespace ql::scheduling
