/*
 * Backs the QML pages for unavailability entries: the entry list, the editor, the replacement
 * picker and the organisation choice. Each page object watches its providers in init() and
 * announces changes through touch(), while its getters largely read through to the providers. The
 * pages share one editor state, held by UnavailabilityController, and user input goes back to it
 * as updates. The list page therefore fills that state before it opens the editor, which shows
 * whatever it finds there. Saving checks the state, awaits the controller and then makes the
 * substitutions and events reload.
 */
#include "ui/mobile/scheduling/unavailability_page_states.h"

#include "core/http_client/session_providers.h"
#include "core/utils/date_util.h"
#include "kernel/async/spawn.h"
#include "kernel/qml_setup.h"
#include "ql_localization/l10n_generated.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/toast.h"
#include "router/router_providers.h"
#include "ui/mobile/scheduling/calendar_list.h"
#include "ui/mobile/scheduling/contact_list.h"
#include "ui/mobile/scheduling/scheduling_events.h"
#include "ui/mobile/scheduling/scheduling_support.h"
#include "ui/mobile/scheduling/staff_substitutions.h"
#include "ui/mobile/scheduling/unavailability.h"
#include "ui/mobile/scheduling/unavailability_rules.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace ql::scheduling {

namespace {

// The arguments are taken by value because the coroutine can outlive its caller: references to the
// caller's location or extra could dangle once push() suspends.
QCoro::Task<void> pushPage(std::shared_ptr<router::AppRouter> router, QString location, QVariant extra)
{
    if (router)
        co_await router->push(std::move(location), std::move(extra));
}

QCoro::Task<void> popPage(std::shared_ptr<router::AppRouter> router)
{
    if (router)
        co_await router->pop();
}

QString fullName(const SearchedContact& contact, const L10n& texts)
{
    return texts.formattedFullName(contact.firstName.value_or(QString()), contact.lastName.value_or(QString()));
}

// Returns a pointer into `state`, not a copy, so it must not be kept across an update of the
// replacements. Null means that nothing was chosen for the organisation. The ids are compared as
// decimal text, the form in which the replacements are keyed.
const SearchedContact* replacementOf(const Unavailability& state, const QString& organizationId)
{
    for (const auto& [id, contact] : state.replacements) {
        if (id == organizationId)
            return &contact;
    }
    return nullptr;
}

} // namespace

// ---- shared

SchedulingPageBase::SchedulingPageBase(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container) {}

// The derived page is already destroyed when this body runs, but the base's own members still
// exist. Clearing here drops the subscriptions before any of those members goes away.
SchedulingPageBase::~SchedulingPageBase()
{
    m_subscriptions.clear();
}

// Emits changed() at once, but puts off displayMessages() to the next turn of the event loop and
// merges repeated calls: three touches in one turn give three signals and one displayMessages().
void SchedulingPageBase::touch()
{
    ++m_revision;
    Q_EMIT changed();
    if (m_messagesQueued || !m_container)
        return;
    m_messagesQueued = true;
    // `this` is the timer's context object, so the call is dropped if the page is destroyed first.
    // The flag is cleared before displayMessages() runs, so that a touch() caused by it can queue
    // another round.
    QTimer::singleShot(0, this, [this] {
        m_messagesQueued = false;
        m_container->notifier(staffSubstitutionsControllerProvider)->displayMessages();
    });
}

// Starts the navigation and returns without waiting for it; whatever the pushed page returns is
// not passed on.
void SchedulingPageBase::pushRoute(const QString& location, const QVariant& extra)
{
    if (m_container)
        spawn(pushPage(m_container->read(router::appRouterProvider), location, extra));
}

void SchedulingPageBase::popRoute()
{
    if (m_container)
        spawn(popPage(m_container->read(router::appRouterProvider)));
}

// ---- the list page

ManageUnavailabilityState::ManageUnavailabilityState(QObject* parent) : SchedulingPageBase(qmlProviderContainer(), parent)
{
    init();
}

ManageUnavailabilityState::ManageUnavailabilityState(ProviderContainer& container, QObject* parent)
    : SchedulingPageBase(&container, parent)
{
    init();
}

void ManageUnavailabilityState::init()
{
    watch(staffSubstitutionsControllerProvider);
    watch(unavailabilityControllerProvider);
    watch(calendarListProvider);
    touch();
}

QList<StaffSubstitution> ManageUnavailabilityState::list() const
{
    return container() ? container()->notifier(staffSubstitutionsControllerProvider)->getStaffSubstitutions()
                       : QList<StaffSubstitution> {};
}

// The rows keep the order of list(), because editEntry() and deleteEntry() take a row's index and
// look it up in list() again. An entry without a calendar id is marked as not editable, which
// matches the check in editEntry().
QVariantList ManageUnavailabilityState::entries() const
{
    QVariantList rows;
    if (!container())
        return rows;
    const L10n& texts = schedulingTexts();
    auto substitutions = container()->notifier(staffSubstitutionsControllerProvider);
    const auto findContact = [substitutions](qint64 id) { return substitutions->findContactById(id); };
    for (const StaffSubstitution& entry : list()) {
        rows.append(QVariantMap {
            {u"calendar"_s, entry.calendarName.value_or(texts.allCalendars())},
            {u"dateRange"_s, entryDateTimeText(entry, false) + u" - "_s + entryDateTimeText(entry, true)},
            {u"replacement"_s, replacementLine(entry, findContact, texts)},
            {u"repeat"_s, repeatInformation(entry, texts)},
            {u"editable"_s, entry.calendarId.has_value()},
        });
    }
    return rows;
}

void ManageUnavailabilityState::addUnavailability()
{
    if (!container())
        return;
    // The editor state outlives a single visit to the editor, so it is reset before the page
    // opens; otherwise the new entry would start with the values last edited.
    container()->notifier(unavailabilityControllerProvider)->setUnavailabilityToDefault();
    pushRoute(u"/makeUnavailability"_s);
}

void ManageUnavailabilityState::editEntry(int index)
{
    const QList<StaffSubstitution> entries = list();
    // This check also covers a missing container: list() is then empty, every index is out of
    // range and the container is not dereferenced below.
    if (index < 0 || index >= entries.size() || !entries.at(index).calendarId)
        return;
    const StaffSubstitution entry = entries.at(index);
    // Loaded before the push, so that the editor finds the entry's values, and the time zone flag
    // that afterChange() reads, when it is constructed.
    container()->notifier(unavailabilityControllerProvider)->updateUnavailabilityFromStaffSubstitution(entry);
    QList<StaffSubstitution> group;
    try {
        group = container()->notifier(staffSubstitutionsControllerProvider)->getStaffSubstitutionGroupByStaffSubstitution(entry);
    } catch (const std::exception&) {
        // Without its group the entry can't be saved as an edit, so the editor is not opened. The
        // state loaded above stays, but addUnavailability() and the next editEntry() both replace
        // it before they push.
        return;
    }
    // The group is what tells the editor to update rather than create. setSubstitutions() accepts
    // exactly this list type.
    pushRoute(u"/makeUnavailability"_s, QVariant::fromValue(group));
}

// Needs only the entry's own id, so an entry without a calendar id, which editEntry() refuses, can
// still be deleted.
void ManageUnavailabilityState::deleteEntry(int index)
{
    const QList<StaffSubstitution> entries = list();
    if (index < 0 || index >= entries.size() || !entries.at(index).id)
        return;
    spawn(container()->notifier(staffSubstitutionsControllerProvider)->deleteStaffSubstitutionsByIds({*entries.at(index).id}));
}

// Reloads the substitutions and calls `done` once the reload has ended. Only isLoading() is
// tested, so a reload that ends in an error also finishes the refresh and `done` is not left
// waiting.
void ManageUnavailabilityState::refresh(const QJSValue& done)
{
    ProviderContainer* container = this->container();
    if (!container)
        return;
    container->invalidate(staffSubstitutionsControllerProvider);
    // Shared, because the listener needs the subscription in order to close it, yet it exists only
    // after listen() returns. The listener's copy also keeps it alive once this method has ended.
    auto subscription = std::make_shared<Subscription>();
    // The page can be closed while the reload runs. The listener then still invalidates the events
    // but skips `done`.
    QPointer<ManageUnavailabilityState> self(this);
    auto fired = std::make_shared<bool>(false);
    *subscription = container->listen(
        staffSubstitutionsControllerProvider,
        [self, subscription, fired, done, container](const auto&, const AsyncValue<StaffSubstitutions>& next) mutable {
            // `fired` is needed because the subscription is closed one event loop turn later: a
            // second value arriving in between must not call `done` again.
            if (next.isLoading() || !subscription->active() || *fired)
                return;
            *fired = true;
            container->invalidate(schedulingEventsProvider);
            if (self && done.isCallable())
                done.call();
            // Closed after this call returns; the listener is not removed while it runs.
            QTimer::singleShot(0, [subscription] { subscription->close(); });
        });
}

// ---- the editor page

MakeUnavailabilityState::MakeUnavailabilityState(QObject* parent) : SchedulingPageBase(qmlProviderContainer(), parent)
{
    init();
}

MakeUnavailabilityState::MakeUnavailabilityState(ProviderContainer& container, QObject* parent)
    : SchedulingPageBase(&container, parent)
{
    init();
}

void MakeUnavailabilityState::init()
{
    watch(unavailabilityControllerProvider);
    watch(calendarListProvider);
    watch(staffSubstitutionsControllerProvider);
    // Connected before the touch() below, so afterChange() also runs for the state that was loaded
    // before this page existed. Without that, a time zone difference set by editEntry() would wait
    // for some later change to be shown.
    connect(this, &SchedulingPageBase::changed, this, &MakeUnavailabilityState::afterChange);
    touch();
}

// Shows the time zone warning once. The work is deferred and merged like the messages in touch(),
// so the controller is not updated from inside the change signal that led here.
void MakeUnavailabilityState::afterChange()
{
    if (m_warningQueued || !container())
        return;
    m_warningQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_warningQueued = false;
        auto controller = container()->notifier(unavailabilityControllerProvider);
        if (controller->state().differentTimeZone) {
            schedulingToast().show(schedulingTexts().timeZoneWarning(), ui::ToastType::Normal);
            // Clearing the flag makes the warning a one-off; if it stayed set, each later change
            // of the page would show the toast again.
            controller->update({.differentTimeZone = false});
        }
    });
}

QVariant MakeUnavailabilityState::substitutions() const
{
    return m_group ? QVariant::fromValue(*m_group) : QVariant();
}

// Decides between editing and creating: runSave() updates when m_group is set and creates when it
// is not. A value of another type, including an invalid QVariant, selects creating.
void MakeUnavailabilityState::setSubstitutions(const QVariant& group)
{
    if (group.metaType() == QMetaType::fromType<QList<StaffSubstitution>>())
        m_group = group.value<QList<StaffSubstitution>>();
    else
        m_group.reset();
    touch();
}

namespace {
// Does not check for null, so callers test the container first. The result refers to the
// controller's live state and is meant to be read straight away, not held across an update.
const Unavailability& editorOf(ProviderContainer* container)
{
    return container->notifier(unavailabilityControllerProvider)->state();
}
} // namespace

QString MakeUnavailabilityState::timeZone() const
{
    return container() ? editorOf(container()).timeZone.value_or(QString()) : QString();
}

bool MakeUnavailabilityState::isAllDay() const
{
    return container() && editorOf(container()).isAllDay;
}
QDate MakeUnavailabilityState::startDate() const
{
    return container() ? editorOf(container()).startDate : QDate();
}
QDate MakeUnavailabilityState::endDate() const
{
    return container() ? editorOf(container()).endDate : QDate();
}
QDate MakeUnavailabilityState::endRepeat() const
{
    return container() ? editorOf(container()).repeats.endRepeat : QDate();
}
int MakeUnavailabilityState::startHour() const
{
    return container() ? editorOf(container()).startTime.hour() : 0;
}
int MakeUnavailabilityState::startMinute() const
{
    return container() ? editorOf(container()).startTime.minute() : 0;
}
int MakeUnavailabilityState::endHour() const
{
    return container() ? editorOf(container()).endTime.hour() : 0;
}
int MakeUnavailabilityState::endMinute() const
{
    return container() ? editorOf(container()).endTime.minute() : 0;
}

int MakeUnavailabilityState::frequency() const
{
    // Passes on the enum's underlying number, so reordering RepeatsFrequency would change what the
    // page receives.
    return container() ? static_cast<int>(editorOf(container()).repeats.frequency) : 0;
}

bool MakeUnavailabilityState::lastDayOfMonth() const
{
    if (!container())
        return false;
    const int day = editorOf(container()).repeats.dayOfMonth;
    // Days 29 to 31 count as the last day because not every month has them. So 28 gives false,
    // while 29, 31 and -1 give true.
    return day == -1 || day > 28;
}

int MakeUnavailabilityState::dayOfMonth() const
{
    return container() ? editorOf(container()).repeats.dayOfMonth : 1;
}

// Shows "none", the calendar's name or a count, for zero, one or several ticked calendars. A
// single ticked calendar that the list can't name gives an empty text.
QString MakeUnavailabilityState::calendarLabel() const
{
    if (!container())
        return {};
    const L10n& texts = schedulingTexts();
    const QList<qint64> ticked = container()->notifier(unavailabilityControllerProvider)->activeCalendarIds();
    if (ticked.isEmpty())
        return texts.none();
    if (ticked.size() == 1)
        return container()->notifier(calendarListProvider)->findCalendarName(ticked.first()).value_or(QString());
    return texts.numSelected(static_cast<int>(ticked.size()));
}

QString MakeUnavailabilityState::replacementLabel() const
{
    if (!container())
        return {};
    const L10n& texts = schedulingTexts();
    const auto& replacements = editorOf(container()).replacements;
    if (replacements.isEmpty())
        return texts.none();
    if (replacements.size() == 1)
        return fullName(replacements.first().second, texts);
    return texts.numSelected(static_cast<int>(replacements.size()));
}

// Uses the same condition as openReplacement(), which does nothing when no organisation is active.
bool MakeUnavailabilityState::replacementEnabled() const
{
    return container() && !container()->notifier(unavailabilityControllerProvider)->getActiveOrganizations().isEmpty();
}

QString MakeUnavailabilityState::datePattern() const
{
    return numericDatePattern(QLocale());
}

QDate MakeUnavailabilityState::firstDate() const
{
    return DateUtil::getCalendarStart().date();
}

QDate MakeUnavailabilityState::lastDate() const
{
    return DateUtil::getCalendarEnd().date();
}

// Switching on produces the shape that checkIsAllDay() recognises: a start on 3 March becomes 3
// March 00:00 to 4 March 00:00, whatever the end was before. Switching off changes only the flag,
// so the midnight times and the next-day end stay until they are edited.
void MakeUnavailabilityState::setAllDay(bool on)
{
    auto controller = container()->notifier(unavailabilityControllerProvider);
    if (on) {
        const QDate start = controller->state().startDate;
        // The next calendar date, also across a daylight-saving change.
        controller->update({.isAllDay = true, .startTime = QTime(0, 0), .endTime = QTime(0, 0), .endDate = start.addDays(1)});
    } else {
        controller->update({.isAllDay = false});
    }
}

namespace {
// An update replaces `repeats` as a whole, so the current value is copied and only its end is
// changed; a fresh Repeats would lose the frequency and intervals. One update carries all three
// dates, so listeners don't see a half-applied set.
void applyDates(UnavailabilityController& controller, const EditorDates& dates)
{
    Repeats repeats = controller.state().repeats;
    repeats.endRepeat = dates.endRepeat;
    controller.update({.startDate = dates.startDate, .endDate = dates.endDate, .repeats = repeats});
}

EditorDates datesOf(const Unavailability& state)
{
    return {state.startDate, state.endDate, state.repeats.endRepeat, state.isAllDay};
}
} // namespace

void MakeUnavailabilityState::setStartDate(int year, int month, int day)
{
    // QDate counts months from 1, unlike a JavaScript Date, which counts from 0. A date that
    // doesn't exist, such as 31 February, is invalid and leaves the state as it was.
    const QDate date(year, month, day);
    if (!date.isValid())
        return;
    auto controller = container()->notifier(unavailabilityControllerProvider);
    // withStartDate() gets and returns the whole set of dates, so whatever it adjusts besides the
    // start is stored in the same step.
    applyDates(*controller, withStartDate(datesOf(controller->state()), date));
}

void MakeUnavailabilityState::setEndDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return;
    auto controller = container()->notifier(unavailabilityControllerProvider);
    applyDates(*controller, withEndDate(datesOf(controller->state()), date));
}

void MakeUnavailabilityState::setStartTime(int hour, int minute)
{
    container()->notifier(unavailabilityControllerProvider)->update({.startTime = QTime(hour, minute)});
}

void MakeUnavailabilityState::setEndTime(int hour, int minute)
{
    container()->notifier(unavailabilityControllerProvider)->update({.endTime = QTime(hour, minute)});
}

void MakeUnavailabilityState::setEndRepeat(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (date.isValid())
        container()->notifier(unavailabilityControllerProvider)->updateRepeats({.updateEndRepeat = date});
}

QStringList MakeUnavailabilityState::choices(int field) const
{
    // The field arrives as a plain number from the page and is cast to RepeatsFields below, so
    // anything outside 0 to 2 is turned away first. choiceIndex() and choose() do the same.
    if (!container() || field < 0 || field > 2)
        return {};
    return repeatChoices(static_cast<RepeatsFields>(field), editorOf(container()).repeats.frequency, schedulingTexts());
}

int MakeUnavailabilityState::choiceIndex(int field) const
{
    if (!container() || field < 0 || field > 2)
        return 0;
    return repeatPickerIndex(static_cast<RepeatsFields>(field), editorOf(container()).repeats);
}

void MakeUnavailabilityState::choose(int field, int index)
{
    if (!container() || field < 0 || field > 2)
        return;
    auto controller = container()->notifier(unavailabilityControllerProvider);
    // Filled by chooseRepeat() only when the choice calls for the last-day notice; while it stays
    // empty, no toast appears.
    std::optional<int> lastDay;
    const Repeats next = chooseRepeat(static_cast<RepeatsFields>(field), index, controller->state().repeats, &lastDay);
    controller->update({.repeats = next});
    if (lastDay)
        schedulingToast().show(schedulingTexts().defaultLastDayOfMonth(*lastDay), ui::ToastType::Normal);
}

void MakeUnavailabilityState::setLastDayOfMonth(bool on)
{
    // The switch shows on for -1 and days above 28: switching it while on sets day 1, while off -1.
    Q_UNUSED(on);
    container()->notifier(unavailabilityControllerProvider)->updateRepeats({.updateDayOfMonth = lastDayOfMonth() ? 1 : -1});
}

QVariantMap MakeUnavailabilityState::fieldLayout(double windowWidth) const
{
    const EditorFieldLayout layout = editorFieldLayout(windowWidth);
    return {{u"stacked"_s, layout.stacked}, {u"dateWidth"_s, layout.dateWidth}, {u"timeWidth"_s, layout.timeWidth}};
}

void MakeUnavailabilityState::openCalendars()
{
    pushRoute(u"/unavailbilityCalendars"_s);
}

// With several organisations the user first picks one on the choice page; with exactly one that
// page is skipped and the contacts open directly.
void MakeUnavailabilityState::openReplacement()
{
    if (!container())
        return;
    const QList<qint64> organizations = container()->notifier(unavailabilityControllerProvider)->getActiveOrganizations();
    if (organizations.size() > 1) {
        QStringList ids;
        for (qint64 id : organizations)
            ids.append(QString::number(id));
        pushRoute(u"/replacementsOrganization"_s, ids);
    } else if (organizations.size() == 1) {
        container()->notifier(contactListControllerProvider)->searchByContactName(QString(), true);
        // The ticked calendars' organisation: the replacement is stored under the id the request reads.
        pushRoute(u"/replacements"_s, QVariantList {QString::number(organizations.first()), true});
    }
}

// Ignores a second tap while a save is running. A QCoro task starts at once, so runSave() has set
// m_saving before it first suspends and control returns to the event loop.
void MakeUnavailabilityState::save(bool formValid)
{
    if (m_saving)
        return;
    spawn(runSave(formValid));
}

QCoro::Task<void> MakeUnavailabilityState::runSave(bool formValid)
{
    // The container and controller are held in locals because the page may be destroyed during the
    // co_await. Until `alive` has been checked, the code after it must not touch members.
    ProviderContainer* container = this->container();
    if (!container)
        co_return;
    const L10n& texts = schedulingTexts();
    auto controller = container->notifier(unavailabilityControllerProvider);
    const SaveCheck check = checkSave(formValid, controller->state());
    // Checked before m_saving is set, so a refused save leaves the page ready for another try.
    if (check != SaveCheck::ok) {
        schedulingToast().show(saveCheckText(check, texts), ui::ToastType::Error);
        co_return;
    }
    // Expires together with the page's m_alive, which lets the resumed coroutine find out whether
    // `this` still exists.
    std::weak_ptr<bool> alive = m_alive;
    m_saving = true;
    touch();
    bool saved = false;
    bool failed = false;
    try {
        if (m_group) {
            const QList<StaffSubstitution> group = *m_group;
            saved = co_await controller->updateStaffSubstitutions(group);
        } else {
            saved = co_await controller->createStaffSubstitution();
        }
    } catch (...) {
        Log::e(UnavailabilityController::kTag, u"Unable to save unavailability"_s, std::current_exception());
        failed = true;
    }
    // Only an exception gets the generic text. A plain false keeps the page open, and the touch()
    // further down still queues displayMessages() for whatever the controller has to report.
    if (failed)
        schedulingToast().show(texts.genericErrorText(), ui::ToastType::Error);
    if (saved) {
        // The outcome lives in the value the reload replaces: shown now.
        container->notifier(staffSubstitutionsControllerProvider)->displayMessages();
        container->invalidate(staffSubstitutionsControllerProvider);
        container->notifier(schedulingEventsProvider)->resetSchedulingEvents();
    }
    // The reload above happens even if the page has gone, because the entry was saved all the
    // same. Stopping here also prevents popRoute() from closing some other page after the user has
    // left the editor.
    if (alive.expired())
        co_return;
    m_saving = false;
    touch();
    if (saved)
        popRoute();
}

void MakeUnavailabilityState::leave()
{
    popRoute();
}

// ---- replacements

ReplacementsState::ReplacementsState(QObject* parent) : SchedulingPageBase(qmlProviderContainer(), parent)
{
    init();
}

ReplacementsState::ReplacementsState(ProviderContainer& container, QObject* parent) : SchedulingPageBase(&container, parent)
{
    init();
}

void ReplacementsState::init()
{
    // Connected first, so the touch() below already fills the rows. Qt calls slots in the order
    // they were connected, so handlers attached after construction find the model up to date.
    connect(this, &SchedulingPageBase::changed, this, &ReplacementsState::updateRows);
    watch(contactListControllerProvider);
    watch(unavailabilityControllerProvider);
    touch();
}

void ReplacementsState::updateRows()
{
    QList<ReplacementContactsModel::Row> rows;
    for (const QVariant& contact : contacts()) {
        const QVariantMap map = contact.toMap();
        rows.append({map.value(u"id"_s).toString(), map.value(u"name"_s).toString(), map.value(u"checked"_s).toBool()});
    }
    const int before = m_contactRows.rowCount();
    m_contactRows.setRows(rows);
    // Signalled only when the number of rows differs; a moved tick reaches the view through the
    // model's dataChanged instead.
    if (m_contactRows.rowCount() != before)
        Q_EMIT contactCountChanged();
}

// Applies the new rows with as little change as possible, since a reset makes a view rebuild its
// items. If the old ids are a prefix of the new ones, changed rows are updated in place and the
// rest is appended: [a, b] to [a, b, c] inserts just c. A shorter or reordered list, such as [b,
// a], resets the model.
void ReplacementContactsModel::setRows(const QList<Row>& rows)
{
    const qsizetype common = std::min(m_rows.size(), rows.size());
    bool sameStart = rows.size() >= m_rows.size();
    for (qsizetype i = 0; sameStart && i < common; ++i)
        sameStart = m_rows.at(i).id == rows.at(i).id;
    if (!sameStart) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    // Here the old ids are known to match, so `common` equals the old size and a difference can
    // only lie in a name or tick. Unchanged rows emit nothing.
    for (qsizetype i = 0; i < common; ++i) {
        if (m_rows.at(i) == rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
    if (rows.size() > common) {
        // The last row is inclusive, hence the -1: growing from 20 to 30 rows announces 20 to 29.
        // The call must come before the append, as the model contract requires.
        beginInsertRows({}, int(common), int(rows.size() - 1));
        m_rows.append(rows.mid(common));
        endInsertRows();
    }
}

int ReplacementContactsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, meaning one of the rows, has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ReplacementContactsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case ContactIdRole:
        return row.id;
    case NameRole:
        return row.name;
    case CheckedRole:
        return row.checked;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReplacementContactsModel::roleNames() const
{
    // Delegates bind to these names. The tick is called "marked" here but "checked" in the maps
    // from contacts().
    return {{ContactIdRole, "contactId"}, {NameRole, "name"}, {CheckedRole, "marked"}};
}

void ReplacementsState::setOrganizationId(const QString& id)
{
    if (id == m_organizationId)
        return;
    m_organizationId = id;
    // Which contact is ticked depends on the organisation, so the rows are rebuilt through
    // changed().
    touch();
}

QString ReplacementsState::organizationName() const
{
    bool ok = false;
    const qint64 id = m_organizationId.toLongLong(&ok);
    if (!container() || !ok)
        return {};
    return organizationNameOf(*container(), id).value_or(QString());
}

bool ReplacementsState::hasValue() const
{
    return container() && container()->read(contactListControllerProvider).hasValue();
}

bool ReplacementsState::searching() const
{
    if (!container())
        return false;
    const auto value = container()->read(contactListControllerProvider);
    // This flag lies inside the loaded value and is separate from hasValue(), so contacts already
    // found can stay visible while a search runs.
    return value.valueOrNull() && value.valueOrNull()->loading;
}

QVariantList ReplacementsState::contacts() const
{
    QVariantList rows;
    if (!container())
        return rows;
    // Kept in a named local because `search` points into it and is used until the loop ends.
    const auto value = container()->read(contactListControllerProvider);
    const ContactListSearch* search = value.valueOrNull();
    if (!search)
        return rows;
    const SearchedContact* chosen = replacementOf(editorOf(container()), m_organizationId);
    const QString chosenId = chosen ? chosen->id.value_or(QString()) : QString();
    const L10n& texts = schedulingTexts();
    for (const SearchedContact& contact : search->contacts) {
        rows.append(QVariantMap {{u"id"_s, contact.id.value_or(QString())},
                                 {u"name"_s, fullName(contact, texts)},
                                 {u"checked"_s, contact.id.has_value() && *contact.id == chosenId}});
    }
    return rows;
}

bool ReplacementsState::noReplacementChecked() const
{
    if (!container())
        return true;
    const SearchedContact* chosen = replacementOf(editorOf(container()), m_organizationId);
    // A stored replacement without an id also counts as none, in line with contacts(), which can't
    // tick a row for it.
    return !chosen || !chosen->id;
}

void ReplacementsState::search(const QString& text)
{
    if (container())
        container()->notifier(contactListControllerProvider)->searchByContactName(text);
}

void ReplacementsState::atEdge(double offset)
{
    // An offset of 0 is ignored; any other, positive or negative, asks for more contacts.
    if (container() && offset != 0)
        container()->notifier(contactListControllerProvider)->searchByScroll();
}

void ReplacementsState::endShown()
{
    if (container())
        container()->notifier(contactListControllerProvider)->searchByVisibleEnd();
}

// `index` is a position in the contacts of the current search, the order in which contacts()
// builds the rows. A negative index stands for "no replacement" and removes the stored one.
void ReplacementsState::pick(int index)
{
    if (!container())
        return;
    auto controller = container()->notifier(unavailabilityControllerProvider);
    if (index < 0) {
        controller->updateReplacements(m_organizationId, std::nullopt);
        return;
    }
    const auto value = container()->read(contactListControllerProvider);
    const ContactListSearch* search = value.valueOrNull();
    // The search may have changed since the row was drawn, so an index beyond the present list is
    // ignored.
    if (search && index < search->contacts.size())
        controller->updateReplacements(m_organizationId, search->contacts.at(index));
}

// ---- the organisation choice

ReplacementsOrganizationState::ReplacementsOrganizationState(QObject* parent) : SchedulingPageBase(qmlProviderContainer(), parent)
{
    init();
}

ReplacementsOrganizationState::ReplacementsOrganizationState(ProviderContainer& container, QObject* parent)
    : SchedulingPageBase(&container, parent)
{
    init();
}

void ReplacementsOrganizationState::init()
{
    watch(unavailabilityControllerProvider);
    touch();
}

void ReplacementsOrganizationState::setOrganizations(const QStringList& ids)
{
    m_organizations = ids;
    touch();
}

QVariantList ReplacementsOrganizationState::rows() const
{
    QVariantList rows;
    if (!container())
        return rows;
    const L10n& texts = schedulingTexts();
    for (const QString& id : m_organizations) {
        bool ok = false;
        const qint64 number = id.toLongLong(&ok);
        // An id that isn't a number, or an organisation without a known name, falls back to a
        // label made from the id. The replacement is looked up by the id text itself, so it
        // doesn't depend on the conversion.
        const auto name = ok ? organizationNameOf(*container(), number) : std::nullopt;
        const SearchedContact* chosen = replacementOf(editorOf(container()), id);
        rows.append(QVariantMap {{u"id"_s, id},
                                 {u"name"_s, name.value_or(texts.organizationLabel(id))},
                                 {u"replacement"_s, chosen ? fullName(*chosen, texts) : texts.none()}});
    }
    return rows;
}

void ReplacementsOrganizationState::open(const QString& organizationId)
{
    if (!container())
        return;
    container()->notifier(contactListControllerProvider)->searchByContactName(QString(), true);
    // The second value is false here and true in openReplacement(), where the organisation choice
    // was skipped.
    pushRoute(u"/replacements"_s, QVariantList {organizationId, false});
}

} // namespace ql::scheduling
