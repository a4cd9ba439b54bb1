/*
 * Builds the ordinary and the dev publish/subscribe client from the key sets of the cached device.
 * Each client watches its own key set, and both share the one network object of networkModule. A
 * key set that cannot be built throws, so no client is made from it. When a client's provider is
 * disposed, the client is closed.
 */
#include "ql_secure_messaging/pubsub/ql_pubsub_providers.h"

#include "kernel/clock_provider.h"
#include "kernel/hosts_config.h"
#include "kernel/net/first_connection.h"
#include "kernel/net/no_cookie_jar.h"
#include "kernel/providers/provider_container.h"
#include "kernel/random_source.h"
#include "ql_logging/log.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

/// Keys travel in request addresses: every line that could show one masks it.
void maskKeys(const QLPubSubKeySet& keys)
{
    for (const QString& secret : {keys.subscribeKey, keys.publishKey, keys.authKey})
        Log::registerSecret(secret);
}

} // namespace

// The device's contact id becomes the user id the client announces. The keys are registered for
// masking before anyone receives them.
const Provider<QLPubSubKeySet> keySetProvider("keySetProvider", [](Ref& ref) {
    const auto cache = ref.watch(qlSecureMessagingCacheProvider);
    const auto& device = cache->device();
    if (!device || device->contactId.isEmpty() || !device->pubNub)
        throw Exception("Keyset error... contactId | pubNubInfo");
    QLPubSubKeySet keys {device->pubNub->subscribeKey, device->pubNub->publishKey, device->pubNub->authKey, device->contactId};
    maskKeys(keys);
    return keys;
});

// Takes the subscribe and publish keys from the dev set, but the auth key and user id are those of
// the ordinary one.
const Provider<QLPubSubKeySet> devKeySetProvider("devKeySetProvider", [](Ref& ref) {
    const auto cache = ref.watch(qlSecureMessagingCacheProvider);
    const auto& device = cache->device();
    if (!device || device->contactId.isEmpty() || !device->pubNub || device->pubNub->devKeySet.subscribeKey.isEmpty())
        throw Exception("Keyset error... contactId | pubNubInfo | devKeySet null");
    QLPubSubKeySet keys {device->pubNub->devKeySet.subscribeKey, device->pubNub->devKeySet.publishKey, device->pubNub->authKey,
                         device->contactId};
    maskKeys(keys);
    return keys;
});

const Provider<std::shared_ptr<QLPubSubNetwork>> networkModule("networkModule", [](Ref& ref) {
    auto network = std::make_shared<QLPubSubNetwork>();
    // An empty origin is not refused here; the client's requests and polls then fail. Retry limits
    // and time-outs keep the defaults of QLPubSubNetwork.
    network->origin = HostsConfig::instance().text({u"pubSub"_s});
    network->clock = ref.read(clockProvider);
    network->random = &RandomSource::system();
    auto manager = std::shared_ptr<QNetworkAccessManager>(net::newNetworkAccessManager());
    // The manager takes ownership of the jar.
    manager->setCookieJar(new net::NoCookieJar(manager.get()));
    // Redirects are followed, but not from https to http.
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    network->manager = std::move(manager);
    return network;
});

namespace {

/// A client whose key set is gone sends nothing more, also for whoever still holds it.
std::shared_ptr<QLPubSubClient> closedWhenDisposed(Ref& ref, std::shared_ptr<QLPubSubClient> client)
{
    // Held weakly, so that this callback does not keep alive a client nobody else uses.
    ref.onDispose([held = std::weak_ptr<QLPubSubClient>(client)] {
        if (const auto client = held.lock())
            client->close();
    });
    return client;
}

} // namespace

const Provider<std::shared_ptr<QLPubSubClient>> qlPubNubProvider("qlPubNubProvider", [](Ref& ref) {
    return closedWhenDisposed(ref, std::make_shared<QLPubSubClient>(ref.watch(keySetProvider), ref.watch(networkModule)));
});

const Provider<std::shared_ptr<QLPubSubClient>> qlDevPubNubProvider("qlDevPubNubProvider", [](Ref& ref) {
    return closedWhenDisposed(ref, std::make_shared<QLPubSubClient>(ref.watch(devKeySetProvider), ref.watch(networkModule)));
});

// networkModule is left alone, so new clients go on using the same connections.
void refreshPubSubKeySets(const Ref& ref)
{
    ref.invalidate(keySetProvider);
    ref.invalidate(devKeySetProvider);
}

} // namespace ql::sm
