/*
 * Joins the scheduling providers to the calendar page: day list, month markers, selection and the
 * items of a day. init subscribes to the providers, and a change in one runs onChange, which
 * rebuilds days and markers, raises the revision and emits changed. Two dates are kept apart: the
 * focused day sets the month on view, the selected day is the one picked. The shared scrolling
 * flag tells whether the list drives the selection or the selection drives the list. Items are
 * addressed by day index and position among the filtered pieces, so both sides must go through
 * shownPiecesOf.
 */
#include "ui/mobile/scheduling/calendar_page_state.h"

#include "core/http_client/session_providers.h"
#include "core/utils/date_util.h"
#include "kernel/async/spawn.h"
#include "kernel/bidi_text.h"
#include "kernel/clock_provider.h"
#include "kernel/qml_setup.h"
#include "ql_localization/l10n_generated.h"
#include "ql_logging/log.h"
#include "router/router_providers.h"
#include "ui/mobile/scheduling/calendar_list.h"
#include "ui/mobile/scheduling/scheduling_events.h"
#include "ui/mobile/scheduling/scheduling_support.h"
#include "ui/mobile/scheduling/staff_substitutions.h"
#include "ui/mobile/scheduling/unavailability.h"
#include "ui/mobile/scheduling/unavailability_rules.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace ql::scheduling {

// ---- the day list's model

void CalendarDayModel::setDays(const QList<QDate>& days)
{
    // An unchanged list must not reset the model, as a reset makes the view drop its rows and
    // onChange calls this on every provider change.
    if (days == m_days)
        return;
    beginResetModel();
    m_days = days;
    // Titles are cached by row number, and after a change the same row can stand for another day.
    m_titles.clear();
    endResetModel();
}

int CalendarDayModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_days.size());
}

QVariant CalendarDayModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_days.size())
        return {};
    if (role == DayIndexRole)
        return index.row();
    if (role == TitleRole) {
        // A title is formatted on first request and then kept, so scrolling back over a day costs
        // only a lookup.
        auto found = m_titles.constFind(index.row());
        if (found != m_titles.cend())
            return *found;
        const QString title = skeletonText(m_days.at(index.row()).startOfDay(), u"MMMEd"_s);
        m_titles.insert(index.row(), title);
        return title;
    }
    return {};
}

QHash<int, QByteArray> CalendarDayModel::roleNames() const
{
    return {{TitleRole, "title"}, {DayIndexRole, "dayIndex"}};
}

// ---- the page

CalendarPageState::CalendarPageState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer())
{
    init();
}

CalendarPageState::CalendarPageState(ProviderContainer& container, QObject* parent) : QObject(parent), m_container(&container)
{
    init();
}

CalendarPageState::~CalendarPageState()
{
    // The router connection and the listeners call into this object, so both are cut before its
    // members go.
    QObject::disconnect(m_routerConnection);
    m_subscriptions.clear();
}

template<typename P>
void CalendarPageState::watch(const P& provider)
{
    // The listener ignores the old and new values: onChange reads what it needs from the providers
    // again. It captures `this`, so the subscription must not outlive the page state.
    m_subscriptions.push_back(m_container->listen(provider, [this](const auto&, const auto&) { onChange(); }));
}

void CalendarPageState::init()
{
    if (!m_container)
        return;
    const QDate today = m_container->read(clockProvider)->now().date();
    // Both dates start at today as the app's clock gives it, not the system's directly.
    m_focused = today;
    m_selected = today;
    watch(calendarListProvider);
    watch(staffSubstitutionsControllerProvider);
    watch(schedulingEventsProvider);
    watch(scrollingProvider);
    watch(session::sessionOrgSettingsProvider);
    watch(unavailabilityControllerProvider);
    // Listened to apart from the others, because a change of visibility alters which pieces the
    // days hold; after the rebuild the list is asked to show the selected day again.
    m_subscriptions.push_back(m_container->listen(calendarVisibilitiesProvider, [this](const auto&, const auto&) {
        onChange();
        showSelected(false);
    }));
    m_days.setDays(m_container->notifier(schedulingEventsProvider)->state().indexToDateTime());
    // The starting value for onChange, which acts only when the waiting state differs from the one
    // remembered here.
    m_selectedWaiting = m_container->notifier(schedulingEventsProvider)->waitingForMonthLoad(m_selected);
    if (auto router = m_container->read(router::appRouterProvider)) {
        m_routerConnection = connect(router.get(), &router::AppRouter::locationChanged, this, &CalendarPageState::routerLocation);
    }
    // Called once by hand to ask for the current month. Focus does not move in that call, so it
    // does not run onChange, and the next line has to.
    routerLocation();
    onChange();
}

void CalendarPageState::routerLocation()
{
    auto router = m_container->read(router::appRouterProvider);
    const QString location = router ? router->location() : QString();
    // The null test lets the first call through whatever the location is; after that, a repeated
    // location is ignored.
    if (location == m_lastLocation && !m_lastLocation.isNull())
        return;
    m_lastLocation = location.isNull() ? u""_s : location;
    // Back from another scheduling page that reset the events: ask for the month again.
    focusedDayChanged(m_focused);
}

void CalendarPageState::onChange()
{
    auto events = m_container->notifier(schedulingEventsProvider);
    // Days come first, so that an index looked up later in this method matches the rows in the
    // model.
    m_days.setDays(events->state().indexToDateTime());
    m_markers.clear();
    const PieceFilter pieces = filter();
    for (const SchedulingEvent& piece : events->getSchedulingEventsForFocused(m_focused)) {
        if (!pieces.keeps(piece))
            continue;
        // Markers come from the pieces that pass the filter, so a day whose pieces are all hidden
        // has none. A piece without a start time for its part gives no marker either.
        if (const auto start = pieceTime(piece.subStart))
            m_markers.insert(start->date());
    }
    ++m_revision;
    Q_EMIT changed();
    // Acts only when the selected day's month begins or ends its wait. It comes after changed(),
    // so the page has heard of the new data before showDay names a row.
    const bool waiting = events->waitingForMonthLoad(m_selected);
    if (waiting != m_selectedWaiting) {
        m_selectedWaiting = waiting;
        showSelected(false);
    }
    scheduleMessages();
}

void CalendarPageState::scheduleMessages()
{
    // Several changes in one turn of the event loop lead to a single displayMessages call.
    if (m_messagesQueued)
        return;
    m_messagesQueued = true;
    // Put off to the event loop, so messages are not shown in the middle of a provider's
    // notification. With `this` as context, the timer does nothing once the page state is
    // destroyed.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the call, so a change that displayMessages itself causes can queue
        // another round.
        m_messagesQueued = false;
        m_container->notifier(staffSubstitutionsControllerProvider)->displayMessages();
    });
}

PieceFilter CalendarPageState::filter() const
{
    auto substitutions = m_container->notifier(staffSubstitutionsControllerProvider);
    auto visibilities = m_container->notifier(calendarVisibilitiesProvider);
    // Gives the filter two tests, whether a substitution id is known and whether a calendar is
    // visible. Both ask the notifiers at the time of the test, not when the filter is built.
    return PieceFilter {
        [substitutions](qint64 id) { return substitutions->findStaffSubstitutionById(id).has_value(); },
        [visibilities](qint64 id) { return visibilities->isCalendarVisible(id); },
    };
}

int CalendarPageState::selectedIndex() const
{
    const auto& days = m_container->notifier(schedulingEventsProvider)->state().indexToDateTime();
    // Gives -1 when the selected day is not in the list, which showSelected takes as nothing to
    // show.
    return static_cast<int>(days.indexOf(m_selected));
}

QString CalendarPageState::monthTitle() const
{
    return patternText(m_focused.startOfDay(), u"MMMM yyyy"_s);
}

bool CalendarPageState::loading() const
{
    if (m_container->read(calendarListProvider).isLoading())
        return true;
    if (m_container->read(staffSubstitutionsControllerProvider).isLoading())
        return true;
    // Asks about the focused month; the selected day's wait is followed separately in
    // m_selectedWaiting.
    return m_container->notifier(schedulingEventsProvider)->waitingForMonthLoad(m_focused);
}

bool CalendarPageState::selfServiceReplacement() const
{
    const auto settings = m_container->read(session::sessionOrgSettingsProvider);
    return settings && settings->enableSelfServiceReplacement;
}

QString CalendarPageState::calendarsLabel() const
{
    auto visibilities = m_container->notifier(calendarVisibilitiesProvider);
    int shown = 0;
    for (const Calendar& calendar : m_container->notifier(calendarListProvider)->calendars()) {
        // Calendars without an id are not counted. Of four calendars, one hidden and one without
        // an id, the label counts two.
        if (calendar.id && visibilities->isCalendarVisible(*calendar.id))
            ++shown;
    }
    return schedulingTexts().numCalendars(shown);
}

bool CalendarPageState::isScrolling() const
{
    return m_container->read(scrollingProvider)->isScrolling;
}

void CalendarPageState::setIsScrolling(bool scrolling)
{
    // Setting the flag writes to the shared state object directly; clearing it goes through the
    // notifier, whose setIsScrolling() takes no value.
    if (scrolling)
        m_container->read(scrollingProvider)->isScrolling = true;
    else
        m_container->notifier(scrollingProvider)->setIsScrolling();
}

void CalendarPageState::setListAttached(bool attached)
{
    if (attached == m_listAttached)
        return;
    m_listAttached = attached;
    // showSelected does nothing while no list is attached, so a request made before this moment is
    // made up for here.
    showSelected(false);
}

QDate CalendarPageState::calendarStart() const
{
    return DateUtil::getCalendarStart().date();
}

QDate CalendarPageState::calendarEnd() const
{
    return DateUtil::getCalendarEnd().date();
}

bool CalendarPageState::hasMarker(int year, int month, int day) const
{
    return m_markers.contains(QDate(year, month, day));
}

bool CalendarPageState::isSelected(int year, int month, int day) const
{
    return QDate(year, month, day) == m_selected;
}

void CalendarPageState::focusedDayChanged(QDate day, bool updateFromScroll)
{
    const bool moved = day != m_focused;
    m_focused = day;
    // Done even when the day has not moved: routerLocation passes the current day just to ask for
    // its month again.
    m_container->notifier(schedulingEventsProvider)->updateFocusedFetchDay(day);
    if (!updateFromScroll)
        setIsScrolling(false);
    if (moved) {
        // The markers belong to the focused day's month, so a move needs the full rebuild and not
        // just a signal.
        onChange();
        Q_EMIT focusChanged();
    }
}

void CalendarPageState::selectedDayChanged(QDate day, bool updateFromScroll)
{
    const bool moved = day != m_selected;
    m_selected = day;
    m_container->notifier(schedulingEventsProvider)->updateFocusedFetchDay(day);
    if (!updateFromScroll)
        setIsScrolling(false);
    if (moved) {
        // Read anew for the new day; otherwise the next onChange would compare it with the waiting
        // state of the day before.
        m_selectedWaiting = m_container->notifier(schedulingEventsProvider)->waitingForMonthLoad(day);
        // No onChange is needed here, since the markers depend on the focused day and not on the
        // selected one.
        ++m_revision;
        Q_EMIT changed();
        Q_EMIT selectionChanged();
        // When the move came from scrolling, the flag is still set and this does nothing, so the
        // list is not pushed about by its own movement.
        showSelected(true);
    }
}

void CalendarPageState::showSelected(bool scroll)
{
    // While the member scrolls, the list leads and must not be moved from here.
    if (!m_listAttached || isScrolling())
        return;
    const int index = selectedIndex();
    if (index >= 0)
        Q_EMIT showDay(index, scroll);
}

void CalendarPageState::selectDay(int year, int month, int day)
{
    const QDate picked(year, month, day);
    // Refuses dates that do not exist, such as 30 February, before either date changes.
    if (!picked.isValid())
        return;
    // Focus goes first, so the month on view is already the right one when the selection is
    // announced.
    focusedDayChanged(picked);
    selectedDayChanged(picked);
}

void CalendarPageState::moveSelection(int days)
{
    // Counts from the focused day if there is no valid selection. A step past either end of the
    // calendar is ignored, not cut short; the end days themselves are allowed. One day on from 31
    // January selects 1 February and turns the month too.
    const QDate next = (m_selected.isValid() ? m_selected : m_focused).addDays(days);
    if (!next.isValid() || next < calendarStart() || next > calendarEnd())
        return;
    selectDay(next.year(), next.month(), next.day());
}

void CalendarPageState::turnPage(int steps)
{
    // The qualifier is needed because the member of the same name hides the free function. Only
    // the focus moves; with no page to turn to, it stays.
    const auto next = scheduling::turnPage(m_focused, steps, CalendarFormat::month, calendarStart(), calendarEnd());
    if (next)
        focusedDayChanged(*next);
}

void CalendarPageState::dragStarted(double x)
{
    m_drag.begin(x);
}

void CalendarPageState::dragMoved(double x)
{
    // Zero steps means the drag has not yet earned a page turn. dragStarted must have set the
    // starting point first.
    if (const int steps = m_drag.move(x))
        turnPage(steps);
}

void CalendarPageState::monthChosen(int year, int month)
{
    setIsScrolling(false);
    // Focuses the first of the chosen month and leaves the selected day as it was.
    const QDate chosen(year, month, 1);
    if (chosen.isValid())
        focusedDayChanged(chosen);
}

void CalendarPageState::listScrolledTo(int index)
{
    // The list also moves when showDay asks it to. Without this test, rows passed on the way would
    // become the selection.
    if (!isScrolling())
        return;
    const auto& days = m_container->notifier(schedulingEventsProvider)->state().indexToDateTime();
    // The index comes from the view and may not fit the current day list.
    if (index < 0 || index >= days.size())
        return;
    const QDate day = days.at(index);
    // Passing true keeps the scrolling flag set, so the list goes on leading while both dates
    // follow it.
    selectedDayChanged(day, true);
    focusedDayChanged(day, true);
}

void CalendarPageState::refresh()
{
    setIsScrolling(false);
    m_container->invalidate(staffSubstitutionsControllerProvider);
    m_container->invalidate(schedulingEventsProvider);
    // The notifier is fetched again after the invalidation, so the request for the month goes to
    // the new one.
    m_container->notifier(schedulingEventsProvider)->updateFocusedFetchDay(m_focused);
    onChange();
}

namespace {
// The arguments are taken by value, so they live in the coroutine until the push ends, after the
// caller has returned. Without a router nothing happens.
QCoro::Task<void> pushCalendarRoute(std::shared_ptr<router::AppRouter> router, QString location, QVariant extra)
{
    if (router)
        co_await router->push(std::move(location), std::move(extra));
}
} // namespace

void CalendarPageState::openManageUnavailability()
{
    // Discards the held substitutions before the page opens, so they are built anew when next
    // read.
    m_container->invalidate(staffSubstitutionsControllerProvider);
    spawn(pushCalendarRoute(m_container->read(router::appRouterProvider), u"/manageUnavailability"_s, QVariant()));
}

QList<SchedulingEvent> CalendarPageState::shownPiecesOf(int index) const
{
    const auto& state = m_container->notifier(schedulingEventsProvider)->state();
    if (index < 0 || index >= state.indexToDateTime().size())
        return {};
    // A day without events has no entry in the grouping and gives an empty list.
    auto day = state.groupedEvents().find(state.indexToDateTime().at(index));
    if (day == state.groupedEvents().end())
        return {};
    // The order of this filtered list is what piece positions refer to in dayItems, itemDetails
    // and editItem.
    return filter().shown(day->second.events);
}

namespace {

QString substituteNames(const StaffSubstitutionsController& substitutions, const SchedulingEvent& piece, const L10n& texts)
{
    QStringList names;
    if (piece.substitutionId) {
        // Each name is isolated so that names in right-to-left and left-to-right scripts do not
        // disturb each other in the joined line.
        for (const Contact& contact : substitutions.findContactsForSubstitute(*piece.substitutionId))
            names.append(
                isolated(texts.formattedFullName(contact.firstName.value_or(QString()), contact.lastName.value_or(QString()))));
    }
    return names.isEmpty() ? texts.none() : names.join(u", "_s);
}

QString firstLine(const StaffSubstitutionsController& substitutions, const SchedulingEvent& piece, const L10n& texts)
{
    // Any type other than a shift, an unrecognised one included, gets the line of substitutes.
    if (eventTypeOf(piece) == SchedulingEventType::shift)
        return piece.shiftScheduleName.value_or(QString());
    return texts.substitutes(substituteNames(substitutions, piece, texts));
}

QString calendarLine(const SchedulingEvent& piece, const L10n& texts)
{
    return piece.calendarName ? texts.calendarLabel(*piece.calendarName) : texts.calendarAll();
}

QString timerText(const ShiftTimer& timer, const L10n& texts)
{
    const QString hours = texts.hours(static_cast<int>(timer.hours));
    const QString minutes = texts.minutes(static_cast<int>(timer.minutes));
    if (timer.kind == ShiftTimer::Kind::ending)
        return texts.shiftEnding(hours, minutes);
    if (timer.kind == ShiftTimer::Kind::starting)
        return texts.shiftStarting(hours, minutes);
    return {};
}

} // namespace

QVariantList CalendarPageState::dayItems(int index) const
{
    QVariantList items;
    const L10n& texts = schedulingTexts();
    auto substitutions = m_container->notifier(staffSubstitutionsControllerProvider);
    const bool selfService = selfServiceReplacement();
    const QDateTime now = m_container->read(clockProvider)->now();
    const QList<SchedulingEvent> pieces = shownPiecesOf(index);
    for (int i = 0; i < pieces.size(); ++i) {
        const SchedulingEvent& piece = pieces.at(i);
        const SchedulingEventType type = eventTypeOf(piece);
        const auto subStart = pieceTime(piece.subStart);
        const auto subEnd = pieceTime(piece.subEnd);
        QString timeText;
        // With both ends the text is "all day" or a range, with only a start it is that time, and
        // without a start it stays empty even if an end is known.
        if (subStart && subEnd)
            timeText = isAllDayPiece(*subStart, *subEnd) ? texts.allDay()
                                                         : DateUtil::getTime(*subStart) + u" - "_s + DateUtil::getTime(*subEnd);
        else if (subStart)
            timeText = DateUtil::getTime(*subStart);
        ShiftTimer timer;
        // A countdown needs a shift with both ends; other pieces keep the default timer.
        if (type == SchedulingEventType::shift && subStart && subEnd)
            timer = shiftTimer(*subStart, *subEnd, now);
        // "piece" is the position in the filtered list, handed back to itemDetails and editItem.
        // It holds only while the filter gives the same pieces, so the page should take fresh
        // items after a change.
        items.append(QVariantMap {
            {u"kind"_s, type == SchedulingEventType::shift     ? u"shift"_s
                        : type == SchedulingEventType::contact ? u"contact"_s
                                                               : u"error"_s},
            {u"title"_s, firstLine(*substitutions, piece, texts)},
            {u"calendarLine"_s, calendarLine(piece, texts)},
            {u"timeText"_s, timeText},
            {u"timerKind"_s, static_cast<int>(timer.kind)},
            {u"timerText"_s, timerText(timer, texts)},
            {u"editable"_s, selfService && type == SchedulingEventType::contact && piece.calendarId.has_value()},
            {u"piece"_s, i},
        });
    }
    return items;
}

QVariantMap CalendarPageState::itemDetails(int index, int pieceIndex) const
{
    const QList<SchedulingEvent> pieces = shownPiecesOf(index);
    // The pieces are filtered afresh on this call, so a position from earlier items may have
    // fallen out of range.
    if (pieceIndex < 0 || pieceIndex >= pieces.size())
        return {};
    const SchedulingEvent& piece = pieces.at(pieceIndex);
    const L10n& texts = schedulingTexts();
    auto substitutions = m_container->notifier(staffSubstitutionsControllerProvider);
    const bool shift = eventTypeOf(piece) == SchedulingEventType::shift;
    QString organization;
    // A shift finds its organisation through its calendar, an unavailability through its
    // substitution entry. If that trail breaks, the name stays empty.
    if (shift) {
        if (piece.calendarId)
            organization = m_container->notifier(calendarVisibilitiesProvider)->getOrganizationName(*piece.calendarId);
    } else if (piece.substitutionId) {
        const auto entry = substitutions->findStaffSubstitutionById(*piece.substitutionId);
        if (entry && entry->organizationId)
            organization = organizationNameOf(*m_container, *entry->organizationId).value_or(QString());
    }
    QString range;
    // Uses the start and end of the whole event, whereas dayItems shows the part that falls on the
    // day. A shift from 22:00 to 06:00 is given here with both dates.
    const auto start = pieceTime(piece.start);
    const auto end = pieceTime(piece.end);
    if (start)
        range += skeletonText(*start, u"MMMd"_s) + u' ' + skeletonText(*start, u"Hm"_s);
    if (end)
        range += u" - "_s + skeletonText(*end, u"yMMMd"_s) + u' ' + skeletonText(*end, u"Hm"_s);
    return {
        {u"title"_s, shift ? texts.eventDetailsTitle() : texts.unavailabilityDetails()},
        {u"firstLine"_s, firstLine(*substitutions, piece, texts)},
        {u"calendarLine"_s, calendarLine(piece, texts)},
        {u"organization"_s, texts.organizationLabel(organization)},
        {u"range"_s, range},
    };
}

void CalendarPageState::editItem(int index, int pieceIndex)
{
    const QList<SchedulingEvent> pieces = shownPiecesOf(index);
    // Only a piece with a substitution id can be edited; the position is tested first, so at()
    // stays in range.
    if (pieceIndex < 0 || pieceIndex >= pieces.size() || !pieces.at(pieceIndex).substitutionId)
        return;
    setIsScrolling(false);
    auto substitutions = m_container->notifier(staffSubstitutionsControllerProvider);
    const auto entry = substitutions->findStaffSubstitutionById(*pieces.at(pieceIndex).substitutionId);
    if (!entry)
        return;
    // The editor's controller is filled before the route is pushed, so the page finds its values
    // when it opens.
    m_container->notifier(unavailabilityControllerProvider)->updateUnavailabilityFromStaffSubstitution(*entry);
    QList<StaffSubstitution> group;
    try {
        group = substitutions->getStaffSubstitutionGroupByStaffSubstitution(*entry);
    } catch (const std::exception&) {
        // If the group cannot be had, the editor page is not opened; the controller keeps the
        // values just given to it.
        return;
    }
    spawn(pushCalendarRoute(m_container->read(router::appRouterProvider), u"/makeUnavailability"_s, QVariant::fromValue(group)));
}

} // namespace ql::scheduling
