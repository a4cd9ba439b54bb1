#pragma once

#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"
#include "platform/push/push_client.h"

#include <memory>

namespace ql {

class SecureStore;

/// The push client of this build: the installation's token is a random text kept in a secure-store
/// entry of its own ("ql_push_installation_token"), made on the first request and deleted when the
/// member unregisters. Desktop alerts do not depend on it (they arrive by polling). The token is
/// registered with the log redactor as soon as it is read or made.
class InstallationPushClient final : public PushClient {
public:
    static QString tokenKey();

    explicit InstallationPushClient(std::shared_ptr<SecureStore> secureStore);

    /// Failures of the secure store reach the caller; concurrent first requests share one token.
    QCoro::Task<QString> getToken() override;
    QCoro::Task<void> deleteToken() override;

    /// 32 secure random bytes in URL-safe Base64 without padding (43 characters).
    static QString generateToken();

private:
    QCoro::Task<QString> loadToken();

    std::shared_ptr<SecureStore> m_secureStore;
    SingleFlight<QString> m_load;
};

/// The process-wide push client, over the system keychain.
extern const Provider<std::shared_ptr<PushClient>> pushClientProvider;

} // namespace ql
