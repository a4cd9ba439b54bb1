#pragma once

#include "data/models/scheduling/scheduling_models.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

namespace ql::scheduling {

using data::scheduling::SchedulingEvent;

/// The grid's two formats; the page shows months, the week paging is kept for the grid's own use.
enum class CalendarFormat { month, week };

/// What a piece of an event is, by its type: "shift", "contact" (own unavailability), anything else.
enum class SchedulingEventType { shift, contact, error };
SchedulingEventType eventTypeOf(const SchedulingEvent& piece);

/// The same day number `steps` months away, clamped to that month's last day (31 January forward is
/// 28 February, not 3 March).
QDate pageMonth(QDate focused, int steps);

/// The focused day after turning `steps` pages in `format` (a month, or 7 days, per page); none when the
/// new day is not strictly after `calendarStart` and strictly before `calendarEnd`.
std::optional<QDate> turnPage(QDate focused, int steps, CalendarFormat format, QDate calendarStart, QDate calendarEnd);

/// Mouse drags over the grid: more than 50 logical pixels right of the drag's start goes back a page,
/// more than 50 left goes forward; one drag turns one page at most.
class DragPager {
public:
    static constexpr double kThreshold = 50;
    void begin(double x);
    /// -1 back, +1 forward, 0 nothing.
    int move(double x);

private:
    double m_start = 0;
    bool m_fresh = false;
};

/// The label beside a shift's time: ending (in progress) or starting (within 180 minutes), with the
/// time left in whole hours and the remaining whole minutes.
struct ShiftTimer {
    enum class Kind { none, ending, starting };
    Kind kind = Kind::none;
    qint64 hours = 0;
    qint64 minutes = 0;
    friend bool operator==(const ShiftTimer&, const ShiftTimer&) = default;
};
ShiftTimer shiftTimer(const QDateTime& subStart, const QDateTime& subEnd, const QDateTime& now);

/// Whether the timer label stands beside the time range (else on a line below it).
inline bool timerBesideTime(double windowWidth)
{
    return windowWidth > 440;
}

/// A piece's time as local time; none when absent or unreadable.
std::optional<QDateTime> pieceTime(const std::optional<QString>& text);

/// "All Day" pieces: both ends at 00:00.
bool isAllDayPiece(const QDateTime& subStart, const QDateTime& subEnd);

/// The tests the day list and the grid's markers share.
struct PieceFilter {
    /// A staff substitution with that id is known.
    std::function<bool(qint64)> knownSubstitution;
    /// The calendar is shown.
    std::function<bool(qint64)> calendarVisible;

    /// A shift, or a piece of a known substitution; and a visible calendar (no calendar counts as visible).
    bool keeps(const SchedulingEvent& piece) const;
    /// The kept pieces, shifts before all others (each kind in its order).
    QList<SchedulingEvent> shown(const QList<SchedulingEvent>& pieces) const;
};

/// The grid's marker of `day`: the first kept piece of `pieces` that starts on that local date.
std::optional<SchedulingEvent> markerFor(QDate day, const QList<SchedulingEvent>& pieces, const PieceFilter& filter);

} // namespace ql::scheduling
