#pragma once

#include "data/models/scheduling/scheduling_models.h"
#include "kernel/async/debouncer.h"
#include "kernel/providers/provider.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace ql::scheduling {

using data::scheduling::SchedulingEvent;

/// One day of the calendar window and the event pieces that fall on it, in the order they were added.
struct EventScheduleForDay {
    /// The local start of the day (QDate::startOfDay: 01:00 where a day has no midnight).
    QDateTime day;
    QList<SchedulingEvent> events;
    /// The ids of the events already on this day.
    QSet<QString> eventIds;
};

/// The days of [first, endExclusive), counted by calendar dates.
QList<QDate> daysBetween(QDate first, QDate endExclusive);

/// An event cut into one piece per local day it touches: (day, piece) in day order. A piece is a copy
/// of the event with `subStart` and `subEnd` set ("2025-03-05 00:00:00.000", local, no zone); an event
/// within one day keeps the server's own texts. Throws `FormatException` for an event without id,
/// start or end or with an unreadable date.
QList<std::pair<QDate, SchedulingEvent>> splitIntoDays(const SchedulingEvent& event);

/// The value of `SchedulingEvents`: one entry per day of the calendar window (1 January five years
/// back up to, not including, 31 December five years ahead), the index of each day, and which month
/// starts were asked for and answered. Copies share the days and month sets, so publishing a copy
/// makes watchers rebuild without copying the window.
class GroupedSchedulingEvents {
public:
    struct Data {
        std::map<QDate, EventScheduleForDay> groupedEvents;
        /// Day n of the window is `indexToDateTime[n]`.
        QList<QDate> indexToDateTime;
        std::set<QDate> fetchedDates;
        std::set<QDate> receivedDates;
    };

    /// Empty days of the window from `DateUtil::getCalendarStart` to `getCalendarEnd`.
    static GroupedSchedulingEvents fresh();
    /// Empty days of [first, endExclusive).
    static GroupedSchedulingEvents forWindow(QDate first, QDate endExclusive);

    const std::map<QDate, EventScheduleForDay>& groupedEvents() const { return m_data->groupedEvents; }
    const QList<QDate>& indexToDateTime() const { return m_data->indexToDateTime; }
    const std::set<QDate>& fetchedDates() const { return m_data->fetchedDates; }
    const std::set<QDate>& receivedDates() const { return m_data->receivedDates; }
    std::set<QDate>& fetchedDates() { return m_data->fetchedDates; }
    std::set<QDate>& receivedDates() { return m_data->receivedDates; }

    /// Sorts fetched events into their days; an event that cannot be placed is logged and skipped.
    void updateGroupedEvents(const QList<SchedulingEvent>& events);
    /// Adds one piece; dropped (false) when the day is outside the window or already holds the id.
    bool addEventToEventDay(QDate day, const SchedulingEvent& piece);

private:
    std::shared_ptr<Data> m_data = std::make_shared<Data>();
};

/// The events behind the calendar page, fetched a month at a time 750 ms after the focused day
/// settles on a month not asked for yet. Answers of requests started before a reset are dropped.
class SchedulingEvents : public Notifier<GroupedSchedulingEvents>, public std::enable_shared_from_this<SchedulingEvents> {
public:
    static inline const QString kTag = QStringLiteral("Scheduling Events Provider");
    static constexpr std::chrono::milliseconds kDebounce {750};

    explicit SchedulingEvents(Ref ref);

    /// Asks for the current day's month (through the debounce); called once, by the provider.
    void start();

    /// A fresh value without asking for any month.
    void resetSchedulingEvents();
    /// 750 ms after the last call, fetches the month of the last day given unless it was asked for.
    void updateFocusedFetchDay(QDate day);
    /// The day's month was asked for and its request has not ended.
    bool waitingForMonthLoad(QDate day) const;
    /// The events from the month start of the first day to the month start after the last day; a failure
    /// is logged and toasted and gives an empty list.
    QCoro::Task<QList<SchedulingEvent>> getSchedulingEvents(QList<QDate> days);
    /// The pieces of every day of the month before, the month of and the month after `focused`.
    QList<SchedulingEvent> getSchedulingEventsForFocused(QDate focused) const;

    /// Sorts a month's answer in unless a reset came after its request started.
    void applyMonth(std::uint64_t generation, QDate monthStart, const QList<SchedulingEvent>& events);

private:
    void fetchMonth(QDate monthStart);

    Ref m_ref;
    Debouncer m_debouncer;
    std::uint64_t m_generation = 0;
};

/// Disposed when nothing watches it.
extern const NotifierProvider<SchedulingEvents> schedulingEventsProvider;

/// Asks the day list to show a day's section (attached while the list is shown).
class ItemScrollController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void jumpTo(int index) { Q_EMIT jumpRequested(index); }
Q_SIGNALS:
    void jumpRequested(int index);
};

/// The indexes of the day list's items on screen, as the list reports them.
class ItemPositionsListener : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<int> itemPositions READ itemPositions WRITE setItemPositions NOTIFY itemPositionsChanged)
public:
    using QObject::QObject;
    QList<int> itemPositions() const { return m_positions; }
    void setItemPositions(const QList<int>& positions)
    {
        if (positions == m_positions)
            return;
        m_positions = positions;
        Q_EMIT itemPositionsChanged();
    }
Q_SIGNALS:
    void itemPositionsChanged();

private:
    QList<int> m_positions;
};

/// The day list's shared scroll state; one mutable object for the provider's life. `isScrolling` is
/// true while the member scrolls; changing it tells nobody.
struct InfiniteScrollerProperties {
    bool isScrolling = false;
    std::shared_ptr<ItemScrollController> itemScrollController = std::make_shared<ItemScrollController>();
    std::shared_ptr<ItemPositionsListener> itemPositionsListener = std::make_shared<ItemPositionsListener>();
};

class Scrolling : public Notifier<std::shared_ptr<InfiniteScrollerProperties>> {
public:
    Scrolling() : Notifier(std::make_shared<InfiniteScrollerProperties>()) {}
    /// The program moved the list: not a scroll of the member's.
    void setIsScrolling() { state()->isScrolling = false; }
};

/// Disposed when nothing watches it.
extern const NotifierProvider<Scrolling> scrollingProvider;

} // namespace ql::scheduling
