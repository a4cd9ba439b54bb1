/*
 * Supplies the calendar's paging, drag, timer and filter decisions as calculations on their
 * arguments; only DragPager changes state of its own between calls. Both the shown list and the
 * day marker go through PieceFilter::keeps, so they agree on which pieces count. Piece times
 * arrive as optional text and pass through pieceTime before a local date is compared.
 */
#include "ui/mobile/scheduling/calendar_rules.h"

#include "kernel/json/iso_date.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::scheduling {

SchedulingEventType eventTypeOf(const SchedulingEvent& piece)
{
    if (piece.type == u"shift"_s)
        return SchedulingEventType::shift;
    if (piece.type == u"contact"_s)
        return SchedulingEventType::contact;
    return SchedulingEventType::error;
}

QDate pageMonth(QDate focused, int steps)
{
    // QDate::addMonths keeps the day number and clamps it to the target month's length.
    return focused.addMonths(steps);
}

std::optional<QDate> turnPage(QDate focused, int steps, CalendarFormat format, QDate calendarStart, QDate calendarEnd)
{
    const QDate next = format == CalendarFormat::month ? pageMonth(focused, steps) : focused.addDays(7 * steps);
    // Both bounds are exclusive: a turn landing exactly on calendarStart or calendarEnd is refused
    // too.
    if (next > calendarStart && next < calendarEnd)
        return next;
    return std::nullopt;
}

void DragPager::begin(double x)
{
    m_start = x;
    m_fresh = true;
}

int DragPager::move(double x)
{
    // After a page turn m_fresh stays false until the next begin, so further moves give 0. After
    // begin(100), x = 150 gives 0 and x = 151 gives -1.
    if (!m_fresh)
        return 0;
    if (x > m_start + kThreshold) {
        m_fresh = false;
        return -1;
    }
    if (x < m_start - kThreshold) {
        m_fresh = false;
        return 1;
    }
    return 0;
}

namespace {
qint64 wholeMinutes(const QDateTime& from, const QDateTime& to)
{
    return from.msecsTo(to) / 60000; // toward zero
}
} // namespace

ShiftTimer shiftTimer(const QDateTime& subStart, const QDateTime& subEnd, const QDateTime& now)
{
    const qint64 untilEnd = wholeMinutes(now, subEnd);
    // For a shift from 08:00 to 16:00, 13:30 leaves 150 minutes, so ending with 2 h 30 min. At
    // 06:45 the 555 minutes left exceed the shift's 480, so the start decides: starting, 1 h 15
    // min.
    if (untilEnd >= 0 && untilEnd <= wholeMinutes(subStart, subEnd))
        return {ShiftTimer::Kind::ending, untilEnd / 60, untilEnd % 60};
    const qint64 untilStart = wholeMinutes(now, subStart);
    if (untilStart >= 0 && untilStart <= 180)
        return {ShiftTimer::Kind::starting, untilStart / 60, untilStart % 60};
    return {};
}

std::optional<QDateTime> pieceTime(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    try {
        return json::parseIsoDateTime(*text).toLocalTime();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool isAllDayPiece(const QDateTime& subStart, const QDateTime& subEnd)
{
    return subStart.time().hour() == 0 && subStart.time().minute() == 0 && subEnd.time().hour() == 0
           && subEnd.time().minute() == 0;
}

bool PieceFilter::keeps(const SchedulingEvent& piece) const
{
    if (eventTypeOf(piece) != SchedulingEventType::shift) {
        // Unset callbacks act in opposite ways: without knownSubstitution a non-shift piece is
        // dropped, while without calendarVisible the visibility test passes.
        if (!piece.substitutionId || !knownSubstitution || !knownSubstitution(*piece.substitutionId))
            return false;
    }
    return !piece.calendarId || !calendarVisible || calendarVisible(*piece.calendarId);
}

QList<SchedulingEvent> PieceFilter::shown(const QList<SchedulingEvent>& pieces) const
{
    QList<SchedulingEvent> kept;
    for (const SchedulingEvent& piece : pieces) {
        if (keeps(piece))
            kept.append(piece);
    }
    std::stable_partition(kept.begin(), kept.end(),
                          [](const SchedulingEvent& piece) { return eventTypeOf(piece) == SchedulingEventType::shift; });
    return kept;
}

std::optional<SchedulingEvent> markerFor(QDate day, const QList<SchedulingEvent>& pieces, const PieceFilter& filter)
{
    // The given order decides, not the shifts-first order of shown, so a contact piece listed
    // earlier wins over a shift.
    for (const SchedulingEvent& piece : pieces) {
        if (!filter.keeps(piece))
            continue;
        const auto start = pieceTime(piece.subStart);
        if (start && start->date() == day)
            return piece;
    }
    return std::nullopt;
}

} // namespace ql::scheduling
