#pragma once

// The chat engine under test: a provider container with an in-memory secure store, the real account
// store and chat database in a temporary home, a counting database opener, a fake colour scheme and
// clock, fakes for joining a chat, ending a channel's subscription and the publish/subscribe and chat
// state parts, and optionally the kit's fake member API as the server.

#include "../rest_api/account_fixtures.h"
#include "../rest_api/record_test_util.h"
#include "../rest_api/rest_test_support.h"
#include "kernel/providers/provider_container.h"
#include "kit/fake_api_server.h"
#include "kit/fake_clock.h"
#include "kit/scoped_hosts_file.h"
#include "kit/temp_home.h"
#include "platform/color_scheme/color_scheme_provider.h"
#include "platform/color_scheme/fake_color_scheme_source.h"
#include "platform/preferences/preferences.h"
#include "platform/secure_store/memory_secure_store.h"
#include "ql_rest_api/database/ql_database_io_imp.h"
#include "ql_rest_api/database/ql_document_database.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_secure_messaging/ql_chat_session_parts.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/ql_sm_dependencies.h"

#include <sodium.h>

#include <QList>
#include <QPair>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace ql::test {

/// The HTTP status of a failed call's answer; none when it failed otherwise or no answer came.
inline std::optional<int> httpStatusOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const rest::HttpFailure& http) {
        if (http.response())
            return http.response()->statusCode;
    } catch (...) {
    }
    return std::nullopt;
}

/// Joins by handing out a prepared reply; counts the joins.
class FakeChatJoiner final : public sm::QLChatJoiner {
public:
    QCoro::Task<rest::QLJoinChatDto> joinChat(QString channelName, QString contextString) override
    {
        joins.append({channelName, contextString});
        if (!reply)
            throw Exception("join failed");
        co_return *reply;
    }

    std::optional<rest::QLJoinChatDto> reply;
    QList<QPair<QString, QString>> joins;
};

class FakeUnsubscriber final : public sm::QLChannelUnsubscriber {
public:
    QCoro::Task<void> unsubscribeChannel(QString channel) override
    {
        channels.append(channel);
        co_return;
    }

    QStringList channels;
};

/// Records what registration and sign-out ask of the publish/subscribe client and the chat states.
class FakeChatSessionParts final : public sm::QLChatSessionParts {
public:
    void endChatWork() override { calls.append(QStringLiteral("endChatWork")); }
    void refreshKeySets() override { calls.append(QStringLiteral("refreshKeySets")); }
    void invalidateChatState() override { calls.append(QStringLiteral("invalidateChatState")); }

    QStringList calls;
};

/// A server side of the chat keys: a key pair that boxes chat keys for the device.
struct ServerKeys {
    QByteArray publicKey = QByteArray(crypto_box_PUBLICKEYBYTES, 0);
    QByteArray secretKey = QByteArray(crypto_box_SECRETKEYBYTES, 0);

    ServerKeys()
    {
        if (sodium_init() < 0)
            qFatal("libsodium");
        crypto_box_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                           reinterpret_cast<unsigned char*>(secretKey.data()));
    }

    /// A cipher record of `plain` (normally a chat key's Base64) boxed for `devicePublicKey`.
    rest::QLCipherDto box(const QByteArray& plain, const QByteArray& devicePublicKey) const
    {
        QByteArray nonce(crypto_box_NONCEBYTES, 0);
        randombytes_buf(nonce.data(), size_t(nonce.size()));
        QByteArray sealed(plain.size() + crypto_box_MACBYTES, 0);
        const int boxed = crypto_box_easy(reinterpret_cast<unsigned char*>(sealed.data()),
                                          reinterpret_cast<const unsigned char*>(plain.constData()), quint64(plain.size()),
                                          reinterpret_cast<const unsigned char*>(nonce.constData()),
                                          reinterpret_cast<const unsigned char*>(devicePublicKey.constData()),
                                          reinterpret_cast<const unsigned char*>(secretKey.constData()));
        if (boxed != 0)
            qFatal("crypto_box_easy failed");
        return {QString::fromLatin1(nonce.toBase64()), QString::fromLatin1(publicKey.toBase64()),
                QString::fromLatin1(sealed.toBase64())};
    }
};

/// A random 32-byte chat key.
inline QByteArray newChatKey()
{
    QByteArray key(crypto_secretbox_KEYBYTES, 0);
    randombytes_buf(key.data(), size_t(key.size()));
    return key;
}

/// One process of the app: a container over shared persistent parts (home, preferences, secure store).
class SmFixture {
public:
    /// With `server`, every member-API environment and region is served by it.
    explicit SmFixture(const FakeApiServer* server = nullptr)
        : home(std::make_unique<TempHome>())
        , hosts(server ? std::make_unique<ScopedHostsFile>(*server) : nullptr)
        , preferences(std::make_unique<Preferences>())
        , secureStore(std::make_shared<MemorySecureStore>())
    {
        Preferences::setShared(preferences.get());
        log = captureLog();
        start();
    }

    ~SmFixture()
    {
        container.reset();
        Preferences::setShared(nullptr);
    }

    /// A new process on the same home, preferences and secure store.
    void start()
    {
        container.reset();
        opened = 0;
        joiner = std::make_shared<FakeChatJoiner>();
        unsubscriber = std::make_shared<FakeUnsubscriber>();
        sessionParts = std::make_shared<FakeChatSessionParts>();
        auto store = secureStore;
        auto io = std::make_shared<rest::QlDatabaseIoImp>(store);
        int* counter = &opened;
        auto* dark = &platformDark;
        FakeClock* time = &clock;
        sm::QLSecureMessagingCache::Dependencies deps {store,
                                                       [io, counter](QString path) {
                                                           ++*counter;
                                                           return io->openDatabase(std::move(path));
                                                       },
                                                       [dark] { return *dark; }, time};
        std::vector<Override> overrides {
            rest::databaseProvider.overrideWithValue(io),
            sm::qlSecureMessagingCacheProvider.overrideWith(
                [deps](Ref& ref) { return std::make_shared<sm::QLSecureMessagingCache>(ref, deps); }),
        };
        if (!programParts) {
            overrides.push_back(sm::qlChatJoinerProvider.overrideWithValue(joiner));
            overrides.push_back(sm::qlChannelUnsubscriberProvider.overrideWithValue(unsubscriber));
            overrides.push_back(sm::qlChatSessionPartsProvider.overrideWithValue(sessionParts));
        }
        overrides.insert(overrides.end(), extraOverrides.begin(), extraOverrides.end());
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }

    std::shared_ptr<sm::QLSecureMessagingCache> cache() { return container->read(sm::qlSecureMessagingCacheProvider); }
    std::shared_ptr<rest::QLInterceptorCache> accounts() { return container->read(rest::qlInterceptorCacheProvider); }

    /// Signs `account` in to organisation `orgIdJson` (a JSON number or text) and makes it current; `tag`
    /// tells the access tokens of two sign-ins apart.
    void signIn(const QString& account, const QByteArray& orgIdJson, rest::QLRegion region = rest::QLRegion::us,
                const QString& tag = QStringLiteral("t"))
    {
        auto store = accounts();
        run(store->init());
        run(store->saveAuthorization(test::signIn(account, orgIdJson, tag), region));
    }

    /// Loads the account store and the chat cache, as the session does at start-up.
    void initialize() { run(container->read(sm::qlSecureMessagingProvider)->initialize()); }

    QString databasePath() const { return home->appDataPath() + u'/' + sm::QLSecureMessagingCache::databaseFileName(); }

    /// The device's public key as the secure store holds it.
    QByteArray storedPublicKey() const
    {
        const auto entry = json::parse(secureStore->entries().value(sm::QLSecureMessagingCache::keyPairEntry()).toUtf8());
        return QByteArray::fromBase64(QByteArray::fromStdString(entry.at("publicKey").get<std::string>()));
    }

    std::shared_ptr<sm::QLSecureMessaging> facade() { return container->read(sm::qlSecureMessagingProvider); }

    std::unique_ptr<TempHome> home;
    std::unique_ptr<ScopedHostsFile> hosts;
    std::unique_ptr<Preferences> preferences;
    std::shared_ptr<MemorySecureStore> secureStore;
    std::shared_ptr<CaptureSink> log;
    FakeClock clock;
    bool platformDark = false;
    int opened = 0;
    std::shared_ptr<FakeChatJoiner> joiner;
    std::shared_ptr<FakeUnsubscriber> unsubscriber;
    std::shared_ptr<FakeChatSessionParts> sessionParts;
    /// Joining, unsubscribing and the session parts are the program's own, not the fakes.
    bool programParts = false;
    /// More overrides for every container `start()` makes (a feature's neighbours).
    std::vector<Override> extraOverrides;
    std::unique_ptr<ProviderContainer> container;
};

} // namespace ql::test
