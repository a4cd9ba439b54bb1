/*
 * Holds what the contact directory page shows and does: it looks up contacts, keeps the ticked
 * people and ends by creating a chat or adding people to one. The context string decides the mode
 * and, through the cached chat, the channel that keys both the participants state and the search
 * state. Changes of those two states come back through showParticipants() and showContacts(),
 * which store what they read and signal QML to fetch the rows again. Ticks go through
 * QLDirectorySelection, and runSubmit() copies them before its request, so the work can finish
 * after the page is gone.
 */
#include "ql_secure_messaging/view/ql_directory_state.h"

#include "kernel/async/spawn.h"
#include "kernel/bidi_text.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/ql_chat_l10n_provider.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/routing/ql_router_extension.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/state/ql_chat_state.h"
#include "ql_secure_messaging/state/ql_participants_state.h"
#include "ql_ui_toolkit/busy_action.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

// The keys shared by rows() and strip(), which each add their own to the map; a key renamed here
// changes for QML in both.
QVariantMap directoryContactMap(const rest::QLContact& contact)
{
    return {{u"id"_s, contact.dto.id},
            {u"firstName"_s, contact.dto.firstName},
            {u"lastName"_s, contact.dto.lastName},
            {u"isActive"_s, contact.isActive},
            {u"groups"_s, QStringList(contact.dto.groupsName)}};
}

// Parses the id text handed back by QML; text that is not a whole number, such as "abc" or an
// empty text, gives -1.
qint64 directoryIdOf(const QString& text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? id : -1;
}

} // namespace

// The limit counts existing participants too: with 90 existing and 8 picked the count is 98, so
// one more is accepted and the next is refused at 99.
bool QLDirectorySelection::select(qint64 id)
{
    if (isExisting(id) || isSelected(id) || count() >= kDirectoryMaxPeople)
        return false;
    m_selected.append(id);
    return true;
}

bool QLDirectorySelection::unselect(qint64 id)
{
    return m_selected.removeOne(id);
}

// Keeps the first occurrence of each id: [4, 7] with [7, 9] added gives [4, 7, 9]. A duplicate
// already inside `existing` is dropped as well.
QList<qint64> appendInvitedIds(const QList<qint64>& existing, const QList<qint64>& added)
{
    QList<qint64> ids;
    for (const qint64 id : existing + added) {
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QLContactDirectoryState::QLContactDirectoryState(QObject* parent) : QLContactDirectoryState(qmlProviderContainer(), parent) {}

// The queued call runs once control is back in the event loop, after QML had its chance to set the
// context string; with this object as its context, Qt drops the call if the page is destroyed
// first.
QLContactDirectoryState::QLContactDirectoryState(ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
    // Create mode until a context string is given; QML sets it (or leaves it empty) right after creation.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_started)
                listenToStates();
        },
        Qt::QueuedConnection);
}

QLContactDirectoryState::~QLContactDirectoryState() = default;

void QLContactDirectoryState::setContextString(const QString& contextString)
{
    // The started flag matters for the first call: an empty context string equals the initial
    // value, yet it still has to start the listening.
    if (m_started && contextString == m_contextString)
        return;
    m_contextString = contextString;
    Q_EMIT contextStringChanged();
    listenToStates();
}

void QLContactDirectoryState::listenToStates()
{
    // Set before anything else, so the constructor's queued call finds the work done and does not
    // subscribe a second time.
    m_started = true;
    // Both callbacks read their state by the current channel, so the subscriptions of the old
    // channel end before the channel changes.
    m_participants = {};
    m_search = {};
    m_channel.clear();
    if (!m_container)
        return;
    if (!m_contextString.isEmpty()) {
        const auto cache = m_container->read(qlSecureMessagingCacheProvider);
        if (const auto conversation = cache->getConversationByContextString(m_contextString)) {
            m_channel = conversation->dto.channel;
            // The cached name only fills an empty field; a name that is already there stays.
            if (m_chatName.isEmpty())
                m_chatName = conversation->dto.channelName;
        }
    }
    m_participants = m_container->listen(
        QLSecureMessagingUsersStateFamily(m_channel),
        [this](const std::optional<AsyncValue<ChatUserSet>>&, const AsyncValue<ChatUserSet>&) { showParticipants(); }, true);
    m_search = m_container->listen(
        QLDirectoryChatSearchStateFamily(m_channel),
        [this](const std::optional<AsyncValue<QList<rest::QLContact>>>&, const AsyncValue<QList<rest::QLContact>>&) {
            showContacts();
        },
        true);
    Q_EMIT chatNameChanged();
}

// Without a participants value the existing list becomes empty. Both signals are needed: the
// participant count hangs on the selection, while each row's "checkable" hangs on who already
// takes part.
void QLContactDirectoryState::showParticipants()
{
    QList<qint64> existing;
    const AsyncValue<ChatUserSet> users = m_container->read(QLSecureMessagingUsersStateFamily(m_channel));
    if (const ChatUserSet* value = users.valueOrNull()) {
        for (const ChatUser& user : *value)
            existing.append(intId(user));
    }
    m_selection.setExisting(existing);
    Q_EMIT selectionChanged();
    Q_EMIT rowsChanged();
}

void QLContactDirectoryState::showContacts()
{
    const AsyncValue<QList<rest::QLContact>> state = m_container->read(QLDirectoryChatSearchStateFamily(m_channel));
    m_searching = state.isLoading();
    // A state without a value empties the list instead of keeping the contacts of the previous
    // search.
    m_contacts = state.hasValue() ? state.value() : QList<rest::QLContact>();
    Q_EMIT rowsChanged();
}

QVariantList QLContactDirectoryState::rows() const
{
    QVariantList rows;
    for (const rest::QLContact& contact : std::as_const(m_contacts)) {
        // Ticks are looked up by id at each call, so a picked person shows as checked again when a
        // later search brings the contact back.
        const qint64 id = intId(contact);
        QVariantMap row = directoryContactMap(contact);
        row[u"title"_s] = fullName(contact);
        row[u"subtitle"_s] = joinIsolated(contact.dto.groupsName);
        row[u"checkable"_s] = !m_selection.isExisting(id);
        row[u"checked"_s] = m_selection.isSelected(id);
        rows.append(row);
    }
    return rows;
}

QStringList QLContactDirectoryState::selectedIds() const
{
    QStringList ids;
    for (const qint64 id : m_selection.selected())
        ids.append(QString::number(id));
    return ids;
}

void QLContactDirectoryState::setChatName(const QString& name)
{
    // The first call passes even with an unchanged name, because it must mark the field as touched
    // before nameError() can show a text.
    if (m_nameTouched && name == m_chatName)
        return;
    m_chatName = name;
    m_nameTouched = true;
    Q_EMIT chatNameChanged();
    // canSubmit depends on the name in create mode but is notified through the selection signal,
    // so a name change has to emit it too.
    Q_EMIT selectionChanged();
}

QString QLContactDirectoryState::nameError() const
{
    if (!createMode() || !m_nameTouched || !m_container)
        return {};
    const auto texts = m_container->read(qlChatL10nProvider);
    return validateChatName(m_chatName, *texts).value_or(QString());
}

bool QLContactDirectoryState::canSubmit() const
{
    if (m_selection.selected().isEmpty())
        return false;
    return !createMode() || !m_chatName.isEmpty();
}

QVariantList QLContactDirectoryState::strip() const
{
    QVariantList people;
    if (!m_container)
        return people;
    const auto cache = m_container->read(qlSecureMessagingCacheProvider);
    for (const qint64 id : m_selection.selected()) {
        const std::optional<rest::QLContact> contact = cache->getContactById(QString::number(id));
        // Somebody picked but not found in the cache is left out, so the strip can be shorter than
        // selectedIds().
        if (!contact)
            continue;
        QVariantMap person = directoryContactMap(*contact);
        person[u"name"_s] = fullName(*contact);
        people.append(person);
    }
    return people;
}

// Returns the real state rather than the requested one: a tick refused at the limit, or for an
// existing participant, gives false, and the box can be set back to match.
bool QLContactDirectoryState::setChecked(const QString& contactId, bool checked)
{
    const qint64 id = directoryIdOf(contactId);
    const bool changed = checked ? m_selection.select(id) : m_selection.unselect(id);
    if (changed)
        Q_EMIT selectionChanged();
    return m_selection.isSelected(id);
}

void QLContactDirectoryState::removeSelected(const QString& contactId)
{
    setChecked(contactId, false);
}

void QLContactDirectoryState::search(const QString& term)
{
    if (!m_container)
        return;
    spawn(m_container->notifier(QLDirectoryChatSearchStateFamily(m_channel))->searchWithTerm(term));
}

void QLContactDirectoryState::invalidateSearch()
{
    if (!m_container)
        return;
    // The page's own listener would build it again at once: it stops listening first.
    m_search = {};
    m_container->invalidate(QLDirectoryChatSearchStateFamily(m_channel));
}

void QLContactDirectoryState::cancel()
{
    if (!m_container)
        return;
    // Runs ahead of the pop, while this object and its channel are sure to exist; the pop itself
    // is not awaited.
    invalidateSearch();
    const auto router = m_container->read(qlRouterProvider);
    spawn(router->pop());
}

void QLContactDirectoryState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void QLContactDirectoryState::submit(const QJSValue& done)
{
    // A QCoro task starts when it is called, so runSubmit() has already run to its first
    // suspension when the wrapper receives it.
    spawn(ui::runThenCallDone(QPointer<QObject>(this), runSubmit(), done));
}

// Works in three steps: the request, then leaving the page, then dropping the search state. The
// page may be destroyed at each suspension, so everything needed later is copied into locals
// first, and members are touched only after checking `self`.
QCoro::Task<void> QLContactDirectoryState::runSubmit()
{
    if (!m_container || m_busy || !canSubmit())
        co_return;
    QPointer<QLContactDirectoryState> self(this);
    ProviderContainer* container = m_container;
    const bool creating = createMode();
    const QList<qint64> picked = m_selection.selected();
    const QString name = m_chatName;
    const QString contextString = m_contextString;
    const QString channel = m_channel;
    // Set before the first suspension, so a second press during the request ends at the check
    // above.
    setBusy(true);

    const auto facade = container->read(qlSecureMessagingProvider);
    const auto cache = container->read(qlSecureMessagingCacheProvider);
    std::optional<QLConversation> created;
    try {
        if (creating) {
            const auto texts = container->read(qlChatL10nProvider);
            created = co_await facade->createDirectoryChat(picked, name, texts);
        } else {
            const std::shared_ptr<QLConversation> cached = cache->getConversationByContextString(contextString);
            if (!cached)
                throw StateError("No cached chat " + contextString.toStdString());
            co_await facade->patchChatInvites(*cached, picked);
            // The chat's participants stay: the added people join them (the held conversation may have
            // changed while the request ran).
            const std::shared_ptr<QLConversation> current = cache->getConversationByContextString(contextString);
            QLConversation updated = current ? *current : *cached;
            // Merged into the conversation as it is cached now: if it gained id 8 during the
            // request and 9 was picked, both remain. Using the copy from before the request would
            // lose 8.
            updated.dto.invitedContactIds = appendInvitedIds(updated.dto.invitedContactIds, picked);
            co_await cache->upsertChat(updated);
        }
    } catch (...) {
        // The failure ends here and `created` stays empty, so the code below pops the page just as
        // it does after adding people.
        Log::e(logTag(), u"add or create"_s, std::current_exception());
    }

    if (self) {
        const auto router = container->read(qlRouterProvider);
        if (created) {
            QString organizationId = created->organizationId;
            // A created chat that carries no organisation takes that of the current account.
            if (organizationId.isEmpty())
                organizationId = container->read(rest::qlInterceptorCacheProvider)->currentAccount().organizationId;
            RouterExtension::pushChatReplacement(*router, organizationId, *created);
        } else {
            co_await router->pop();
        }
    }
    // The next opening starts from all contacts.
    if (self) {
        self->invalidateSearch();
        self->setBusy(false);
    } else {
        // The page is gone and its subscription with it, so the state is dropped directly, by the
        // channel copied at the start.
        container->invalidate(QLDirectoryChatSearchStateFamily(channel));
    }
}

} // namespace ql::sm
