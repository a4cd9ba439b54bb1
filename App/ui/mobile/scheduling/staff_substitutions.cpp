/*
 * Keeps the list of staff substitutions sorted by start and sends creates, updates and deletes to
 * the repository. A write awaits its answer, changes the held value, files the written ids and
 * error titles in its responses, and then publishes a value made from it and resets the calendar's
 * events. displayMessages later turns what was filed into toasts and clears it. Entries live both
 * in a sorted list and in a map by id, so each change has to touch the two together.
 */
#include "ui/mobile/scheduling/staff_substitutions.h"

#include "core/http_client/session_providers.h"
#include "domain/repositories/scheduling_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/bidi_text.h"
#include "kernel/errors.h"
#include "kernel/json/iso_date.h"
#include "kernel/providers/provider_container.h"
#include "ql_localization/l10n_generated.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/toast.h"
#include "ui/mobile/scheduling/calendar_list.h"
#include "ui/mobile/scheduling/scheduling_events.h"
#include "ui/mobile/scheduling/scheduling_support.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace ql::scheduling {

namespace {

using data::scheduling::StaffSubstitutionData;
using data::scheduling::StaffSubstitutionRequestData;
using data::scheduling::StaffSubstitutionUpdateRequestData;

// The start of an entry's event as an instant; entries without a readable one sort last.
qint64 startKey(const StaffSubstitution& entry)
{
    // A missing recurrence, event or start and an unreadable text all fall through to the largest
    // key. Catching here keeps one bad entry from breaking off the whole sort.
    try {
        if (entry.recurrence && entry.recurrence->event) {
            if (auto start = entry.recurrence->event->constFind(u"start"_s); start != entry.recurrence->event->cend())
                return json::parseIsoDateTime(*start).toMSecsSinceEpoch();
        }
    } catch (const FormatException&) {
    }
    return std::numeric_limits<qint64>::max();
}

/// The outcome of one write that was started with others: its answer, or its failure.
struct WriteOutcome {
    // settle sets either this or the failure, so a null failure means that the answer can be read.
    std::optional<StaffSubstitutionResponseData> answer;
    std::exception_ptr failure;
};

// Turns an exception into a value. The caller can then await two writes one after the other
// without the first failure skipping the second.
QCoro::Task<WriteOutcome> settle(QCoro::Task<StaffSubstitutionResponseData> write)
{
    WriteOutcome outcome;
    try {
        outcome.answer = co_await std::move(write);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// Takes the place of a request with nothing to send: an empty answer and no failure, so the
// merging code needs no extra case.
QCoro::Task<WriteOutcome> unsent()
{
    co_return WriteOutcome {StaffSubstitutionResponseData {}, nullptr};
}

// Holds the controller only weakly during the load; if it is gone or unmounted by then, the loaded
// list is dropped.
QCoro::Task<void> loadInto(std::weak_ptr<StaffSubstitutionsController> weak, QCoro::Task<StaffSubstitutions> load)
{
    StaffSubstitutions value = co_await std::move(load);
    auto self = weak.lock();
    if (self && self->mounted())
        self->applyLoaded(std::move(value));
}

// Copes with an absent list, null items and items without an id, which add nothing to the result.
QList<qint64> idsOf(const WrittenItems& items)
{
    QList<qint64> ids;
    for (const auto& item : items.value_or(QList<std::optional<StaffSubstitutionResponse>> {})) {
        if (item && item->id)
            ids.append(*item->id);
    }
    return ids;
}

} // namespace

// ---- bookkeeping

StaffSubstitutionRequestResponses::StaffSubstitutionRequestResponses()
{
    // Creates the entries of all three types in both maps. displayMessages reads them with at(),
    // which throws for a key that is not there.
    flushMessages();
}

void StaffSubstitutionRequestResponses::addResponse(RequestResponseType type, const std::set<qint64>& calendarIds,
                                                    const std::set<qint64>& organizationIds)
{
    // Sets, so a calendar touched by several written items of one type is named once in the toast.
    calendarResponses[type].insert(calendarIds.begin(), calendarIds.end());
    organizationResponses[type].insert(organizationIds.begin(), organizationIds.end());
}

void StaffSubstitutionRequestResponses::flushMessages()
{
    for (auto type : {RequestResponseType::post, RequestResponseType::put, RequestResponseType::delete_}) {
        calendarResponses[type].clear();
        organizationResponses[type].clear();
    }
    errors.clear();
}

// ---- the value

StaffSubstitutions::StaffSubstitutions(QList<StaffSubstitution> entries, std::optional<QList<Contact>> contacts)
{
    // Sorted before it is indexed: if two entries share an id, the list keeps both and the map
    // holds the one that sorts later.
    m_data->events = std::move(entries);
    sortStaffSubstitutions();
    for (const StaffSubstitution& entry : std::as_const(m_data->events))
        index(entry);
    for (const Contact& contact : contacts.value_or(QList<Contact> {})) {
        if (contact.id)
            m_data->contactsById.insert(*contact.id, contact);
    }
}

void StaffSubstitutions::index(const StaffSubstitution& entry)
{
    if (entry.id)
        m_data->eventsById.insert(*entry.id, entry);
}

void StaffSubstitutions::sortStaffSubstitutions()
{
    // Stable, so entries with the same start keep their order, as do those without a readable
    // start, which all share the largest key.
    std::stable_sort(m_data->events.begin(), m_data->events.end(),
                     [](const StaffSubstitution& a, const StaffSubstitution& b) { return startKey(a) < startKey(b); });
}

// The calendar name is not taken from the response; the caller looks it up by calendar id and
// passes it in.
StaffSubstitution StaffSubstitutions::parseStaffSubstitutionResponse(const StaffSubstitutionResponse& item,
                                                                     std::optional<QString> calendarName)
{
    StaffSubstitution entry;
    entry.id = item.id;
    entry.type = item.type;
    entry.calendarId = item.calendarId;
    entry.organizationId = item.organizationId;
    entry.contactId = item.contactId;
    entry.recurrence = item.recurrence;
    entry.status = item.status;
    entry.staffAssignment = item.staffAssignment;
    entry.timeZoneString = item.timeZoneString;
    entry.calendarName = std::move(calendarName);
    return entry;
}

void StaffSubstitutions::addNewStaffSubstitutions(const QList<std::optional<StaffSubstitutionResponse>>& items,
                                                  const CalendarNameLookup& calendarName)
{
    for (const auto& item : items) {
        if (!item)
            continue;
        const StaffSubstitution entry = parseStaffSubstitutionResponse(*item, calendarName(item->calendarId));
        m_data->events.append(entry);
        // The map holds a copy under the id, not a position in the list, so the sort after the
        // loop cannot make it stale.
        index(entry);
    }
    sortStaffSubstitutions();
}

void StaffSubstitutions::updateExitingStaffSubstitutions(const QList<std::optional<StaffSubstitutionResponse>>& items,
                                                         const CalendarNameLookup& calendarName)
{
    for (const auto& item : items) {
        if (!item)
            continue;
        const StaffSubstitution entry = parseStaffSubstitutionResponse(*item, calendarName(item->calendarId));
        auto existing = std::find_if(m_data->events.begin(), m_data->events.end(),
                                     [&](const StaffSubstitution& held) { return held.id == entry.id; });
        // The held entry is replaced as a whole, with its calendar name looked up anew. An id that
        // is not in the list yet is appended, so its update still shows.
        if (existing != m_data->events.end())
            *existing = entry;
        else
            m_data->events.append(entry);
        index(entry);
    }
    sortStaffSubstitutions();
}

void StaffSubstitutions::removeExistingStaffSubstitutions(const QList<qint64>& ids)
{
    // Entries without an id stay, and ids that are not held are ignored.
    m_data->events.removeIf([&ids](const StaffSubstitution& entry) { return entry.id && ids.contains(*entry.id); });
    for (qint64 id : ids)
        m_data->eventsById.remove(id);
}

QList<StaffSubstitution> StaffSubstitutions::getStaffSubstitutionGroupByStaffSubstitution(const StaffSubstitution& entry) const
{
    QList<StaffSubstitution> group;
    for (const StaffSubstitution& held : m_data->events) {
        // The id alone is not enough: a held entry with the same id but another recurrence is left
        // out.
        if (held.id == entry.id && held.recurrence == entry.recurrence)
            group.append(held);
    }
    return group;
}

// ---- the controller

StaffSubstitutionsController::StaffSubstitutionsController(Ref ref)
    : Notifier(AsyncValue<StaffSubstitutions>::loading()), m_ref(std::move(ref))
{
}

// Call it once a shared_ptr owns the controller, since loadInto gets its pointer from
// weak_from_this. The state stays at loading until applyLoaded runs.
void StaffSubstitutionsController::start()
{
    spawn(loadInto(weak_from_this(), getStaffSubstitutionsData()));
}

void StaffSubstitutionsController::applyLoaded(StaffSubstitutions value)
{
    setState(AsyncValue<StaffSubstitutions>::data(std::move(value)));
}

QCoro::Task<StaffSubstitutions> StaffSubstitutionsController::getStaffSubstitutionsData()
{
    // Copied because the controller may be gone when the answer comes; the code after the await
    // reads this and not the member.
    const Ref ref = m_ref;
    try {
        Log::i(kTag, u"Attempting retrieval of staff substituions"_s);
        const auto repository = ref.read(data::scheduling::schedulingRepositoryProvider);
        StaffSubstitutionData answer = co_await repository->getStaffSubstitutions();
        // An answer without a list takes the same way as a failed request: it is logged, toasted
        // while mounted, and ends in an empty value. The load so ends with data in any case and
        // the state does not stay at loading.
        if (!answer.data)
            throw FormatException("The staff substitution list has no data");
        Log::i(kTag, u"Successfully retrieved staff substitution data"_s);
        co_return StaffSubstitutions(std::move(*answer.data), std::move(answer.included));
    } catch (...) {
        Log::e(kTag, u"Unable to retrieve data for staff substitutions"_s, std::current_exception());
    }
    if (ref.mounted())
        showApiErrorToast(ref, schedulingTexts().fetchStaffSubstitutionAPIException());
    co_return StaffSubstitutions();
}

CalendarNameLookup StaffSubstitutionsController::calendarNames() const
{
    auto calendars = m_ref.notifier(calendarListProvider);
    // The name is searched when the lookup is called, not when it is made.
    return [calendars](std::optional<qint64> id) { return calendars->findCalendarName(id); };
}

void StaffSubstitutionsController::publishAndReset()
{
    if (!mounted())
        return;
    if (auto current = held())
        setState(AsyncValue<StaffSubstitutions>::data(StaffSubstitutions::fromPreviousState(*current)));
    // Runs even when no value is held, since the write may have changed what the calendar shows.
    // The reset only empties the calendar; it asks for no month itself.
    m_ref.notifier(schedulingEventsProvider)->resetSchedulingEvents();
}

// Takes the failure as a pointer so that it can be reported after its catch block has ended, as
// updateStaffSubstitutions does. The log line is written even when unmounted; the toast is not.
void StaffSubstitutionsController::failedWrite(const QString& operationText, std::exception_ptr failure)
{
    Log::e(kTag, u"Unable to write staff substitutions: "_s + operationText, failure);
    if (m_ref.mounted())
        showApiErrorToast(m_ref, operationText);
}

QCoro::Task<bool> StaffSubstitutionsController::createStaffSubstitutions(QList<StaffSubstitutionRequest> requests)
{
    const auto self = shared_from_this(); // alive until the write is applied
    const QString failureText = schedulingTexts().postStaffSubstitutionAPIException();
    StaffSubstitutionResponseData answer;
    try {
        const auto repository = m_ref.read(data::scheduling::schedulingRepositoryProvider);
        StaffSubstitutionRequestData body {std::move(requests)};
        answer = co_await repository->createStaffSubstitutions(std::move(body));
    } catch (...) {
        failedWrite(failureText, std::current_exception());
        co_return false;
    }
    // With the controller disposed there is no value left to change, but the caller still learns
    // whether the server reported errors.
    if (!mounted())
        co_return !answer.errors;
    auto current = held();
    // The count shows whether addErrorMessages added a text. It skips errors without detail, so an
    // answer can fail with the count still at, say, 2; the general text is then appended and the
    // failure does not pass unseen.
    const qsizetype textsBefore = current ? current->responses().errors.size() : 0;
    addErrorMessages(answer.errors);
    // Items are added even when the answer also carries errors: a write that succeeded in part
    // shows its new entries and still returns false.
    if (current)
        current->addNewStaffSubstitutions(answer.data.value_or(QList<std::optional<StaffSubstitutionResponse>> {}),
                                          calendarNames());
    addResponseMessages(answer.data, RequestResponseType::post);
    // The presence of the error list decides, not its length, so an empty list also counts as a
    // failure.
    const bool ok = !answer.errors;
    if (!ok && current && current->responses().errors.size() == textsBefore)
        current->responses().errors.append(apiErrorText(failureText));
    publishAndReset();
    co_return ok;
}

QCoro::Task<bool> StaffSubstitutionsController::updateStaffSubstitutions(QList<StaffSubstitutionRequest> creates,
                                                                         QMap<QString, StaffSubstitutionRequest> updates,
                                                                         QList<qint64> deleteIds)
{
    const auto self = shared_from_this(); // alive until the writes are applied
    const QString failureText = schedulingTexts().putStaffSubstitutionAPIException();
    std::shared_ptr<data::scheduling::SchedulingRepository> repository;
    StaffSubstitutionResponseData deleted;
    try {
        repository = m_ref.read(data::scheduling::schedulingRepositoryProvider);
        // The delete ends before anything is created: the server may refuse overlapping entries.
        if (!deleteIds.isEmpty())
            deleted = co_await repository->deleteStaffSubstitutions(deleteIds);
    } catch (...) {
        // When the delete fails, the method ends before any create or update is sent.
        failedWrite(failureText, std::current_exception());
        co_return false;
    }
    // Both are in flight together; each is awaited even when the other fails.
    const bool sendPost = !creates.isEmpty();
    // Both flags are read before the lists are moved into the bodies; after the move a list may
    // look empty.
    const bool sendPut = !updates.isEmpty();
    StaffSubstitutionRequestData postBody {std::move(creates)};
    StaffSubstitutionUpdateRequestData putBody {std::move(updates)};
    // A QCoro task starts running when it is called, not when it is awaited, so the update leaves
    // without waiting for the create's answer.
    QCoro::Task<WriteOutcome> postTask = sendPost ? settle(repository->createStaffSubstitutions(std::move(postBody))) : unsent();
    QCoro::Task<WriteOutcome> putTask = sendPut ? settle(repository->updateStaffSubstitutions(std::move(putBody))) : unsent();
    const WriteOutcome posted = co_await std::move(postTask);
    const WriteOutcome put = co_await std::move(putTask);

    // If both fail, the failure of the create is the one reported.
    std::exception_ptr failure = posted.failure ? posted.failure : put.failure;
    bool ok = !failure;
    if (!mounted()) {
        if (failure)
            failedWrite(failureText, failure);
        // Nothing can be applied any more, but the result still takes in the errors of all three
        // answers.
        co_return ok && !(posted.answer && posted.answer->errors) && !(put.answer && put.answer->errors) && !deleted.errors;
    }
    auto current = held();
    const qsizetype textsBefore = current ? current->responses().errors.size() : 0;
    // What one request brought is applied even when the other failed, because the server has
    // already carried it out. If the create succeeds and the update throws, the new entry is shown
    // and filed, the failure is toasted and the result is false.
    if (current) {
        const auto names = calendarNames();
        if (posted.answer && posted.answer->data && !posted.answer->data->isEmpty())
            current->addNewStaffSubstitutions(*posted.answer->data, names);
        if (put.answer && put.answer->data && !put.answer->data->isEmpty())
            current->updateExitingStaffSubstitutions(*put.answer->data, names);
        if (deleted.data && !deleted.data->isEmpty())
            current->removeExistingStaffSubstitutions(idsOf(deleted.data));
    }
    // Every item of an edit counts as an update, whichever request wrote it.
    for (const std::optional<StaffSubstitutionResponseData>* answer : {&posted.answer, &put.answer}) {
        // A request that threw has no answer here; its failure is reported at the end.
        if (!*answer)
            continue;
        addErrorMessages((*answer)->errors);
        addResponseMessages((*answer)->data, RequestResponseType::put);
        ok = ok && !(*answer)->errors;
    }
    addErrorMessages(deleted.errors);
    addResponseMessages(deleted.data, RequestResponseType::put);
    ok = ok && !deleted.errors;
    // Left out when a request threw, since failedWrite shows a toast with the same text and the
    // member would read it twice.
    if (!ok && !failure && current && current->responses().errors.size() == textsBefore)
        current->responses().errors.append(apiErrorText(failureText));
    // Comes before the failure is reported, so the parts that succeeded are published in either
    // case.
    publishAndReset();
    if (failure)
        failedWrite(failureText, failure);
    co_return ok;
}

QCoro::Task<void> StaffSubstitutionsController::deleteStaffSubstitutionsByIds(QList<qint64> ids)
{
    const auto self = shared_from_this();
    StaffSubstitutionResponseData answer;
    try {
        const auto repository = m_ref.read(data::scheduling::schedulingRepositoryProvider);
        answer = co_await repository->deleteStaffSubstitutions(ids);
    } catch (...) {
        failedWrite(schedulingTexts().deleteStaffSubstitutionAPIException(), std::current_exception());
        co_return;
    }
    if (!mounted())
        co_return;
    addErrorMessages(answer.errors);
    // Without a list nothing is known to be deleted, so nothing is removed or published. Error
    // titles filed just above wait for displayMessages.
    if (!answer.data)
        co_return;
    // Removes the ids the server names, not those asked for: if 4 and 5 were sent and the answer
    // lists 4, entry 5 stays.
    if (auto current = held())
        current->removeExistingStaffSubstitutions(idsOf(answer.data));
    addResponseMessages(answer.data, RequestResponseType::delete_);
    publishAndReset();
}

void StaffSubstitutionsController::addResponseMessages(const WrittenItems& items, RequestResponseType type)
{
    auto current = held();
    if (!current || !items)
        return;
    std::set<qint64> calendars;
    std::set<qint64> organizations;
    for (const auto& item : *items) {
        if (!item)
            continue;
        // An item is filed once, with the calendar going first: calendar 3 in organisation 8 is
        // announced as calendar 3. Only an item without a calendar is filed under its
        // organisation, and one with neither is not announced.
        if (item->calendarId)
            calendars.insert(*item->calendarId);
        else if (item->organizationId)
            organizations.insert(*item->organizationId);
    }
    current->responses().addResponse(type, calendars, organizations);
}

void StaffSubstitutionsController::addErrorMessages(const WriteErrors& errors)
{
    auto current = held();
    // While no value is held there is nowhere to file the texts, so they are dropped.
    if (!current || !errors)
        return;
    for (const auto& error : *errors) {
        if (error && error->detail)
            current->responses().errors.append(error->title.value_or(QString()));
    }
}

void StaffSubstitutionsController::displayMessages()
{
    auto current = held();
    if (!current)
        return;
    StaffSubstitutionRequestResponses& responses = current->responses();
    const L10n& texts = schedulingTexts();
    const auto calendars = m_ref.notifier(calendarListProvider);
    const auto session = m_ref.read(session::sessionManagerProvider);
    const auto* manager = session.valueOrNull();

    // An id without a known name is shown as its number, so the toast still says which calendar
    // was meant.
    const auto calendarName = [&](qint64 id) { return calendars->findCalendarName(id).value_or(QString::number(id)); };
    const auto organizationName = [&](qint64 id) {
        std::optional<QString> name;
        // The session may have no value or hold a null manager; the id then takes the place of the
        // name here too.
        if (manager && *manager) {
            if (const auto info = (*manager)->getOrgInfoByOrgId(QString::number(id)))
                name = info->name;
        }
        return name.value_or(QString::number(id));
    };
    ui::Toast* toast = &schedulingToast();
    // Shows at most one toast for each type that has ids, in the order added, updated, deleted. It
    // runs once for calendars and once for organisations.
    const auto showAll = [&](const std::map<RequestResponseType, std::set<qint64>>& sets, const auto& nameOf) {
        for (auto type : {RequestResponseType::post, RequestResponseType::put, RequestResponseType::delete_}) {
            const std::set<qint64>& ids = sets.at(type);
            if (ids.empty())
                continue;
            QStringList names;
            // Each name is isolated before joining, so a right-to-left name does not change the
            // order of the commas and names around it.
            for (qint64 id : ids)
                names.append(isolated(nameOf(id)));
            const QString joined = names.join(u", "_s);
            const QString text = type == RequestResponseType::post  ? texts.staffSubSuccessAdd(joined)
                                 : type == RequestResponseType::put ? texts.staffSubSuccessUpdate(joined)
                                                                    : texts.staffSubSuccessDelete(joined);
            toast->show(text, ui::ToastType::Status);
        }
    };
    showAll(responses.calendarResponses, calendarName);
    showAll(responses.organizationResponses, organizationName);
    // All error texts share one toast, set apart by blank lines.
    if (!responses.errors.isEmpty())
        toast->show(responses.errors.join(u"\n\n"_s), ui::ToastType::Error);
    // Each message is shown once: a second call finds empty sets and no errors until another write
    // files something.
    responses.flushMessages();
}

QList<StaffSubstitution> StaffSubstitutionsController::getStaffSubstitutions() const
{
    const auto current = held();
    // Gives an empty list while nothing is loaded, so a caller cannot tell loading from a list
    // without entries.
    return current ? current->unavailabilityEvents() : QList<StaffSubstitution> {};
}

std::optional<StaffSubstitution> StaffSubstitutionsController::findStaffSubstitutionById(qint64 id) const
{
    const auto current = held();
    if (!current)
        return std::nullopt;
    auto found = current->unavailabilityEventsMapping().constFind(id);
    // Hands out a copy; changing it does not change the held entry.
    return found == current->unavailabilityEventsMapping().cend() ? std::nullopt : std::optional(*found);
}

std::optional<Contact> StaffSubstitutionsController::findContactById(qint64 id) const
{
    const auto current = held();
    if (!current)
        return std::nullopt;
    auto found = current->substituteContactsMapping().constFind(id);
    return found == current->substituteContactsMapping().cend() ? std::nullopt : std::optional(*found);
}

// Follows the order of the assignment's contact ids and leaves out those that are not held: ids 7
// and 9 with only 9 known give one contact.
QList<Contact> StaffSubstitutionsController::findContactsForSubstitute(qint64 entryId) const
{
    QList<Contact> contacts;
    const auto entry = findStaffSubstitutionById(entryId);
    if (!entry || !entry->staffAssignment || !entry->staffAssignment->contactIds)
        return contacts;
    for (qint64 id : *entry->staffAssignment->contactIds) {
        if (auto contact = findContactById(id))
            contacts.append(*contact);
    }
    return contacts;
}

void StaffSubstitutionsController::addContact(const Contact& contact)
{
    auto current = held();
    if (!current || !contact.id)
        return;
    auto& contacts = current->substituteContactsMapping();
    // A contact already held under this id is kept as it is. Nothing is published here, so
    // watchers are not told of the addition.
    if (!contacts.contains(*contact.id))
        contacts.insert(*contact.id, contact);
}

QList<StaffSubstitution>
StaffSubstitutionsController::getStaffSubstitutionGroupByStaffSubstitution(const StaffSubstitution& entry) const
{
    // Reads the value directly, without the empty fallback of the getters above, so call it only
    // once the list has loaded.
    return state().value().getStaffSubstitutionGroupByStaffSubstitution(entry);
}

const NotifierProvider<StaffSubstitutionsController> staffSubstitutionsControllerProvider(
    "staffSubstitutionsControllerProvider",
    [](Ref& ref) {
        auto controller = std::make_shared<StaffSubstitutionsController>(ref);
        controller->start();
        return controller;
    },
    Lifetime::AutoDispose);

} // namespace ql::scheduling
