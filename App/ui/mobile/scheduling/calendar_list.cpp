/*
 * Fetches the member's active calendars and keeps the map of which ones are shown. The provider
 * builds a CalendarList and starts it; the fetch runs as a shared flight that loaded() can join,
 * and its result is published through applyLoaded. Lookups and grouping read the published list,
 * so they find nothing while it is loading. CalendarVisibilities starts from storage, publishes
 * each change first and then writes the whole map, and uses the calendar list to get from a
 * calendar to its organisation.
 */
#include "ui/mobile/scheduling/calendar_list.h"

#include "core/http_client/session_providers.h"
#include "domain/repositories/scheduling_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_localization/l10n_generated.h"
#include "ql_logging/log.h"
#include "ui/mobile/scheduling/scheduling_support.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::scheduling {

namespace {

QCoro::Task<void> loadInto(std::weak_ptr<CalendarList> weak, QCoro::Task<QList<Calendar>> fetch)
{
    QList<Calendar> calendars = co_await std::move(fetch);
    // The fetch may end after the provider has been disposed. The weak pointer does not keep the
    // notifier alive, and an unmounted one gets no new state.
    auto self = weak.lock();
    if (self && self->mounted())
        self->applyLoaded(std::move(calendars));
}

// Storage writes are started and left to finish on their own; the storage is kept alive until then.
QCoro::Task<void> storeMap(std::shared_ptr<KeyValueStorage> storage, QString key, KeyValueStorage::Json map)
{
    co_await storage->putMap(std::move(key), std::move(map));
}

CalendarVisibilityMap readVisibility(const Ref& ref)
{
    CalendarVisibilityMap result;
    const auto stored = ref.read(session::keyValueStorageProvider)->getMap(CalendarVisibilities::kStorageKey);
    if (!stored)
        return result;
    for (const auto& [key, value] : stored->items()) {
        // Entries that are not booleans are skipped, so those calendars fall back to being shown.
        if (value.is_boolean())
            result.entries.append({QString::fromStdString(key), value.get<bool>()});
    }
    return result;
}

} // namespace

// The result points into `groups`, so the caller must keep the grouping in a variable while using
// it.
const QList<Calendar>* calendarsOf(const CalendarsByOrganization& groups, qint64 orgId)
{
    for (const auto& [id, calendars] : groups) {
        if (id == orgId)
            return &calendars;
    }
    return nullptr;
}

CalendarList::CalendarList(Ref ref) : Notifier(AsyncValue<QList<Calendar>>::loading()), m_ref(std::move(ref)) {}

// Must run after a shared_ptr owns the object: in the constructor weak_from_this() would be empty
// and the fetched list would be dropped.
void CalendarList::start()
{
    spawn(loadInto(weak_from_this(), m_fetch.run([this] { return getCalendars(); })));
}

QCoro::Task<QList<Calendar>> CalendarList::loaded()
{
    if (const QList<Calendar>* list = state().valueOrNull())
        co_return *list;
    // Joins the fetch on its way (a new one only if it ended and its list is not yet published).
    co_return co_await m_fetch.run([this] { return getCalendars(); });
}

void CalendarList::applyLoaded(QList<Calendar> calendars)
{
    setState(AsyncValue<QList<Calendar>>::data(std::move(calendars)));
}

QCoro::Task<QList<Calendar>> CalendarList::getCalendars()
{
    // A copy in the coroutine's own frame, so the code after the await does not reach through
    // `this`.
    const Ref ref = m_ref;
    try {
        Log::i(kTag, u"Attempting retrieval of calendar list"_s);
        const auto repository = ref.read(data::scheduling::schedulingRepositoryProvider);
        const data::scheduling::CalendarData answer = co_await repository->getCalendarsData();
        Log::i(kTag, u"Successfully retrieved calendar data"_s);
        QList<Calendar> active;
        for (const Calendar& calendar : answer.data.value_or(QList<Calendar> {})) {
            // A calendar that does not say whether it is active is left out.
            if (calendar.active.value_or(false))
                active.append(calendar);
        }
        co_return active;
    } catch (...) {
        Log::e(kTag, u"Unable to retrieve calendar list data"_s, std::current_exception());
    }
    // The failure is not rethrown: the empty list returned below is published like any other,
    // which ends the loading state. The toast is skipped once the provider is gone.
    if (ref.mounted())
        showApiErrorToast(ref, schedulingTexts().fetchCalendarAPIException());
    co_return QList<Calendar> {};
}

QList<Calendar> CalendarList::calendars() const
{
    const QList<Calendar>* list = state().valueOrNull();
    return list ? *list : QList<Calendar> {};
}

const Calendar* CalendarList::find(qint64 calendarId) const
{
    const QList<Calendar>* list = state().valueOrNull();
    if (!list)
        return nullptr;
    for (const Calendar& calendar : *list) {
        // An absent id does not equal any number, so calendars without one are passed over.
        if (calendar.id == calendarId)
            return &calendar;
    }
    return nullptr;
}

std::optional<QString> CalendarList::findCalendarName(std::optional<qint64> calendarId) const
{
    if (!calendarId)
        return std::nullopt;
    const Calendar* calendar = find(*calendarId);
    return calendar ? calendar->name : std::nullopt;
}

std::optional<qint64> CalendarList::findOrganizationIdForCalendar(qint64 calendarId) const
{
    const Calendar* calendar = find(calendarId);
    return calendar ? calendar->organizationId : std::nullopt;
}

CalendarsByOrganization CalendarList::getGroupedCalendarsByOrgId() const
{
    const QList<Calendar>* list = state().valueOrNull();
    return list ? groupByOrganization(*list) : CalendarsByOrganization {};
}

CalendarsByOrganization CalendarList::groupByOrganization(const QList<Calendar>& calendars)
{
    CalendarsByOrganization groups;
    for (const Calendar& calendar : calendars) {
        const qint64 orgId = calendar.organizationId.value_or(0);
        // A linear search over a vector keeps organisations in order of first appearance.
        // Calendars of organisations 7, 3, 7 give group 7 with two calendars, then group 3 with
        // one.
        auto group = std::find_if(groups.begin(), groups.end(), [orgId](const auto& entry) { return entry.first == orgId; });
        if (group == groups.end())
            groups.emplace_back(orgId, QList<Calendar> {calendar});
        else
            group->second.append(calendar);
    }
    return groups;
}

const NotifierProvider<CalendarList> calendarListProvider(
    "calendarListProvider",
    [](Ref& ref) {
        auto list = std::make_shared<CalendarList>(ref);
        list->start();
        return list;
    },
    Lifetime::AutoDispose);

// ---- visibility

std::optional<bool> CalendarVisibilityMap::value(const QString& calendarId) const
{
    for (const auto& [id, visible] : entries) {
        if (id == calendarId)
            return visible;
    }
    return std::nullopt;
}

void CalendarVisibilityMap::set(const QString& calendarId, bool visible)
{
    for (auto& entry : entries) {
        if (entry.first == calendarId) {
            entry.second = visible;
            return;
        }
    }
    entries.append({calendarId, visible});
}

// The base is initialised before m_ref, so `ref` is read here before it is moved from.
CalendarVisibilities::CalendarVisibilities(Ref ref) : Notifier(readVisibility(ref)), m_ref(std::move(ref)) {}

bool CalendarVisibilities::isCalendarVisible(qint64 calendarId) const
{
    return state().value(QString::number(calendarId)).value_or(true);
}

void CalendarVisibilities::updateCalendarVisibility(qint64 calendarId, bool visible)
{
    // Works on a copy and publishes it with setState, so watchers see the change without waiting
    // for storage.
    CalendarVisibilityMap next = state();
    next.set(QString::number(calendarId), visible);
    setState(next);
    // Built from the whole map, so entries of calendars that are not in the current list are kept
    // too.
    KeyValueStorage::Json stored = KeyValueStorage::Json::object();
    for (const auto& [id, shown] : next.entries)
        stored[id.toStdString()] = shown;
    spawn(storeMap(m_ref.read(session::keyValueStorageProvider), kStorageKey, std::move(stored)));
}

QString CalendarVisibilities::getOrganizationName(qint64 calendarId) const
{
    // Goes from the calendar to its organisation id in the loaded list, then to the session's
    // information, which is looked up by the id as text.
    QString orgIdText;
    const auto calendars = m_ref.read(calendarListProvider);
    if (const QList<Calendar>* list = calendars.valueOrNull()) {
        for (const Calendar& calendar : *list) {
            if (calendar.id == calendarId) {
                if (calendar.organizationId)
                    orgIdText = QString::number(*calendar.organizationId);
                break;
            }
        }
    }
    const auto session = m_ref.read(session::sessionManagerProvider);
    const auto* manager = session.valueOrNull();
    // The first test covers a session that has no value yet, the second a value that is itself
    // null.
    if (!manager || !*manager)
        return {};
    const auto info = (*manager)->getOrgInfoByOrgId(orgIdText);
    return info ? info->name.value_or(QString()) : QString();
}

const NotifierProvider<CalendarVisibilities> calendarVisibilitiesProvider(
    "calendarVisibilitiesProvider", [](Ref& ref) { return std::make_shared<CalendarVisibilities>(ref); }, Lifetime::AutoDispose);

} // namespace ql::scheduling
