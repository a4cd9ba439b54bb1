/*
 * Keeps two kinds of live chat state: the receipts of one message and the people typing in one
 * channel. A receipts state starts from the server or the cache, and later records are laid over
 * it; `onReceiveReceiptRecord` decides whether a record goes through such a state or straight to
 * the cache. Typing has no stored source: records add and remove people, and a timer per contact
 * removes those whose end never arrives. Both families note their keys in one shared record as
 * states are made, which is what `invalidateReceiptsAndTypingStates` walks through.
 */
#include "ql_secure_messaging/state/ql_receipts_state.h"

#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/ql_app_exception.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/state/ql_chat_state.h"

#include <QSet>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

/// The keys made so far, so that sign-out can discard both families whole.
struct ReceiptsTypingKeys {
    QList<QLReceiptsKey> receipts;
    QSet<QString> typing;
};

// Holds a shared pointer so that the family builders and the sign-out code change one and the same
// record through `read`.
const Provider<std::shared_ptr<ReceiptsTypingKeys>> receiptsTypingKeysProvider("receiptsTypingKeysProvider", [](Ref&) {
    return std::make_shared<ReceiptsTypingKeys>();
});

/// Adds `receipt` unless an equal one (same message and contact) is held.
void addReceiptOnce(ReceiptList& receipts, const rest::QLMessageReceiptDto& receipt)
{
    if (!receipts.contains(receipt))
        receipts.append(receipt);
}

// The tuple holds references into `key`, so it must not outlive the key. Fields compare from left
// to right and as text: message "10" sorts before "9" in the same channel.
auto receiptsKeyTie(const QLReceiptsKey& key)
{
    return std::tie(key.channel, key.messageId, key.user.id, key.user.firstName, key.user.lastName, key.user.metadata.isActive,
                    key.user.metadata.groups);
}

// Takes the pointer by value, so the coroutine itself keeps the state alive while the build waits.
// The exception ends here because nobody awaits the spawned task's result; watchers learn of it
// from the state.
QCoro::Task<void> runReceiptsBuild(std::shared_ptr<QLSecureMessagingReceiptsState> state)
{
    try {
        co_await state->build();
    } catch (...) {
        // Published as the error state.
    }
}

} // namespace

bool operator==(const QLReceiptsKey& a, const QLReceiptsKey& b)
{
    return a.channel == b.channel && a.messageId == b.messageId && a.user == b.user;
}

bool operator<(const QLReceiptsKey& a, const QLReceiptsKey& b)
{
    return receiptsKeyTie(a) < receiptsKeyTie(b);
}

// Receipts

const NotifierProviderFamily<QLSecureMessagingReceiptsState, QLReceiptsKey>
    QLSecureMessagingReceiptsStateFamily("QLSecureMessagingReceiptsStateFamily", [](Ref& ref, const QLReceiptsKey& key) {
        ref.read(receiptsTypingKeysProvider)->receipts.append(key);
        // The build starts only once the shared pointer exists, since `build` calls
        // `shared_from_this`, which cannot work from within the constructor. The caller gets the
        // state at once, without waiting for the server.
        auto state = std::make_shared<QLSecureMessagingReceiptsState>(ref, key);
        spawn(runReceiptsBuild(state));
        return state;
    });

QLSecureMessagingReceiptsState::QLSecureMessagingReceiptsState(Ref ref, QLReceiptsKey key)
    : Notifier(AsyncValue<ReceiptList>::loading()), m_ref(std::move(ref)), m_key(std::move(key))
{
}

// While loading or after a failure without a value this gives an empty list, so a live receipt can
// be applied before the build has finished.
ReceiptList QLSecureMessagingReceiptsState::currentValue() const
{
    if (const ReceiptList* value = state().valueOrNull())
        return *value;
    return {};
}

QCoro::Task<ReceiptList> QLSecureMessagingReceiptsState::build()
{
    // Keeps this object alive across the awaits below, even if the family drops it meanwhile.
    const auto self = shared_from_this();
    const std::shared_ptr<QLSecureMessaging> facade = m_ref.read(qlSecureMessagingProvider);
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    ReceiptList fetched;
    std::exception_ptr serverFailure;
    try {
        fetched = co_await facade->getMessageReceipts(m_key.messageId);
    } catch (...) {
        // `co_await` is not allowed inside a catch handler, so the failure is kept and the cache
        // is asked after the block.
        serverFailure = std::current_exception();
    }
    try {
        // Only a connection failure turns to the cache. After another server failure `fetched`
        // stays empty and the merge goes on with the receipts that came in live.
        if (serverFailure && isConnectionFailure(serverFailure))
            fetched = co_await cache->getReceiptsForMessage(m_key.messageId);
        if (state().hasError())
            std::rethrow_exception(state().error());
    } catch (...) {
        // The state may have been discarded during an await, so publishing is guarded, while the
        // awaiting caller gets the exception either way.
        if (mounted())
            setState(AsyncValue<ReceiptList>::error(std::current_exception()));
        throw;
    }

    // Merged into what the state holds now: live receipts may have arrived meanwhile.
    ReceiptList merged = currentValue();
    // The held receipts come first and win: if contact A's read arrived live while the server's
    // answer still lists A with a download time only, the live entry stays and the server's is
    // skipped.
    for (const rest::QLMessageReceiptDto& receipt : std::as_const(fetched))
        addReceiptOnce(merged, receipt);
    // Filtering after the merge drops the member's own receipt whichever side it came from.
    merged.removeIf([this](const rest::QLMessageReceiptDto& receipt) { return receipt.contactId == m_key.user.id; });
    if (mounted())
        setState(AsyncValue<ReceiptList>::data(merged));
    co_return merged;
}

QCoro::Task<void> QLSecureMessagingReceiptsState::onReceiveReceiptPayload(BaseMessage envelope, QString messageId)
{
    const auto self = shared_from_this();
    const std::optional<QLPubNubReceiptPayload> record = BaseMessageX::receiptPayload(envelope);
    if (!record || BaseMessageX::contactId(envelope) == m_key.user.id)
        co_return;
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const json::Number at(QString::number(envelope.timetoken).toLongLong());
    const bool read = record->type == QLPubNubReceiptType::read;

    ReceiptList next = currentValue();
    rest::QLMessageReceiptDto receipt;
    // Starting from the remembered receipt keeps its other time: a download at 100 followed by a
    // read at 250 gives a receipt with both, not one with the read alone.
    if (const auto held = cache->getReceiptFromMemory(messageId, record->contactId)) {
        receipt = *held;
        (read ? receipt.readAt : receipt.downloadedAt) = at;
        // Equality ignores the times, so this finds the contact's older entry although `receipt`
        // has just been changed. The contact moves to the end of the list.
        next.removeOne(receipt);
        next.append(receipt);
    } else {
        receipt.messageId = messageId;
        receipt.contactId = record->contactId;
        (read ? receipt.readAt : receipt.downloadedAt) = at;
        addReceiptOnce(next, receipt);
    }
    if (mounted())
        setState(AsyncValue<ReceiptList>::data(next));
    co_await cache->upsertReceipt(receipt);
}

QCoro::Task<void> onReceiveReceiptRecord(Ref ref, QString channel, QString messageId, BaseMessage envelope)
{
    const std::optional<QLPubNubReceiptPayload> record = BaseMessageX::receiptPayload(envelope);
    const ChatUser member = ref.read(qlChatUserProvider);
    if (!record || BaseMessageX::contactId(envelope) == member.id)
        co_return;
    const QLReceiptsKey key {channel, messageId, member};
    // `exists` is asked first because taking the notifier would build the state, and with it start
    // a server request.
    if (ref.exists(QLSecureMessagingReceiptsStateFamily(key))) {
        const auto state = ref.notifier(QLSecureMessagingReceiptsStateFamily(key));
        co_await state->onReceiveReceiptPayload(std::move(envelope), std::move(messageId));
        co_return;
    }
    // Nobody shows this message's receipts: stored for the screen that will (building the state here
    // would ask the server once per message).
    const auto cache = ref.read(qlSecureMessagingCacheProvider);
    // Memory is tried first, and the awaited lookup follows only on a miss. Either way the time
    // already stored survives: a read record added to a stored download leaves both set.
    std::optional<rest::QLMessageReceiptDto> held = cache->getReceiptFromMemory(messageId, record->contactId);
    if (!held)
        held = co_await cache->getReceipt(messageId, record->contactId);
    // A contact without a stored receipt starts with neither time, and the next step fills in
    // exactly one.
    rest::QLMessageReceiptDto receipt = held.value_or(rest::QLMessageReceiptDto {messageId, record->contactId, {}, {}});
    const json::Number at(QString::number(envelope.timetoken).toLongLong());
    (record->type == QLPubNubReceiptType::read ? receipt.readAt : receipt.downloadedAt) = at;
    co_await cache->upsertReceipt(receipt);
}

// Looks at the download time alone, so a receipt with only a read time is not counted. With one
// downloaded, one only read and one with both, this gives 2 and `seenCount` gives 2 as well.
int deliveredCount(const ReceiptList& receipts)
{
    return int(std::count_if(receipts.cbegin(), receipts.cend(),
                             [](const rest::QLMessageReceiptDto& receipt) { return receipt.downloadedAt.has_value(); }));
}

int seenCount(const ReceiptList& receipts)
{
    return int(std::count_if(receipts.cbegin(), receipts.cend(),
                             [](const rest::QLMessageReceiptDto& receipt) { return receipt.readAt.has_value(); }));
}

// Typing

const NotifierProviderFamily<QLSecureMessagingTypingState, QString>
    QLSecureMessagingTypingStateFamily("QLSecureMessagingTypingStateFamily", [](Ref& ref, const QString& channel) {
        ref.read(receiptsTypingKeysProvider)->typing.insert(channel);
        return std::make_shared<QLSecureMessagingTypingState>(ref, channel);
    });

QLSecureMessagingTypingState::QLSecureMessagingTypingState(Ref ref, QString channel)
    : Notifier(QList<ChatUser> {}), m_ref(std::move(ref)), m_channel(std::move(channel))
{
}

QLSecureMessagingTypingState::~QLSecureMessagingTypingState() = default;

void QLSecureMessagingTypingState::expire(const QString& contactId)
{
    m_timeouts.erase(contactId);
    if (!mounted())
        return;
    // Works on a copy and publishes only if someone was removed, so a timeout for a contact no
    // longer listed changes nothing.
    QList<ChatUser> next = state();
    if (next.removeIf([&](const ChatUser& user) { return user.id == contactId; }) > 0)
        setState(std::move(next));
}

// Nothing is awaited in here, so the list read from the state and the list published belong to the
// same uninterrupted run.
QCoro::Task<void> QLSecureMessagingTypingState::onReceiveTypingPayload(BaseMessage envelope)
{
    // The contact id reads as text also when the record carries it as a number.
    const std::optional<QString> sender = BaseMessageX::contactId(envelope);
    if (!sender)
        co_return;
    const ChatUser me = m_ref.read(qlChatUserProvider);
    // Without a member id the member's own records could not be told apart, so an empty id drops
    // the record, as does a missing organisation.
    if (*sender == me.id || me.id.isEmpty()
        || m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount().organizationId.isEmpty())
        co_return;
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const std::optional<rest::QLContact> contact = cache->getContactById(*sender);
    const bool listed = std::any_of(state().cbegin(), state().cend(), [&](const ChatUser& user) { return user.id == *sender; });
    QList<ChatUser> next = state();
    if (!mounted())
        co_return;
    if (BaseMessageX::typing(envelope) == true && contact) {
        // A repeated "typing" keeps the member in the line (in their place) and starts the wait again.
        if (!listed)
            next.append(userUiType(*contact));
        // A typing line that no record ends goes after a while.
        auto timeout = std::make_unique<Debouncer>(*m_ref.read(clockProvider), kTypingTimeout);
        // The id is copied into the callback because `sender` ends with this call. The map owns
        // the timer, one per contact, and a newer one takes the place of the one held.
        timeout->run([this, id = *sender] { expire(id); });
        m_timeouts[*sender] = std::move(timeout);
        // Only the timer has changed for someone already in the line, so there is no new list to
        // publish.
        if (listed)
            co_return;
    } else {
        // Reached for a typing false, for a record without a typing value, and for a typing true
        // from a contact missing from the cache.
        next.removeIf([&](const ChatUser& user) { return user.id == *sender; });
        m_timeouts.erase(*sender);
    }
    setState(std::move(next));
}

void invalidateReceiptsAndTypingStates(const Ref& ref)
{
    const std::shared_ptr<ReceiptsTypingKeys> keys = ref.read(receiptsTypingKeysProvider);
    // `exchange` empties the shared list before the loop, so a state built again during the
    // invalidation notes its key in the fresh list and does not disturb the one being walked.
    for (const QLReceiptsKey& key : std::exchange(keys->receipts, {}))
        ref.invalidate(QLSecureMessagingReceiptsStateFamily(key));
    for (const QString& key : std::exchange(keys->typing, {}))
        ref.invalidate(QLSecureMessagingTypingStateFamily(key));
}

} // namespace ql::sm
