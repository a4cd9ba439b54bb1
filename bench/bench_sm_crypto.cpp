// Opening chat messages: the chat cache's decryptEnvelope of sealed 200-byte records one at a time, and
// decryptEnvelopes of the same 100 as one page (Base64 decoding, the held guarded chat key made readable,
// the secret-box opening, JSON parsing and the record read), against the bare crypto_secretbox_open_easy
// of the same bytes; and the cost of making a guarded key readable and closing it again. Printed with
// the ratios, so machine noise largely cancels.
#include "bench_timer.h"

#include "kernel/providers/provider_container.h"
#include "platform/preferences/preferences.h"
#include "platform/secure_store/memory_secure_store.h"
#include "ql_rest_api/database/ql_database_io_imp.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <sodium.h>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace ql::sm;

namespace {

// Each timing below covers kRecords * kRounds = 5,000 openings, whether they are made one at a
// time or as 50 pages of 100. The ratios printed at the end rely on these totals being equal.
constexpr int kRecords = 100;
constexpr int kRounds = 50;

// The raw bytes for the bare libsodium opening. The same nonce and box go as Base64 into the
// message at the same index, so both paths open identical data.
struct Sealed {
    QByteArray nonce;
    QByteArray box;
};

// Awaits one envelope before starting the next, so the time is that of single openings in
// sequence. The cache, the messages and the counter are held by reference across suspensions and
// must outlive the task; the callers block in QCoro::waitFor until it ends.
QCoro::Task<void> openAll(QLSecureMessagingCache& cache, const std::vector<BaseMessage>& messages, int* opened)
{
    for (const BaseMessage& message : messages) {
        co_await cache.decryptEnvelope(message, message.channel);
        ++*opened;
    }
}

// Hands over all messages in one call and counts the records that come back, not those sent, so a
// record missing from the result shows in the final count check. The QList is built inside the
// timed call and is part of the page figure.
QCoro::Task<void> openPage(QLSecureMessagingCache& cache, const std::vector<BaseMessage>& messages, int* opened)
{
    const QList<QLPubNubMessage> records =
        co_await cache.decryptEnvelopes(QList<BaseMessage>(messages.begin(), messages.end()), u"bench"_s);
    *opened += int(records.size());
}

// Gives the cache a chat whose key it can open. The chat key is sealed for the device's public
// key, as a server would do it, and stored with the conversation. The key is taken by value, so
// the coroutine keeps its own copy while suspended.
QCoro::Task<void> prepare(QLSecureMessagingCache& cache, ql::rest::QLInterceptorCache& accounts, QByteArray chatKey)
{
    co_await accounts.init();
    co_await cache.initialize();
    const QLKeyPair device = co_await cache.getAsymmetricKeyPair();
    // The server's box of the chat key for this device.
    QByteArray serverPublic(crypto_box_PUBLICKEYBYTES, 0), serverSecret(crypto_box_SECRETKEYBYTES, 0);
    crypto_box_keypair(reinterpret_cast<unsigned char*>(serverPublic.data()),
                       reinterpret_cast<unsigned char*>(serverSecret.data()));
    // What gets sealed is the key's Base64 text, not its raw bytes: 32 bytes become 44 characters,
    // and the box adds a 16-byte tag, giving 60 bytes.
    const QByteArray plain = chatKey.toBase64();
    QByteArray nonce(crypto_box_NONCEBYTES, 0);
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    QByteArray box(plain.size() + crypto_box_MACBYTES, 0);
    const int boxed =
        crypto_box_easy(reinterpret_cast<unsigned char*>(box.data()), reinterpret_cast<const unsigned char*>(plain.constData()),
                        quint64(plain.size()), reinterpret_cast<const unsigned char*>(nonce.constData()),
                        reinterpret_cast<const unsigned char*>(device.publicKey.constData()),
                        reinterpret_cast<const unsigned char*>(serverSecret.constData()));
    if (boxed != 0)
        std::abort();
    // The channel must be the "bench" that the messages and openPage name, since the stored chat
    // is found by it. The cipher carries the server's public key because opening a crypto_box
    // needs the sender's public key beside the device's secret one.
    QLConversation conversation;
    conversation.dto = ql::rest::QLChatInfoDto {.channel = u"bench"_s,
                                                .contextString = u"ctx"_s,
                                                .channelName = u"Bench"_s,
                                                .chatType = ql::rest::QLChatType::directory,
                                                .cipher = ql::rest::QLCipherDto {QString::fromLatin1(nonce.toBase64()),
                                                                                 QString::fromLatin1(serverPublic.toBase64()),
                                                                                 QString::fromLatin1(box.toBase64())}};
    co_await cache.upsertChat(conversation);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Set before anything asks Qt for its data location, which follows this variable on Linux, so
    // the files land in the temporary folder. That folder is declared first and therefore removed
    // last, after the container and the application object.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    if (sodium_init() < 0)
        return 1;

    ql::Preferences preferences;
    ql::Preferences::setShared(&preferences);
    auto secureStore = std::make_shared<ql::MemorySecureStore>();
    auto io = std::make_shared<ql::rest::QlDatabaseIoImp>(secureStore);
    // The cache and the database layer share one secure store. The opener captures the shared
    // pointer by value, which keeps the database layer alive as long as the cache can call it.
    QLSecureMessagingCache::Dependencies deps {secureStore, [io](QString path) { return io->openDatabase(path); },
                                               [] { return false; }, nullptr};
    ql::ProviderContainer container(
        {ql::rest::databaseProvider.overrideWithValue(io), qlSecureMessagingCacheProvider.overrideWith([deps](ql::Ref& ref) {
             return std::make_shared<QLSecureMessagingCache>(ref, deps);
         })});
    auto cache = container.read(qlSecureMessagingCacheProvider);
    const QByteArray chatKey = [] {
        QByteArray key(crypto_secretbox_KEYBYTES, 0);
        randombytes_buf(key.data(), size_t(key.size()));
        return key;
    }();
    // Runs to its end before any timing starts, so the set-up cost is in none of the figures. Both
    // objects come from the same container.
    QCoro::waitFor(prepare(*cache, *container.read(ql::rest::qlInterceptorCacheProvider), chatKey));

    // 100 records whose JSON text is 200 bytes, each sealed with its own nonce.
    std::vector<Sealed> sealed;
    std::vector<BaseMessage> messages;
    for (int i = 0; i < kRecords; ++i) {
        QLPubNubMessage record = QLPubNubMessage::text(u"1042"_s, QString());
        // The record is first dumped with empty content to learn the size of everything else; the
        // content then fills the rest. If that were 80 bytes, 120 letters would follow. The
        // letters are plain ASCII, one byte each with no JSON escapes, and i = 27 gives 'b'.
        const int fixed = int(ql::json::dump(record.toJson()).size());
        record.content = QString(200 - fixed, QChar(u'a' + i % 26));
        const QByteArray plain = ql::json::dump(record.toJson());
        QByteArray nonce(crypto_secretbox_NONCEBYTES, 0);
        randombytes_buf(nonce.data(), size_t(nonce.size()));
        // Sealing adds a 16-byte tag, so a 200-byte record becomes a 216-byte box.
        QByteArray box(plain.size() + crypto_secretbox_MACBYTES, 0);
        crypto_secretbox_easy(reinterpret_cast<unsigned char*>(box.data()),
                              reinterpret_cast<const unsigned char*>(plain.constData()), quint64(plain.size()),
                              reinterpret_cast<const unsigned char*>(nonce.constData()),
                              reinterpret_cast<const unsigned char*>(chatKey.constData()));
        sealed.push_back({nonce, box});
        messages.push_back(
            {u"bench"_s, {{"ciphertext", box.toBase64().toStdString()}, {"nonce", nonce.toBase64().toStdString()}}, 1});
    }

    std::printf("%d sealed records of 200 bytes, %d rounds\n", kRecords, kRounds);
    QByteArray out(256, Qt::Uninitialized);
    const double bare = ql::bench::measure("crypto_secretbox_open_easy", kRecords * kRounds, [&](int i) {
        // Cycles through the records, so each is opened kRounds times. A failed opening aborts, as
        // its time would mean nothing.
        const Sealed& s = sealed[size_t(i % kRecords)];
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(s.box.constData()), quint64(s.box.size()),
                                       reinterpret_cast<const unsigned char*>(s.nonce.constData()),
                                       reinterpret_cast<const unsigned char*>(chatKey.constData()))
            != 0)
            std::abort();
    });
    int opened = 0;
    // One call here opens all 100 records, so the printed time per operation is for 100 of them.
    // The returned value is the total in seconds, which is what the ratios use.
    const double envelope = ql::bench::measure("decryptEnvelope (100 a call)", kRounds,
                                               [&](int) { QCoro::waitFor(openAll(*cache, messages, &opened)); });
    const double page = ql::bench::measure("decryptEnvelopes (a page of 100)", kRounds,
                                           [&](int) { QCoro::waitFor(openPage(*cache, messages, &opened)); });
    // Both cache paths add to the same counter: 2 * 100 * 50 = 10,000 records are expected.
    if (opened != 2 * kRecords * kRounds)
        return 1;
    const auto guarded = GuardedBytes::copyOf(chatKey);
    // Being volatile, the store must happen, so the compiler cannot drop the key read in the timed
    // body.
    volatile unsigned char sink = 0;
    const double toggle = ql::bench::measure("guarded key readable and closed", kRecords * kRounds,
                                             [&](int) { guarded->read([&](const unsigned char* key) { sink = key[0]; }); });
    // All totals cover 5,000 records or key accesses, so dividing them compares cost per record:
    // 60 ms against 10 ms prints 6.0x.
    std::printf("decryptEnvelope / bare opening: %.1fx (of which the guarded key's access: %.1fx)\n", envelope / bare,
                toggle / bare);
    std::printf("decryptEnvelopes per record / bare opening: %.1fx\n", page / bare);
    ql::Preferences::setShared(nullptr);
    return 0;
}
