#pragma once

// The publish/subscribe key sets (from the chat device record), the shared network settings and the two
// clients built on them. Key sets and clients are rebuilt whenever `refreshKeySets` invalidates the key sets.

#include "kernel/providers/provider.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_client.h"

#include <memory>

namespace ql::sm {

/// The main key set: the chat device record's "pubNub" keys and its contact id as user id. Fails with
/// "Keyset error... contactId | pubNubInfo" without a record, a contact id or "pubNub".
extern const Provider<QLPubSubKeySet> keySetProvider;
/// The key set of push registration: "pubNub"'s "devKeySet" keys, the same auth key and user id. Fails
/// with "Keyset error... contactId | pubNubInfo | devKeySet null" when any of them is missing.
extern const Provider<QLPubSubKeySet> devKeySetProvider;
/// Origin (hosts file member "pubSub"), retry policy, time-outs, the run's clock and one network manager.
extern const Provider<std::shared_ptr<QLPubSubNetwork>> networkModule;
/// The client of `keySetProvider`: subscriptions, publishing, history and metadata. Closed when its
/// build is disposed (the key set changed, the session ended), also for whoever still holds it.
extern const Provider<std::shared_ptr<QLPubSubClient>> qlPubNubProvider;
/// The client of `devKeySetProvider`: push-channel registration only; closed likewise.
extern const Provider<std::shared_ptr<QLPubSubClient>> qlDevPubNubProvider;

/// Makes the key sets, and with them both clients, be built anew from the chat device record.
void refreshPubSubKeySets(const Ref& ref);

} // namespace ql::sm
