/*
 * Keeps two random identities for this installation: a push token in the secure store and an
 * installation id in a private file. Each is read first and made only when nothing usable is
 * stored, so both survive a restart. Deleting the token leaves the id alone. The id is also cached
 * in memory, while each token load goes back to the store.
 */
#include "platform/push/installation_push_client.h"

#include "kernel/errors.h"
#include "kernel/private_files.h"
#include "kernel/providers/provider_container.h"
#include "kernel/random_source.h"
#include "platform/secure_store/keychain_secure_store.h"
#include "ql_logging/log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ql {

const Provider<std::shared_ptr<PushClient>> pushClientProvider("pushClientProvider", [](Ref& ref) {
    return std::shared_ptr<PushClient>(std::make_shared<InstallationPushClient>(ref.read(secureStorageProvider)));
});

QString InstallationPushClient::tokenKey()
{
    return u"ql_push_installation_token"_s;
}

InstallationPushClient::InstallationPushClient(std::shared_ptr<SecureStore> secureStore, QString folder)
    : m_secureStore(std::move(secureStore))
    , m_folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : std::move(folder))
{
}

QCoro::Task<QString> InstallationPushClient::getToken()
{
    // Without the shared flight, two first requests could both find the store empty and write
    // different tokens, leaving one caller with a token that was overwritten.
    SingleFlight<QString>::Start start = [this] { return loadToken(); };
    co_return co_await m_load.run(std::move(start));
}

QCoro::Task<QString> InstallationPushClient::loadToken()
{
    std::optional<QString> stored = co_await m_secureStore->read(tokenKey());
    // An empty stored text counts as missing and is replaced.
    if (!stored || stored->isEmpty()) {
        stored = generateToken();
        // Registered before the write, so the redactor already knows the token if the write
        // throws.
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

QCoro::Task<QString> InstallationPushClient::getInstallationId()
{
    if (m_installationId.isEmpty()) {
        const QString path = QDir(m_folder).filePath(u"installation_id"_s);
        // 16 bytes are 128 bits, and at 6 bits a character that takes 22 characters. The \A and \z
        // anchors demand the whole text.
        static const QRegularExpression idPattern(u"\\A[A-Za-z0-9_-]{22}\\z"_s);
        QFile file(path);
        QString stored;
        // A file that cannot be opened leaves the text empty, which fails the pattern below;
        // trimming lets an id followed by a newline pass.
        if (file.open(QIODevice::ReadOnly))
            stored = QString::fromLatin1(file.read(64)).trimmed();
        if (!idPattern.match(stored).hasMatch()) {
            stored = QString::fromLatin1(
                secureRandomBytes(16).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
            // Unbuffered: Qt commits a buffered save whose write failed (a full disk) as an empty file.
            QSaveFile out(path);
            // The permissions are narrowed before the id is written, and commit() comes last
            // because only it replaces the old file; a failure earlier in the chain leaves that
            // file in place.
            if (!makePrivateFolder(m_folder) || !out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || out.write(stored.toLatin1()) != 22
                || !out.commit())
                throw Exception("Cannot write the installation id to " + path.toStdString());
        }
        // Set only after a successful read or commit, so a failed write is tried again by the next
        // call.
        m_installationId = stored;
    }
    // Returning through a const reference copies the text, so the cached member keeps it.
    const QString& id = m_installationId;
    co_return id;
}

QString InstallationPushClient::generateToken()
{
    return QString::fromLatin1(secureRandomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace ql
