/*
 * Loads calendar events a month at a time and sorts them into local days, cutting an event that
 * crosses midnight into one piece per day. A focused day passes through the debouncer to
 * fetchMonth, which marks its month as asked for and spawns the request; fetchInto awaits the
 * answer and hands it to applyMonth, which files the pieces and publishes the value. Copies of a
 * value share one data block, so a write through a copy shows in the others. The generation
 * counter, raised by a reset, ties an answer to the value it was asked for.
 */
#include "ui/mobile/scheduling/scheduling_events.h"

#include "core/utils/date_util.h"
#include "domain/repositories/scheduling_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/json/iso_date.h"
#include "kernel/providers/provider_container.h"
#include "ql_localization/l10n_generated.h"
#include "ql_logging/log.h"
#include "ui/mobile/scheduling/scheduling_support.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ql::scheduling {

namespace {

// The key of the fetched and received months: 2025-03-02 and 2025-03-17 both give 2025-03-01, so
// they count as one month.
QDate monthStartOf(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

// The three digits after the milliseconds in a text's fraction ("…:00.123456" gives 456); 0 when
// there are none.
int microsecondsOf(const QString& text)
{
    // Searching from the time separator on leaves a text with only a date at 0.
    const qsizetype time = text.indexOf(QRegularExpression(u"[T ]"_s));
    if (time < 0)
        return 0;
    const qsizetype point = text.indexOf(QRegularExpression(u"[.,]"_s), time);
    if (point < 0)
        return 0;
    QString digits;
    for (qsizetype i = point + 1; i < text.size() && text.at(i).isDigit(); ++i)
        digits.append(text.at(i));
    // The digits are decimal places, so they are padded on the right: ".1234" leaves "4", which
    // becomes 400. Digits after the sixth are dropped.
    return digits.mid(3, 3).leftJustified(3, u'0').toInt();
}

// QDateTime keeps milliseconds only, so the microseconds travel beside it and are appended as
// three more digits: 7 after ".123" gives ".123007".
QString pieceText(const QDateTime& local, int microseconds = 0)
{
    QString text = local.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    if (microseconds != 0)
        text += QString::number(microseconds).rightJustified(3, u'0');
    return text;
}

// Converts to local time before any day is taken, so the cuts in splitIntoDays fall on local day
// boundaries.
QDateTime readLocal(const std::optional<QString>& text, const char* member)
{
    if (!text)
        throw FormatException(std::string("The event has no ") + member);
    return json::parseIsoDateTime(*text).toLocalTime();
}

SchedulingEvent piece(const SchedulingEvent& event, QString subStart, QString subEnd)
{
    SchedulingEvent copy = event;
    copy.subStart = std::move(subStart);
    copy.subEnd = std::move(subEnd);
    return copy;
}

// Holds the notifier weakly while the request runs, so a slow answer neither keeps it alive nor
// reaches it after disposal.
QCoro::Task<void> fetchInto(std::weak_ptr<SchedulingEvents> weak, std::uint64_t generation, QDate monthStart,
                            QCoro::Task<QList<SchedulingEvent>> fetch)
{
    const QList<SchedulingEvent> events = co_await std::move(fetch);
    auto self = weak.lock();
    if (self && self->mounted())
        self->applyMonth(generation, monthStart, events);
}

} // namespace

QList<QDate> daysBetween(QDate first, QDate endExclusive)
{
    QList<QDate> days;
    // An equal or reversed range gives a count of 0 or less and so an empty list; 1 March to 4
    // March gives three days.
    const qint64 count = first.daysTo(endExclusive);
    if (count <= 0)
        return days;
    days.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        days.append(first.addDays(i));
    return days;
}

QList<std::pair<QDate, SchedulingEvent>> splitIntoDays(const SchedulingEvent& event)
{
    if (!event.id)
        throw FormatException("The event has no id");
    const QDateTime start = readLocal(event.start, "start");
    const QDateTime end = readLocal(event.end, "end");
    const QDate startDay = start.date();
    const QDate endDay = end.date();
    // Counts date changes, not hours: 23:00 to 01:00 the next day crosses 1. An event from 5 March
    // 22:00 to 7 March 00:00 crosses 2 and gives two pieces: the rest of the 5th and the whole
    // 6th.
    const qint64 crossed = startDay.daysTo(endDay);

    QList<std::pair<QDate, SchedulingEvent>> pieces;
    // Also takes an event whose end lies before its start; it stays whole on its start day.
    if (crossed <= 0) {
        pieces.append({startDay, piece(event, *event.start, *event.end)});
        return pieces;
    }
    pieces.append(
        {startDay, piece(event, pieceText(start, microsecondsOf(*event.start)), pieceText(startDay.addDays(1).startOfDay()))});
    for (qint64 i = 1; i < crossed; ++i) {
        const QDate day = startDay.addDays(i);
        pieces.append({day, piece(event, pieceText(day.startOfDay()), pieceText(day.addDays(1).startOfDay()))});
    }
    const QDateTime endDayStart = endDay.startOfDay();
    // An end exactly at the start of a day adds no empty piece there. The microseconds are checked
    // apart because the comparison of QDateTime values cannot see them.
    if (end != endDayStart || microsecondsOf(*event.end) != 0)
        pieces.append({endDay, piece(event, pieceText(endDayStart), pieceText(end, microsecondsOf(*event.end)))});
    return pieces;
}

GroupedSchedulingEvents GroupedSchedulingEvents::fresh()
{
    return forWindow(DateUtil::getCalendarStart().date(), DateUtil::getCalendarEnd().date());
}

GroupedSchedulingEvents GroupedSchedulingEvents::forWindow(QDate first, QDate endExclusive)
{
    GroupedSchedulingEvents value;
    value.m_data->indexToDateTime = daysBetween(first, endExclusive);
    // The days ascend, so the hint at the end is right each time and no insertion has to search
    // the map.
    for (const QDate& day : value.m_data->indexToDateTime)
        value.m_data->groupedEvents.emplace_hint(value.m_data->groupedEvents.end(), day,
                                                 EventScheduleForDay {day.startOfDay(), {}, {}});
    return value;
}

void GroupedSchedulingEvents::updateGroupedEvents(const QList<SchedulingEvent>& events)
{
    for (const SchedulingEvent& event : events) {
        // The try block sits inside the loop so that one bad event does not lose the rest.
        // splitIntoDays finishes before the first piece is added, so an event with an unreadable
        // end leaves no pieces behind.
        try {
            for (const auto& [day, part] : splitIntoDays(event))
                addEventToEventDay(day, part);
        } catch (...) {
            Log::e(SchedulingEvents::kTag, u"Unable to place scheduling event "_s + event.id.value_or(QString()),
                   std::current_exception());
        }
    }
}

bool GroupedSchedulingEvents::addEventToEventDay(QDate day, const SchedulingEvent& piece)
{
    auto entry = m_data->groupedEvents.find(day);
    if (entry == m_data->groupedEvents.end())
        return false;
    const QString id = piece.id.value_or(QString());
    // An event that spans two months can come in both answers; the piece filed first stays and the
    // later one is dropped.
    if (entry->second.eventIds.contains(id))
        return false;
    entry->second.events.append(piece);
    entry->second.eventIds.insert(id);
    return true;
}

// ---- the notifier

SchedulingEvents::SchedulingEvents(Ref ref)
    : Notifier(GroupedSchedulingEvents::fresh()), m_ref(std::move(ref)), m_debouncer(*m_ref.read(clockProvider), kDebounce)
{
}

// Needs an owning shared_ptr, as the debounced action gets its pointer from weak_from_this; the
// constructor could not do this.
void SchedulingEvents::start()
{
    updateFocusedFetchDay(m_ref.read(clockProvider)->now().date());
}

void SchedulingEvents::resetSchedulingEvents()
{
    // Makes answers still under way stale. The fresh value has no fetched months, so the same
    // month can be requested again.
    ++m_generation;
    setState(GroupedSchedulingEvents::fresh());
}

void SchedulingEvents::updateFocusedFetchDay(QDate day)
{
    std::weak_ptr<SchedulingEvents> weak = weak_from_this();
    m_debouncer.run([weak, day] {
        if (auto self = weak.lock(); self && self->mounted())
            self->fetchMonth(monthStartOf(day));
    });
}

void SchedulingEvents::fetchMonth(QDate monthStart)
{
    GroupedSchedulingEvents value = state();
    if (value.fetchedDates().contains(monthStart))
        return;
    // Marked before the request goes out, so a second call for this month returns early while the
    // first is still waiting.
    value.fetchedDates().insert(monthStart);
    setState(value);
    spawn(fetchInto(weak_from_this(), m_generation, monthStart, getSchedulingEvents({monthStart})));
}

void SchedulingEvents::applyMonth(std::uint64_t generation, QDate monthStart, const QList<SchedulingEvent>& events)
{
    if (generation != m_generation)
        return; // asked for before a reset: the new value asks again
    GroupedSchedulingEvents value = state();
    // An empty answer marks the month too, so waitingForMonthLoad ends even when a month has no
    // events.
    value.receivedDates().insert(monthStart);
    value.updateGroupedEvents(events);
    setState(value);
}

bool SchedulingEvents::waitingForMonthLoad(QDate day) const
{
    const QDate month = monthStartOf(day);
    return state().fetchedDates().contains(month) && !state().receivedDates().contains(month);
}

QCoro::Task<QList<SchedulingEvent>> SchedulingEvents::getSchedulingEvents(QList<QDate> days)
{
    // The notifier may be gone when the request ends, so the code after the await uses this copy
    // and not the member.
    const Ref ref = m_ref;
    try {
        if (days.isEmpty())
            throw ArgumentError("No days to fetch events for");
        const QDateTime start = DateUtil::getMonthStart(days.first().startOfDay());
        const QDateTime end = DateUtil::getNextMonthStart(days.last().startOfDay());
        Log::i(kTag, u"Attempting retrieval of scheduling events for start: "_s + DateUtil::getDate(start) + u" and end: "_s
                         + DateUtil::getDate(end));
        const auto repository = ref.read(data::scheduling::schedulingRepositoryProvider);
        const auto answer = co_await repository->getSchedulingEventsData(DateUtil::convertDateToISOFormat(start, true, true),
                                                                         DateUtil::convertDateToISOFormat(end, true, true));
        Log::i(kTag, u"Successfully retrieved scheduling event data"_s);
        co_return answer.data.value_or(QList<SchedulingEvent> {});
    } catch (...) {
        Log::e(kTag, u"Unable to retrieve scheduling event data"_s, std::current_exception());
    }
    if (ref.mounted())
        showApiErrorToast(ref, schedulingTexts().fetchSchedulingAPIException());
    co_return QList<SchedulingEvent> {};
}

QList<SchedulingEvent> SchedulingEvents::getSchedulingEventsForFocused(QDate focused) const
{
    const QDate month = monthStartOf(focused);
    QList<SchedulingEvent> result;
    const auto& days = state().groupedEvents();
    // The end is exclusive: for 15 March the range runs from 1 February through 30 April. An event
    // over several days appears once for each of them, as separate pieces.
    for (const QDate& day : daysBetween(month.addMonths(-1), month.addMonths(2))) {
        if (auto entry = days.find(day); entry != days.end())
            result.append(entry->second.events);
    }
    return result;
}

const NotifierProvider<SchedulingEvents> schedulingEventsProvider(
    "schedulingEventsProvider",
    [](Ref& ref) {
        auto events = std::make_shared<SchedulingEvents>(ref);
        events->start();
        return events;
    },
    Lifetime::AutoDispose);

const NotifierProvider<Scrolling> scrollingProvider(
    "scrollingProvider", [](Ref&) { return std::make_shared<Scrolling>(); }, Lifetime::AutoDispose);

} // namespace ql::scheduling
