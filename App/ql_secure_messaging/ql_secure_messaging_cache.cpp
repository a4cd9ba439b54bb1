/*
 * Holds the chat data of the signed-in member in memory and in the document stores of one
 * database, so that most lookups need no wait and the data survives a restart. Initialising opens
 * the database, restores the key pair, device record, away values, contacts and conversations, in
 * that order. Methods that write check first that the database is open and throw otherwise. The
 * provider for readiness is invalidated when the device or the contact fetch time changes. Signing
 * out empties memory and the stores but leaves the database open for the next account.
 */
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

#include "kernel/clock.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "platform/color_scheme/color_scheme_provider.h"
#include "platform/preferences/preferences.h"
#include "platform/secure_store/keychain_secure_store.h"
#include "ql_rest_api/database/ql_database_io_imp.h"
#include "ql_rest_api/database/ql_document_database.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/ql_sm_dependencies.h"

#include <nlohmann/json.hpp>

#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ql::sm {

using rest::Log;
using rest::QLContact;
using rest::QLMessageReceiptDto;

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QLSecureMessagingCache::Dependencies appDependencies(Ref& ref)
{
    // Read, not watched, so a change of these providers does not rebuild the cache. The lambdas
    // hold their own copies of the opener and the colour source, because they run long after this
    // ref parameter is gone.
    auto opener = ref.read(rest::databaseProvider);
    auto colorScheme = ref.read(platform::colorSchemeSourceProvider);
    return {ref.read(secureStorageProvider), [opener](QString path) { return opener->openDatabase(std::move(path)); },
            [colorScheme] { return colorScheme->prefersDark(); }, &Clock::system()};
}

} // namespace

const Provider<std::shared_ptr<QLSecureMessagingCache>>
    qlSecureMessagingCacheProvider("qlSecureMessagingCacheProvider",
                                   [](Ref& ref) { return std::make_shared<QLSecureMessagingCache>(ref, appDependencies(ref)); });

// Readiness changes inside a cache that stays the same object, which watching its provider does
// not show. That is why recomputeReady invalidates this one explicitly.
const Provider<bool> qlSecureMessagingReadyProvider("qlSecureMessagingReadyProvider", [](Ref& ref) {
    return ref.watch(qlSecureMessagingCacheProvider)->isReady();
});

QLSecureMessagingCache::QLSecureMessagingCache(Ref ref, Dependencies dependencies)
    : m_ref(std::move(ref)), m_deps(std::move(dependencies))
{
    // A null clock is allowed in the dependencies and means the system clock, so later code can
    // use the pointer without a test.
    if (!m_deps.clock)
        m_deps.clock = &Clock::system();
}

QLSecureMessagingCache::~QLSecureMessagingCache() = default;

// Lifecycle and device

QCoro::Task<void> QLSecureMessagingCache::initialize()
{
    if (m_initialized)
        co_return;
    SingleFlight<void>::Start start = [this] { return runInitialize(); };
    co_await m_initializing.run(std::move(start));
}

// Can stop early and be run again: what was loaded before the stop is kept or simply overwritten
// by the next run.
QCoro::Task<void> QLSecureMessagingCache::runInitialize()
{
    if (m_initialized)
        co_return;
    m_preferences = &Preferences::shared();
    // Opened once only. A later run after an early stop skips this block, and with it
    // failUnsentMessages, which would otherwise mark messages as failed that this run is still
    // sending.
    if (!m_database) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        auto database = co_await m_deps.openDatabase(folder + u'/' + databaseFileName());
        m_main = QLDocumentStore(database, rest::QlDocumentDatabase::mainStore());
        m_chats = QLDocumentStore(database, chatsStoreName());
        m_contactsStore = QLDocumentStore(database, contactsStoreName());
        m_messages = QLDocumentStore(database, messagesStoreName());
        m_receiptsStore = QLDocumentStore(database, receiptsStoreName());
        m_orgs = QLDocumentStore(database, orgsStoreName());
        m_keptCatchUp = QLDocumentStore(database, keptCatchUpStoreName());
        // Set after all the stores are bound, since requireDatabase takes a non-null database as
        // proof that they can be used.
        m_database = std::move(database);
        failUnsentMessages();
    }

    // A missing or non-integer value leaves the held time as it is.
    if (const auto last = m_main.get(lastFetchedContactsKey()); last && last->is_number_integer())
        m_lastFetchedContacts = last->get<qint64>();

    // Has to come before the device record is looked at, because the branch below depends on
    // whether that record still belongs to the current key pair.
    co_await getAsymmetricKeyPair();

    if (const auto device = m_main.get(deviceKey()); device && device->is_object()) {
        if (m_storedDeviceIsStale) {
            // Registered with a key pair that is gone: the chat start-up registers the new key.
            Log::i(logTag(), u"A new key pair was made: forgetting the stored chat device"_s);
            m_main.remove(deviceKey());
        } else {
            // Goes through setDevice to refresh readiness too. It writes the same record back,
            // which needs the database set above.
            co_await setDevice(rest::QLRegisterChatDeviceDto::fromJson(*device));
        }
    }
    // Cleared so that a repeated run does not throw away a device registered with the new key in
    // the meantime.
    m_storedDeviceIsStale = false;

    // Three cases: no entry keeps the held message, a stored string replaces it, and a stored null
    // means the member has no message.
    if (const auto away = m_main.get(awayMessageKey()))
        m_awayMessage = away->is_string() ? std::optional(QString::fromStdString(away->get<std::string>())) : std::nullopt;
    if (const auto enabled = m_main.get(awayMessageEnabledKey()))
        m_awayEnabled = enabled->is_boolean() && enabled->get<bool>();

    auto& store = accounts();
    // Contacts are loaded for the stored accounts by organisation, conversations only for the
    // current one. Without stored accounts the loop does nothing and the cache still counts as
    // initialised.
    const QList<rest::QLAccount> stored = store.getAllAccountAuthorizations();
    const std::optional<QString> currentId = store.currentAccount().id();
    for (const rest::QLAccount& account : stored) {
        if (account.organizationId.isEmpty())
            co_return; // not initialised: a later call starts again
        QList<QLContact> contacts;
        for (const auto& record : m_contactsStore.find(QLDocumentStore::equals("organizationId", utf8(account.organizationId))))
            contacts.append(QLContact::fromJson(record.second));
        // Replaces the organisation's list, so a repeated run does not double the contacts of
        // accounts it had already passed.
        m_contacts.insert(account.organizationId, contacts);
        if (currentId && currentId == account.id()) {
            QList<std::shared_ptr<QLConversation>> conversations;
            for (const auto& record : m_chats.find(QLDocumentStore::equals("organizationId", utf8(account.organizationId))))
                conversations.append(std::make_shared<QLConversation>(QLConversation::fromJson(record.second)));
            m_conversations = conversations;
        }
    }
    m_initialized = true;
}

// Empties everything held for the member, in memory first, then on disk. The initialised flag and
// the open database stay, so the next account can write at once.
QCoro::Task<void> QLSecureMessagingCache::logout()
{
    m_conversations.clear();
    m_chatKeys.clear();
    m_device.reset();
    m_contacts.clear();
    m_receipts.clear();
    m_storedThisRun.clear();
    m_lastFetchedContacts = 0;
    m_awayEnabled = false;
    m_awayMessage = QString();
    // The kept catch-up store is not in this list on purpose of its keys: they start with the
    // member's contact id, so its points can wait for that member's return.
    if (m_database) {
        for (QLDocumentStore* store : {&m_main, &m_orgs, &m_chats, &m_contactsStore, &m_messages, &m_receiptsStore})
            store->clear();
    }
    recomputeReady();
    co_return;
}

QCoro::Task<void> QLSecureMessagingCache::setDevice(rest::QLRegisterChatDeviceDto device)
{
    // Tested before memory changes, so a call on an unopened cache throws without leaving a device
    // that was not stored.
    requireDatabase();
    m_device = device;
    // Comes after the device is set, so a listener that reads readiness again sees the new device.
    recomputeReady();
    m_main.put(deviceKey(), device.toJson());
    co_return;
}

// Taken from the chat device record, not from the account, so there is none before the device is
// registered or after a sign-out.
std::optional<QString> QLSecureMessagingCache::contactId() const
{
    return m_device ? std::optional(m_device->contactId) : std::nullopt;
}

QCoro::Task<void> QLSecureMessagingCache::setAppPausedTime()
{
    requireDatabase();
    m_main.put(appPausedKey(), m_deps.clock->nowMsSinceEpoch());
    co_return;
}

qint64 QLSecureMessagingCache::appPausedTime() const
{
    if (!m_database)
        return 0;
    const auto stored = m_main.get(appPausedKey());
    // Stored in milliseconds and returned in units of 100 nanoseconds, as PubNub timetokens are:
    // 1700000000000 becomes 17000000000000000. A missing or non-integer entry gives 0, like a
    // database that is not open.
    return stored && stored->is_number_integer() ? stored->get<qint64>() * 10000 : 0;
}

QCoro::Task<void> QLSecureMessagingCache::saveTheme(ui::ThemeMode mode)
{
    // The preferences are set by runInitialize. Before that nothing is written, and getTheme falls
    // back to the platform's scheme.
    if (m_preferences)
        m_preferences->setString(themeKey(), ui::themeModeText(mode));
    co_return;
}

ui::ThemeMode QLSecureMessagingCache::getTheme() const
{
    std::optional<QString> stored = m_preferences ? m_preferences->getString(themeKey()) : std::nullopt;
    // The platform decides only while no choice is stored. A stored text that cannot be parsed
    // gives the light theme, whatever the platform uses.
    if (!stored) {
        const bool dark = m_deps.platformIsDark && m_deps.platformIsDark();
        return dark ? ui::ThemeMode::Dark : ui::ThemeMode::Light;
    }
    return ui::parseThemeMode(*stored).value_or(ui::ThemeMode::Light);
}

QCoro::Task<void> QLSecureMessagingCache::saveOrganizationSettings(rest::QLOrganizationSettingsDto settings)
{
    requireDatabase();
    const QLChatOrgSettings chat = QLChatOrgSettings::fromOrganizationSettings(settings);
    // A known organisation is merged into its record, so stored members that the new settings do
    // not name stay. An unknown one gets a new record.
    if (m_orgs.exists(chat.organizationId))
        m_orgs.putMerge(chat.organizationId, chat.toJson());
    else
        m_orgs.add(chat.organizationId, chat.toJson());
    co_return;
}

// None means that no settings were stored for the current organisation yet; an unopened database
// throws instead.
std::optional<QLChatOrgSettings> QLSecureMessagingCache::getCurrentOrganizationSettings() const
{
    requireDatabase();
    const auto stored = m_orgs.get(currentOrganizationId());
    if (!stored)
        return std::nullopt;
    return QLChatOrgSettings::fromJson(*stored);
}

QCoro::Task<void> QLSecureMessagingCache::setChatAwayMessageEnabled(bool enabled)
{
    requireDatabase();
    m_awayEnabled = enabled;
    m_main.put(awayMessageEnabledKey(), enabled);
    co_return;
}

QCoro::Task<void> QLSecureMessagingCache::setChatAwayMessage(std::optional<QString> message)
{
    requireDatabase();
    m_awayMessage = message;
    // A null is written rather than the entry removed, so that the next start can tell a cleared
    // message from one that was never stored.
    m_main.put(awayMessageKey(), message ? json::Json(utf8(*message)) : json::Json(nullptr));
    co_return;
}

// Conversations

std::shared_ptr<QLConversation> QLSecureMessagingCache::getConversationByChannel(const QString& channel) const
{
    for (const auto& conversation : m_conversations) {
        if (conversation->dto.channel == channel)
            return conversation;
    }
    return nullptr;
}

std::shared_ptr<QLConversation> QLSecureMessagingCache::getConversationByContextString(const QString& contextString) const
{
    for (const auto& conversation : m_conversations) {
        if (conversation->dto.contextString == contextString)
            return conversation;
    }
    return nullptr;
}

// Adds a chat or brings a known one up to date, in the store and in memory. The context string
// finds the chat in memory, the channel finds it in the store.
QCoro::Task<void> QLSecureMessagingCache::upsertChat(QLConversation conversation)
{
    requireDatabase();
    // The one wait of this method comes first. The held conversation is looked up after it, so a
    // chat added or deleted meanwhile is seen as it is now.
    const QString key = co_await getSymmetricKeyFromCipher(conversation.dto);
    conversation.symmetricKey = key;

    const auto held = getConversationByContextString(conversation.dto.contextString);
    if (const auto stored = m_chats.get(conversation.dto.channel)) {
        // Muting is the member's own setting, so for a stored chat the stored value wins over the
        // incoming one. A missing or non-boolean value counts as not muted.
        const auto muted = stored->is_object() ? stored->find("mutedNotifications") : stored->end();
        conversation.mutedNotifications = muted != stored->end() && muted->is_boolean() && muted->get<bool>();
    }
    // The store first: a failed write leaves memory as it was.
    m_chats.putMerge(conversation.dto.channel, conversation.toJson());
    // A held conversation is changed in place, not replaced, so whoever shares the pointer sees
    // the new values. Only the members listed here follow the server; the others keep their values
    // in memory.
    if (held) {
        held->dto.lastMessageTimestamp = conversation.dto.lastMessageTimestamp;
        held->dto.joinedAt = conversation.dto.joinedAt;
        held->dto.cipher = conversation.dto.cipher;
        held->dto.channelName = conversation.dto.channelName;
        held->dto.invitedContactIds = conversation.dto.invitedContactIds;
        held->symmetricKey = conversation.symmetricKey;
    } else {
        m_conversations.append(std::make_shared<QLConversation>(std::move(conversation)));
    }
}

QCoro::Task<void> QLSecureMessagingCache::upsertChats(QList<QLConversation> conversations)
{
    // One after the other: a failure stops the rest, while the chats before it stay saved.
    for (QLConversation& conversation : conversations)
        co_await upsertChat(std::move(conversation));
}

QCoro::Task<void> QLSecureMessagingCache::deleteChat(QString contextString)
{
    // A context string that is not held in memory ends the call without touching the store or the
    // subscription.
    requireDatabase();
    const auto held = getConversationByContextString(contextString);
    if (!held)
        co_return;
    const QString channel = held->dto.channel;
    // Removed from memory before the wait below, so lookups made while the channel is being
    // unsubscribed no longer find the chat.
    m_conversations.removeIf([&](const auto& conversation) { return conversation->dto.contextString == contextString; });
    m_chatKeys.remove(channel);
    auto unsubscriber = m_ref.read(qlChannelUnsubscriberProvider);
    co_await unsubscriber->unsubscribeChannel(channel);
    m_chats.remove(channel);
    // Both catch-up points go with the chat, so joining the channel again does not start from an
    // old position. The kept one needs the member's id for its key.
    m_main.remove(catchUpPointKeyPrefix() + channel);
    if (const std::optional<QString> member = contactId())
        m_keptCatchUp.remove(*member + u':' + channel);
}

QCoro::Task<void> QLSecureMessagingCache::updateConversationNotificationSetting(QLConversation conversation)
{
    requireDatabase();
    // A chat that is not stored is ignored. For a stored one only the muted member is written, so
    // a stale copy passed in cannot overwrite its other values.
    if (!m_chats.exists(conversation.dto.channel))
        co_return;
    m_chats.update(conversation.dto.channel, {{"mutedNotifications", conversation.mutedNotifications}});
    if (const auto held = getConversationByContextString(conversation.dto.contextString))
        held->mutedNotifications = conversation.mutedNotifications;
}

// Messages

QCoro::Task<void> QLSecureMessagingCache::saveMessage(QLMessage message)
{
    requireDatabase();
    // Merging by message id makes saving the same message twice harmless: the second save updates
    // the one record.
    m_messages.putMerge(message.payload.id, message.toJson());
    // Remembers the id for storedThisRun, which tells messages saved since the start from those an
    // earlier run left in the store.
    m_storedThisRun[message.channel].insert(message.payload.id);
    co_return;
}

QCoro::Task<void> QLSecureMessagingCache::saveMessages(QList<QLMessage> messages)
{
    for (QLMessage& message : messages)
        co_await saveMessage(std::move(message));
}

QCoro::Task<void> QLSecureMessagingCache::deleteMessage(QString messageId)
{
    requireDatabase();
    const auto stored = m_messages.get(messageId);
    // Only a failed message can be deleted. One in another state, or an unknown id, is left alone
    // without an error.
    if (stored && QLDocumentStore::equals("state", "error")(*stored))
        m_messages.remove(messageId);
    co_return;
}

QCoro::Task<void> QLSecureMessagingCache::setMessageState(QString messageId, QLPubNubMessageState state)
{
    requireDatabase();
    m_messages.update(messageId, {{"state", utf8(wireValue(state))}});
    co_return;
}

void QLSecureMessagingCache::failUnsentMessages()
{
    // A message still "sending" when the last run ended was never confirmed: it becomes failed, so the
    // member can resend or delete it.
    const auto unsent = m_messages.find(QLDocumentStore::equals("state", "sending"));
    for (const auto& record : unsent)
        m_messages.update(record.first, {{"state", utf8(wireValue(QLPubNubMessageState::error))}});
    if (!unsent.isEmpty())
        Log::w(logTag(), u"Marked "_s + QString::number(unsent.size()) + u" unsent messages as failed"_s);
}

QList<QLMessage> QLSecureMessagingCache::queryErrorMessages(const QString& channel) const
{
    requireDatabase();
    QList<QLMessage> found;
    const auto records = m_messages.find(
        QLDocumentStore::all({QLDocumentStore::equals("state", "error"), QLDocumentStore::equals("channel", utf8(channel))}));
    for (const auto& record : records)
        found.append(QLMessage::fromJson(record.second));
    return found;
}

std::optional<QDateTime> QLSecureMessagingCache::getLastMessageTimestamp(const QString& channel) const
{
    requireDatabase();
    // Failed messages are left out, so one that never reached the channel cannot set its last
    // time. Messages still being sent do count.
    const auto records = m_messages.find(
        QLDocumentStore::all({QLDocumentStore::equals("channel", utf8(channel)), QLDocumentStore::notEquals("state", "error")}),
        QLDocumentStore::SortOrder {"createdAt", true}, 1);
    if (records.isEmpty())
        return std::nullopt;
    // A record without an integer time gives none, not the epoch.
    const auto createdAt = records.first().second.find("createdAt");
    if (createdAt == records.first().second.end() || !createdAt->is_number_integer())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(createdAt->get<qint64>());
}

// Several messages can share one millisecond, so a time alone does not identify a message. The ids
// returned are the store's keys, which saveMessage takes from the payload.
QSet<QString> QLSecureMessagingCache::messageIdsAt(const QString& channel, qint64 createdAt) const
{
    requireDatabase();
    QSet<QString> ids;
    for (const auto& record : m_messages.find(QLDocumentStore::all(
             {QLDocumentStore::equals("channel", utf8(channel)), QLDocumentStore::equals("createdAt", createdAt)})))
        ids.insert(record.first);
    return ids;
}

QSet<QString> QLSecureMessagingCache::storedThisRun(const QString& channel, const QStringList& ids) const
{
    // Looks at memory only and so needs no open database. With b and d saved for the channel,
    // asking for a, b and c gives b.
    const auto held = m_storedThisRun.constFind(channel);
    QSet<QString> stored;
    if (held == m_storedThisRun.constEnd())
        return stored;
    for (const QString& id : ids) {
        if (held->contains(id))
            stored.insert(id);
    }
    return stored;
}

QSet<QString> QLSecureMessagingCache::storedMessageIds(const QStringList& ids) const
{
    QSet<QString> stored;
    // Gives an empty set before the database is open instead of throwing. The ids are looked up in
    // the store whatever their channel or the run that saved them.
    if (!m_database)
        return stored;
    for (const QString& id : ids) {
        if (m_messages.exists(id))
            stored.insert(id);
    }
    return stored;
}

namespace {

// Accepts only an object with an integer timetoken; anything else counts as no point. A missing or
// non-boolean inStep reads as false, so {"timetoken": 5} gives 5 and false.
std::optional<QLCatchUpPoint> readCatchUpPoint(const std::optional<json::Json>& stored)
{
    if (!stored || !stored->is_object())
        return std::nullopt;
    const auto timetoken = stored->find("timetoken");
    if (timetoken == stored->end() || !timetoken->is_number_integer())
        return std::nullopt;
    const auto inStep = stored->find("inStep");
    return QLCatchUpPoint {timetoken->get<qint64>(), inStep != stored->end() && inStep->is_boolean() && inStep->get<bool>()};
}

} // namespace

std::optional<QLCatchUpPoint> QLSecureMessagingCache::catchUpPoint(const QString& channel) const
{
    if (!m_database)
        return std::nullopt;
    // The point in the main store wins, since it belongs to the present session and a sign-out
    // clears it. Only without one is the member's kept point used.
    if (const auto session = readCatchUpPoint(m_main.get(catchUpPointKeyPrefix() + channel)))
        return session;
    // Only the member's own: another member's points say nothing of this one and stay theirs.
    const std::optional<QString> member = contactId();
    if (!member || member->isEmpty())
        return std::nullopt;
    std::optional<QLCatchUpPoint> kept = readCatchUpPoint(m_keptCatchUp.get(*member + u':' + channel));
    // Marks the point as coming from the kept store, so the caller can tell it from one of this
    // session.
    if (kept)
        kept->kept = true;
    return kept;
}

QCoro::Task<void> QLSecureMessagingCache::setCatchUpPoint(QString channel, QLCatchUpPoint point)
{
    requireDatabase();
    // The mark says where a point was read from and is not part of what is stored, so a value from
    // the caller is dropped.
    point.kept = false;
    if (const std::optional<QLCatchUpPoint> held = catchUpPoint(channel)) {
        // A point never moves back: with 500 held, setting 300 stores 500, together with the new
        // inStep. A point equal to the held one is not written again.
        point.timetoken = std::max(point.timetoken, held->timetoken);
        if (*held == point)
            co_return;
    }
    json::Json value = json::Json::object();
    value["timetoken"] = point.timetoken;
    value["inStep"] = point.inStep;
    m_main.put(catchUpPointKeyPrefix() + channel, value);
    // The second copy outlives a sign-out. It is written only with a known member id, as the key
    // would otherwise not say whose point it is.
    if (const std::optional<QString> member = contactId(); member && !member->isEmpty())
        m_keptCatchUp.put(*member + u':' + channel, value);
}

// Contacts

QCoro::Task<void> QLSecureMessagingCache::saveContacts(QList<QLContact> contacts)
{
    requireDatabase();
    if (contacts.isEmpty())
        co_return;
    // The whole list is filed under the first contact's organisation, and the copy made below
    // carries that id. Callers must therefore pass contacts of one organisation at a time.
    const QString organizationId = contacts.first().organizationId;
    // Creates an empty list for an organisation not seen before. The reference stays valid because
    // nothing in the loop waits or adds another organisation.
    QList<QLContact>& held = m_contacts[organizationId];
    for (const QLContact& contact : contacts) {
        // Caught for each contact, so one that cannot be stored is logged and the others are still
        // saved.
        try {
            const QLContact copy = contact.copyWith({.organizationId = organizationId});
            const QString id = copy.dto.id;
            if (m_contactsStore.exists(id)) {
                m_contactsStore.update(id, copy.toJson());
                // The store takes the whole contact, the entry in memory only the members listed
                // here.
                for (QLContact& known : held) {
                    if (known.dto.id == id) {
                        known.isActive = copy.isActive;
                        known.awayEnabled = copy.awayEnabled;
                        known.awayMessage = copy.awayMessage;
                        known.dto.groupsName = copy.dto.groupsName;
                        // A renamed contact shows its new name in this run, not only after the next start.
                        known.dto.firstName = copy.dto.firstName;
                        known.dto.lastName = copy.dto.lastName;
                        break;
                    }
                }
            } else {
                m_contactsStore.add(id, copy.toJson());
                held.append(copy);
            }
        } catch (...) {
            Log::e(logTag(), u"saveContacts"_s, std::current_exception());
        }
    }
}

// Looks in three places: the account itself for the own id, then the contacts in memory, then the
// store. Throws when the current account has no organisation id, so callers need a signed-in
// member.
std::optional<QLContact> QLSecureMessagingCache::getContactById(const QString& id) const
{
    const rest::QLAccount& account = accounts().currentAccount();
    if (account.organizationId.isEmpty())
        throw StateError("Organization id is null in interceptor cache.");
    QLContact own = account.asContact();
    if (id == own.dto.id) {
        // The account does not supply the away values used here; they come from what
        // setChatAwayMessage and setChatAwayMessageEnabled last set.
        own.awayMessage = m_awayMessage;
        own.awayEnabled = m_awayEnabled;
        return own;
    }
    for (const QLContact& contact : m_contacts.value(account.organizationId)) {
        if (contact.dto.id == id)
            return contact;
    }
    Log::d(logTag(), u"contact null, grabbing directly from the database..."_s);
    // The store is asked by id alone, so this step can also find a contact that is not in the
    // current organisation's list.
    if (m_database) {
        if (const auto stored = m_contactsStore.get(id))
            return QLContact::fromJson(*stored);
    }
    Log::d(logTag(), u"contact does not exist in the database: "_s + id);
    return std::nullopt;
}

// Searches the active contacts in the store, without regard to case, by full name and group names.
// The term may stand anywhere: "ANN" finds Joanna. An empty term matches all of them.
QCoro::Task<QList<QLContact>> QLSecureMessagingCache::queryContacts(QString term)
{
    requireDatabase();
    const QString organizationId = currentOrganizationId();
    const QString needle = term.toLower();
    QList<QLContact> found;
    if (organizationId.isEmpty())
        co_return found;
    const auto records = m_contactsStore.find(QLDocumentStore::all(
        {QLDocumentStore::equals("organizationId", utf8(organizationId)), QLDocumentStore::equals("isActive", true)}));
    for (const auto& record : records) {
        QLContact contact = QLContact::fromJson(record.second);
        bool matches = contact.dto.fullName().toLower().contains(needle);
        for (const QString& group : contact.dto.groupsName)
            matches = matches || group.toLower().contains(needle);
        if (matches)
            found.append(std::move(contact));
    }
    co_return found;
}

// None means that no list was loaded or saved for the current organisation, which differs from a
// list that is empty.
std::optional<QList<QLContact>> QLSecureMessagingCache::getAllContacts() const
{
    const auto it = m_contacts.constFind(currentOrganizationId());
    if (it == m_contacts.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<void> QLSecureMessagingCache::setLastFetchedContactsMillisEpoch()
{
    requireDatabase();
    m_lastFetchedContacts = m_deps.clock->now().toUTC().toMSecsSinceEpoch();
    // Invalidated after the new time is set, so readiness is worked out from it.
    recomputeReady();
    m_main.put(lastFetchedContactsKey(), m_lastFetchedContacts);
    co_return;
}

// Receipts

QString QLSecureMessagingCache::receiptKey(const QString& messageId, const QString& contactId)
{
    // One key per message and contact: "m1" and "42" give "m1_42". This is what limits the store
    // to one receipt for each pair.
    return messageId + u'_' + contactId;
}

QCoro::Task<std::optional<QLMessageReceiptDto>> QLSecureMessagingCache::getReceipt(QString messageId, QString contactId)
{
    requireDatabase();
    const auto stored = m_receiptsStore.get(receiptKey(messageId, contactId));
    co_return stored ? std::optional(QLMessageReceiptDto::fromJson(*stored)) : std::nullopt;
}

std::optional<QLMessageReceiptDto> QLSecureMessagingCache::getReceiptFromMemory(const QString& messageId,
                                                                                const QString& contactId) const
{
    // Memory holds only receipts upserted since the start or the last sign-out, as initialising
    // loads none. None here does not mean that the store has no receipt; getReceipt asks that.
    for (const QLMessageReceiptDto& receipt : m_receipts.value(messageId)) {
        if (receipt.contactId == contactId)
            return receipt;
    }
    return std::nullopt;
}

QCoro::Task<void> QLSecureMessagingCache::upsertReceipt(QLMessageReceiptDto receipt)
{
    requireDatabase();
    const QString key = receiptKey(receipt.messageId, receipt.contactId);
    // The add reports whether the key was free; an existing receipt is updated instead.
    if (!m_receiptsStore.add(key, receipt.toJson()))
        m_receiptsStore.update(key, receipt.toJson());

    QList<QLMessageReceiptDto>& held = m_receipts[receipt.messageId];
    // Keeps one entry per contact in the message's list: a second receipt of the same contact
    // changes the two times in place, and only a new contact is appended.
    for (QLMessageReceiptDto& known : held) {
        if (known.contactId == receipt.contactId) {
            known.downloadedAt = receipt.downloadedAt;
            known.readAt = receipt.readAt;
            co_return;
        }
    }
    held.append(receipt);
}

QCoro::Task<void> QLSecureMessagingCache::upsertReceipts(QList<QLMessageReceiptDto> receipts)
{
    for (QLMessageReceiptDto& receipt : receipts)
        co_await upsertReceipt(std::move(receipt));
}

QCoro::Task<QList<QLMessageReceiptDto>> QLSecureMessagingCache::getReceiptsForMessage(QString messageId)
{
    requireDatabase();
    QList<QLMessageReceiptDto> found;
    // Read from the store, so receipts saved in earlier runs are included.
    for (const auto& record : m_receiptsStore.find(QLDocumentStore::equals("messageId", utf8(messageId))))
        found.append(QLMessageReceiptDto::fromJson(record.second));
    co_return found;
}

// Helpers

void QLSecureMessagingCache::recomputeReady()
{
    // The cache can still be held by a waiting task after its provider was disposed, and its ref
    // must not be used then.
    if (m_ref.mounted())
        m_ref.invalidate(qlSecureMessagingReadyProvider);
}

// The precondition of the methods that read or write the stores: before the database is open they
// throw a StateError rather than use unbound stores.
void QLSecureMessagingCache::requireDatabase() const
{
    if (!m_database)
        throw StateError("The chat cache is not initialised");
}

// Asked anew at each call, so it follows a change of account. It is empty when the account has no
// organisation, which queryContacts tests for.
QString QLSecureMessagingCache::currentOrganizationId() const
{
    return accounts().currentAccount().organizationId;
}

rest::QLInterceptorCache& QLSecureMessagingCache::accounts() const
{
    // Looked up each time rather than held, so a rebuilt account store is used from the next call
    // on. The reference is for immediate use and should not be stored.
    return *m_ref.read(rest::qlInterceptorCacheProvider);
}

} // namespace ql::sm
