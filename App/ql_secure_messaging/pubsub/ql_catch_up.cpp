// The catch-up of a chat: what it missed while it was not subscribed, each record handed on once, oldest
// first, every text of another member with the member's download receipt.
//
// The resume point (the chat store's catch-up point):
// - It moves only over records handed on without a gap whose texts of other members have the member's
//   download receipt, and only to the service's timetokens, never to a time of the device's clock.
// - A catch-up pages from where the chat's live stream starts (the answered handshake's timetoken) back
//   to the point, so no record falls between the history and the live stream; done, it is in step there.
// - Every catch-up begins at the point, in step or not; what the device stored and receipted after it
//   costs only the paging.
// - A sign-out keeps the member's points, read only for that member: the next sign-in takes an unfinished
//   catch-up up. The device then holds none of the member's receipts, so they are read back from the
//   chat's utility channel first.
// - A chat without a point (new to the device, or to the member) pages back to a page whose texts of
//   other members all have the member's download receipt, or to the chat's beginning.

#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/crypto/ql_sealed_payload.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_providers.h"
#include "ql_secure_messaging/ql_chat_session_parts.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

#include <QElapsedTimer>
#include <QObject>

#include <qcoro/qcorosignal.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

void catchUpDebug(const QString& text)
{
    rest::Log::d(QLPubNubService::logTag(), text);
}

void catchUpWarning(const QString& text)
{
    rest::Log::w(QLPubNubService::logTag(), text);
}

/// Utility records read back in one request: the most the service gives.
constexpr int kReceiptPageSize = 100;

} // namespace

/// A catch-up reading the member's receipts back; done once they are in the store or it ended.
class QLReceiptsReadBack : public QObject {
    Q_OBJECT
public:
    bool isDone() const { return m_done; }
    void finish()
    {
        if (std::exchange(m_done, true))
            return;
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();

private:
    bool m_done = false;
};

namespace {

/// Ends the read-back of a catch-up on every way out of it.
class ReadBackScope {
public:
    ReadBackScope(QHash<QString, std::shared_ptr<QLReceiptsReadBack>>& reading, std::shared_ptr<bool> alive, QString channel)
        : m_reading(reading)
        , m_alive(std::move(alive))
        , m_channel(std::move(channel))
        , m_readBack(std::make_shared<QLReceiptsReadBack>())
    {
        m_reading.insert(m_channel, m_readBack);
    }
    ~ReadBackScope() { finish(); }
    ReadBackScope(const ReadBackScope&) = delete;
    ReadBackScope& operator=(const ReadBackScope&) = delete;

    void finish()
    {
        // The service's map is touched only while the session it began in lasts (the service lives then).
        if (*m_alive && m_reading.value(m_channel) == m_readBack)
            m_reading.remove(m_channel);
        m_readBack->finish();
    }

private:
    QHash<QString, std::shared_ptr<QLReceiptsReadBack>>& m_reading;
    std::shared_ptr<bool> m_alive;
    QString m_channel;
    std::shared_ptr<QLReceiptsReadBack> m_readBack;
};

} // namespace

void QLPubNubService::finishReadBacks()
{
    for (const auto& readBack : std::exchange(m_readingBack, {}))
        readBack->finish();
}

QCoro::Task<void> QLPubNubService::ownReceiptsReadBack(QString channel)
{
    const std::shared_ptr<QLReceiptsReadBack> readBack = m_readingBack.value(channel);
    while (readBack && !readBack->isDone())
        co_await qCoro(readBack.get(), &QLReceiptsReadBack::done);
}

QLPubNubService::CatchUpStart QLPubNubService::catchUpStart(const QString& channel) const
{
    const std::optional<QLCatchUpPoint> point = m_ref.read(qlSecureMessagingCacheProvider)->catchUpPoint(channel);
    if (!point)
        return CatchUpStart {std::nullopt, true};
    return CatchUpStart {point->timetoken, point->kept};
}

QCoro::Task<void> QLPubNubService::catchUp(QString channel, std::shared_ptr<QLPubSubSubscription> subscription, CatchUpStart from)
{
    const std::shared_ptr<bool> alive = m_alive;
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    // Without the member's receipts the device would receipt again what the member received (the
    // history's first page, shown meanwhile): the chat's download receipts wait until they are read back.
    std::optional<ReadBackScope> readingBack;
    if (from.receiptsUnknown)
        readingBack.emplace(m_readingBack, alive, channel);
    // A point of this session is kept before anything is stored out of turn (the history's first page
    // comes next): a start that ends before this catch-up does begins again here. A kept point becomes
    // this session's only once the member's receipts after it are read back.
    if (from.after && !from.receiptsUnknown)
        co_await cache->setCatchUpPoint(channel, QLCatchUpPoint {*from.after, false});
    co_await subscription->whenLive();
    if (!*alive)
        co_return;
    const std::optional<qint64> live = subscription->liveFrom();
    if (!live) {
        catchUpDebug(u"Catch-up of channel "_s + channel + u" ended: its subscription ended before it was live"_s);
        co_return;
    }
    QElapsedTimer took;
    took.start();
    const std::shared_ptr<QLPubSubClient> client = m_ref.read(qlPubNubProvider);
    const QString own = cache->contactId().value_or(QString());
    // The member's download receipts read back from the utility channel (id → its timetoken).
    QHash<QString, qint64> ownReceipts;
    std::optional<qint64> receiptsFrom = *live + 1;
    bool receiptsDone = !from.receiptsUnknown;
    // Reads the utility channel back until its pages reach `until` (exclusive) or its beginning: every
    // receipt of a text at or after `until` was published after that text.
    const auto readReceiptsBackTo = [&](qint64 until) -> QCoro::Task<void> {
        while (!receiptsDone && receiptsFrom && *receiptsFrom > until) {
            QLPubSubHistoryPage page = co_await client->fetchHistory(channel + u"-utility"_s, kReceiptPageSize, receiptsFrom);
            if (!*alive)
                co_return;
            if (page.messages.isEmpty()) {
                receiptsDone = true;
                break;
            }
            receiptsFrom = page.messages.first().message.timetoken;
            if (page.messages.size() < kReceiptPageSize)
                receiptsDone = true;
            for (const QLPubSubEnvelope& envelope : std::as_const(page.messages)) {
                if (envelope.publisher != own)
                    continue;
                try {
                    const QLPubNubReceiptPayload receipt = QLPubNubReceiptPayload::fromJson(envelope.message.payload);
                    if (receipt.type != QLPubNubReceiptType::downloaded || receipt.contactId != own)
                        continue;
                    for (const QString& id : receipt.messageIds)
                        ownReceipts.insert(id, envelope.message.timetoken);
                } catch (...) {
                    // Typing records and anything else the member's devices publish there.
                }
            }
        }
    };
    const auto receipted = [&](QString id) -> QCoro::Task<bool> {
        if (ownReceipts.contains(id))
            co_return true;
        const std::optional<rest::QLMessageReceiptDto> receipt = co_await cache->getReceipt(id, own);
        co_return receipt && receipt->downloadedAt;
    };
    // Pages newest first, each oldest first, from the live stream's start back to the point.
    QList<QList<QLPubSubEnvelope>> pages;
    std::optional<qint64> start = *live + 1;
    while (true) {
        QLPubSubHistoryPage page = co_await client->fetchHistory(channel, kResumePageSize, start);
        if (!*alive)
            co_return;
        const bool more = page.messages.size() >= kResumePageSize;
        if (page.messages.isEmpty())
            break;
        start = page.messages.first().message.timetoken;
        co_await readReceiptsBackTo(*start);
        if (!*alive)
            co_return;
        bool reachedKnown = from.after && *start <= *from.after;
        if (!from.after) {
            // Without a point: a page whose texts of other members were all received ends the paging.
            QList<QLPubNubMessage> opened;
            try {
                QList<BaseMessage> envelopes;
                for (const QLPubSubEnvelope& envelope : std::as_const(page.messages))
                    envelopes.append(envelope.message);
                opened = co_await cache->decryptEnvelopes(envelopes, channel);
            } catch (...) {
                // A record that does not open: this page is not the end, the next may be.
            }
            if (!*alive)
                co_return;
            // What this run stored (the history's first page, the live stream) was received just now, with
            // older texts maybe not: it says nothing of where the member stopped.
            QStringList ids;
            for (const QLPubNubMessage& record : std::as_const(opened))
                ids.append(record.id);
            const QSet<QString> storedNow = cache->storedThisRun(channel, ids);
            qsizetype others = 0;
            bool allReceipted = true;
            for (qsizetype i = 0; i < opened.size() && allReceipted; ++i) {
                const QLPubNubMessage& record = opened[i];
                if (record.type != QLPubNubMessageType::text || record.contactId == own
                    || page.messages[i].publisher != record.contactId || storedNow.contains(record.id))
                    continue;
                ++others;
                allReceipted = co_await receipted(record.id);
            }
            reachedKnown = others > 0 && allReceipted;
        }
        pages.append(std::move(page.messages));
        if (!more || reachedKnown)
            break;
    }
    if (from.receiptsUnknown) {
        // Received on another device or in an earlier session: kept, so no text gets a second receipt.
        co_await readReceiptsBackTo(from.after.value_or(start.value_or(*live)));
        if (!*alive)
            co_return;
        for (auto received = ownReceipts.cbegin(); received != ownReceipts.cend(); ++received) {
            std::optional<rest::QLMessageReceiptDto> receipt = co_await cache->getReceipt(received.key(), own);
            if (!*alive)
                co_return;
            if (receipt && receipt->downloadedAt)
                continue;
            rest::QLMessageReceiptDto kept = receipt.value_or(rest::QLMessageReceiptDto {received.key(), own, {}, {}});
            kept.downloadedAt = json::Number(received.value());
            co_await cache->upsertReceipt(kept);
        }
        if (!*alive)
            co_return;
        readingBack->finish();
    }
    // Each record once, oldest first, after the point (without one, every record paged).
    QList<QLPubSubEnvelope> missed;
    for (auto page = pages.crbegin(); page != pages.crend(); ++page) {
        for (const QLPubSubEnvelope& envelope : *page) {
            if (!from.after || envelope.message.timetoken > *from.after)
                missed.append(envelope);
        }
    }
    const qsizetype pageCount = pages.size();
    pages.clear();
    qint64 point = from.after ? *from.after : (missed.isEmpty() ? *live : missed.first().message.timetoken - 1);
    if (from.receiptsUnknown)
        co_await cache->setCatchUpPoint(channel, QLCatchUpPoint {point, false});
    if (!*alive)
        co_return;
    qsizetype found = 0;
    qsizetype storedAlready = 0;
    qsizetype unreadable = 0;
    qsizetype skipped = 0;
    // Once a batch is not wholly receipted, the point stays before it for the rest of this catch-up.
    bool pointStopped = false;
    for (qsizetype offset = 0; offset < missed.size(); offset += kCatchUpBatch) {
        const QList<QLPubSubEnvelope> batch = missed.mid(offset, kCatchUpBatch);
        QList<BaseMessage> envelopes;
        for (const QLPubSubEnvelope& envelope : batch)
            envelopes.append(envelope.message);
        QList<std::optional<QLPubNubMessage>> records;
        bool eachAlone = false;
        try {
            QList<QLPubNubMessage> opened = co_await cache->decryptEnvelopes(envelopes, channel);
            for (QLPubNubMessage& record : opened)
                records.append(std::move(record));
        } catch (...) {
            eachAlone = true;
        }
        if (eachAlone) {
            // One record that does not open costs only itself.
            records.clear();
            for (const BaseMessage& envelope : std::as_const(envelopes)) {
                std::optional<QLPubNubMessage> record;
                try {
                    record = co_await cache->decryptEnvelope(envelope, channel);
                } catch (...) {
                    ++unreadable;
                }
                records.append(std::move(record));
            }
        }
        if (!*alive)
            co_return;
        // Stored already (the history's first page, the live stream, an earlier run).
        QStringList ids;
        for (const std::optional<QLPubNubMessage>& record : std::as_const(records)) {
            if (record)
                ids.append(record->id);
        }
        const QSet<QString> storedNow = cache->storedThisRun(channel, ids);
        const QSet<QString> stored = cache->storedMessageIds(ids);
        // The texts of other members whose download receipt the point waits for.
        QStringList toReceipt;
        // Runs of texts are handed on together; any other record alone, in its place.
        std::vector<QCoro::Task<QList<std::exception_ptr>>> handling;
        QList<QList<QString>> handledIds;
        QList<QLMessage> texts;
        QList<qint64> textTimetokens;
        const auto handTexts = [&] {
            if (texts.isEmpty())
                return;
            QList<QString> textIds;
            for (const QLMessage& text : std::as_const(texts))
                textIds.append(text.payload.id);
            handledIds.append(textIds);
            handling.push_back(handleCaughtUpTexts(channel, std::exchange(texts, {}), std::exchange(textTimetokens, {})));
        };
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (!records[i])
                continue;
            QLPubNubMessage record = *std::move(records[i]);
            if (!fromItsSender(wireValue(record.type), record.contactId, batch[i]))
                continue;
            QLMessage message = receivedMessage(std::move(record), batch[i].message.timetoken, channel);
            const bool isText = message.payload.type == QLPubNubMessageType::text;
            const bool othersText = isText && message.payload.contactId != own;
            // One stored in an earlier run is handed on again only while it lacks the member's receipt (its
            // handling failed, or the run ended before the receipt went out): the conversation shows a text
            // once and receipts it once.
            if (!storedNow.contains(message.payload.id) && stored.contains(message.payload.id)
                && (!othersText || co_await receipted(message.payload.id))) {
                if (!*alive)
                    co_return;
                continue;
            }
            ++found;
            if (othersText)
                toReceipt.append(message.payload.id);
            // Stored in this run: the road that stored it sends its receipt.
            if (storedNow.contains(message.payload.id)) {
                ++storedAlready;
                if (movesLastMessageTime(message.payload.type))
                    m_ref.read(qlPubSubChatStateProvider)->updateLastTimestamp(channel, message);
                continue;
            }
            if (isText) {
                texts.append(std::move(message));
                textTimetokens.append(batch[i].message.timetoken);
            } else {
                handTexts();
                handledIds.append(QList<QString> {message.payload.id});
                handling.push_back(handleCaughtUp(channel, std::move(message), batch[i].message.timetoken));
            }
        }
        handTexts();
        for (qsizetype t = 0; t < qsizetype(handling.size()); ++t) {
            // A record that fails to be handled costs only itself, not the rest of the catch-up.
            const QList<std::exception_ptr> failures = co_await std::move(handling[size_t(t)]);
            if (!*alive)
                co_return;
            for (qsizetype f = 0; f < failures.size(); ++f) {
                if (!failures[f])
                    continue;
                // A malformed record is never taken: no receipt to wait for. Any other failure (a
                // sender not found for a network failure) leaves the point before it, to try again.
                const bool malformed = isMalformedRecord(failures[f]);
                if (malformed && f < handledIds[t].size())
                    toReceipt.removeAll(handledIds[t][f]);
                if (skipped++)
                    continue;
                const QString line = u"A caught-up message on channel "_s + channel + u" was not handled: "_s
                                     + QString::fromStdString(describe(failures[f]));
                // Another member's malformed record is refused, never a crash report.
                if (malformed)
                    rest::Log::refused(logTag(), line);
                else
                    catchUpWarning(line);
            }
        }
        if (!*alive)
            co_return;
        if (!pointStopped) {
            pointStopped = !co_await batchReceipted(channel, toReceipt);
            if (!*alive)
                co_return;
            if (!pointStopped) {
                point = batch.last().message.timetoken;
                co_await cache->setCatchUpPoint(channel, QLCatchUpPoint {point, false});
            }
        }
    }
    // Caught up to where the live stream starts: the chat is in step until its next catch-up begins.
    if (!pointStopped)
        co_await cache->setCatchUpPoint(channel, QLCatchUpPoint {std::max(point, *live), true});
    catchUpDebug(
        u"Caught up on channel "_s + channel + u": "_s + QString::number(found) + u" messages after "_s
        + (from.after ? u"timetoken "_s + QString::number(*from.after) : u"the chat's beginning or its last received page"_s)
        + u" up to "_s + QString::number(*live) + u" ("_s + QString::number(pageCount) + u" pages, "_s
        + QString::number(storedAlready) + u" held already, "_s + QString::number(unreadable) + u" unreadable, "_s
        + QString::number(skipped) + u" not handled, "_s + QString::number(took.elapsed()) + u" ms)"_s);
}

QCoro::Task<bool> QLPubNubService::batchReceipted(QString channel, QStringList ids)
{
    if (ids.isEmpty())
        co_return true;
    const std::shared_ptr<bool> alive = m_alive;
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const std::optional<QString> own = cache->contactId();
    if (!own)
        co_return false;
    co_await m_ref.read(qlPubSubChatStateProvider)->downloadReceiptsSettled(channel);
    if (!*alive)
        co_return false;
    for (const QString& id : std::as_const(ids)) {
        const std::optional<rest::QLMessageReceiptDto> receipt = co_await cache->getReceipt(id, *own);
        if (!receipt || !receipt->downloadedAt)
            co_return false;
    }
    co_return true;
}

QCoro::Task<QList<std::exception_ptr>> QLPubNubService::handleCaughtUp(QString channel, QLMessage message, qint64 timetoken)
{
    QList<std::exception_ptr> failures;
    failures.append(nullptr);
    try {
        co_await handleMessage(std::move(channel), std::move(message), false, timetoken);
    } catch (...) {
        failures.first() = std::current_exception();
    }
    co_return failures;
}

QCoro::Task<QList<std::exception_ptr>> QLPubNubService::handleCaughtUpTexts(QString channel, QList<QLMessage> texts,
                                                                            QList<qint64> timetokens)
{
    const std::shared_ptr<bool> alive = m_alive;
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const auto state = m_ref.read(qlPubSubChatStateProvider);
    QList<std::exception_ptr> failures;
    std::exception_ptr failure;
    try {
        co_await cache->saveMessages(texts);
        failures = co_await state->onReceiveTextMessages(channel, texts, timetokens);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return QList<std::exception_ptr>(texts.size(), std::make_exception_ptr(QLChatSessionEnded("The chat session ended")));
    if (failure || failures.size() != texts.size())
        co_return QList<std::exception_ptr>(texts.size(),
                                            failure ? failure : std::make_exception_ptr(StateError("Texts not taken")));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!failures[i])
            state->updateLastTimestamp(channel, texts[i]);
    }
    co_return failures;
}

} // namespace ql::sm

#include "ql_catch_up.moc"
