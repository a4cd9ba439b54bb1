#include "platform/push/installation_push_client.h"

#include "kernel/random_source.h"
#include "platform/secure_store/keychain_secure_store.h"
#include "ql_logging/log.h"

using namespace Qt::StringLiterals;

namespace ql {

const Provider<std::shared_ptr<PushClient>> pushClientProvider("pushClientProvider", [](Ref&) {
    return std::shared_ptr<PushClient>(
        std::make_shared<InstallationPushClient>(std::make_shared<KeychainSecureStore>()));
});

QString InstallationPushClient::tokenKey()
{
    return u"ql_push_installation_token"_s;
}

InstallationPushClient::InstallationPushClient(std::shared_ptr<SecureStore> secureStore)
    : m_secureStore(std::move(secureStore))
{
}

QCoro::Task<QString> InstallationPushClient::getToken()
{
    SingleFlight<QString>::Start start = [this] { return loadToken(); };
    co_return co_await m_load.run(std::move(start));
}

QCoro::Task<QString> InstallationPushClient::loadToken()
{
    std::optional<QString> stored = co_await m_secureStore->read(tokenKey());
    if (!stored || stored->isEmpty()) {
        stored = generateToken();
        Log::registerSecret(*stored);
        co_await m_secureStore->write(tokenKey(), *stored);
    }
    Log::registerSecret(*stored);
    co_return *stored;
}

QCoro::Task<void> InstallationPushClient::deleteToken()
{
    co_await m_secureStore->remove(tokenKey());
}

QString InstallationPushClient::generateToken()
{
    return QString::fromLatin1(
        secureRandomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace ql
