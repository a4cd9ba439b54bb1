#pragma once

#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"
#include "platform/push/push_client.h"

#include <memory>

namespace ql {

class SecureStore;

/// The push client of this build: the installation's token is a random text kept in a secure-store
/// entry of its own ("ql_push_installation_token"), made on the first request and deleted when the
/// member unregisters. Desktop alerts do not depend on it (they arrive by polling); chat pushes arrive
/// through `deliverPublishedPush`. Notifications need no permission here. The token is registered with
/// the log redactor as soon as it is read or made.
class InstallationPushClient final : public PushClient {
public:
    static QString tokenKey();

    /// `folder` holds the installation id file (by default the application-support folder).
    explicit InstallationPushClient(std::shared_ptr<SecureStore> secureStore, QString folder = {});

    /// Failures of the secure store reach the caller; concurrent first requests share one token.
    QCoro::Task<QString> getToken() override;
    QCoro::Task<void> deleteToken() override;
    /// 16 secure random bytes in URL-safe Base64 without padding (22 characters), kept in the file
    /// "installation_id" (0600, folder 0700), made at the first request. A file that does not hold such
    /// an id is replaced. A failure to write it reaches the caller and is not remembered.
    QCoro::Task<QString> getInstallationId() override;

    /// 32 secure random bytes in URL-safe Base64 without padding (43 characters).
    static QString generateToken();

private:
    QCoro::Task<QString> loadToken();

    std::shared_ptr<SecureStore> m_secureStore;
    QString m_folder;
    SingleFlight<QString> m_load;
    QString m_installationId;
};

/// The process-wide push client, over the system keychain.
extern const Provider<std::shared_ptr<PushClient>> pushClientProvider;

} // namespace ql
